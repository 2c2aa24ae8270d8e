// The selected file: what it is, what the menu offers for it, and the commands, through the
// core's layer tree.
#include <stdexcept>

#include "layers/VTLayer.h"
#include "layers/VTLayerExtract.h"
#include "platform/VTPlatform.h"
#include "shellext/UnfurlLogic.h"
#include "xmit/VTXMIExtract.h"

namespace unfurl {

namespace {

bool IsTape(TVTLayerKind k) { return k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET; }

// The kinds offered by content alone: those without a settled file name extension. A ZIP
// archive only when it is small enough to look into while the menu opens (it must then lead
// to one data set).
bool OfferedByContent(TVTLayerNode& root, TVTLayerKind k) {
  if (IsTape(k) || k == TVTLayerKind::lkTerse) return true;
  if (k == TVTLayerKind::lkZip) return root.Zip()->Entries().size() <= kMaxZipEntriesExamined;
  return false;
}

// The name of a data set as the menu shows it. A tape file's own data set is named after
// the file (its label), so the tape is not read for it.
std::wstring DataSetName(TVTLayerNode& n) {
  if (n.TapeFile() && n.SyntheticDataSet()) return n.Name();
  return n.DataSet().DSName();
}

// Down from the file through layers that hold exactly one layer (a ZIP archive with one
// transmission or tape, a tape with one file, a TERSE file): to a data set, or to a tape of
// several data sets.
TVTLayerNode& FindTarget(TVTLayerTree& tree, TUnfurlTargetKind& kind) {
  TVTLayerNode* node = &tree.Root();
  for (;;) {
    if (IsTape(node->Kind()) && node->Children().size() > 1) {
      kind = TUnfurlTargetKind::tkTape;
      return *node;
    }
    if (node->HasDataSet()) {
      kind = TUnfurlTargetKind::tkDataSet;
      return *node;
    }
    TVTLayerNode* single = SingleDataSetLayer(*node);
    if (!single)
      throw EVTLayerError(node->Path(), "holds no data set, or more than one");
    node = single;
  }
}

// A file or entry name without its extension.
std::wstring Stem(const std::wstring& name) {
  std::wstring stem = vtplatform::ExtractFileName(name);
  const size_t slash = stem.rfind(L'/');  // a ZIP entry's folders
  if (slash != std::wstring::npos) stem.erase(0, slash + 1);
  const size_t dot = stem.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) stem.resize(dot);
  return stem;
}

// Each line of a message that may hold several.
void AddLines(std::vector<std::wstring>& lines, const std::wstring& msg) {
  size_t start = 0;
  while (start <= msg.size()) {
    size_t end = msg.find(L'\n', start);
    if (end == std::wstring::npos) end = msg.size();
    std::wstring line = msg.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
}

}  // namespace

TUnfurlOffer TUnfurlSelection::Examine() {
  const bool byName = IsAcceptedFileName(FFileName);
  FKind = TUnfurlTargetKind::tkDataSet;
  FTargetName.clear();
  FAllLevels = false;
  try {
    // The tree, and with it every file it opened, goes at the end of this call.
    TVTLayerTree tree(FFileName);
    TVTLayerNode& root = tree.Root();
    if (!byName && !OfferedByContent(root, root.Kind())) return TUnfurlOffer::uoRefused;
    TVTLayerNode& target = FindTarget(tree, FKind);
    if (FKind == TUnfurlTargetKind::tkTape) {
      FTargetName = target.Tape()->Volser();
      if (FTargetName.empty()) FTargetName = Stem(target.Name());
      FAllLevels = true;
    } else {
      FTargetName = DataSetName(target);
      FAllLevels = target.TapeFile() || !target.Children().empty();
    }
    return TUnfurlOffer::uoOffered;
  } catch (const std::exception&) {
    // Not a data set, unreadable or damaged: refused (with the box where the name promised one).
    FKind = TUnfurlTargetKind::tkDataSet;
    FTargetName.clear();
    FAllLevels = false;
    return byName ? TUnfurlOffer::uoParseFailed : TUnfurlOffer::uoRefused;
  }
}

std::vector<std::wstring> TUnfurlSelection::MenuTexts() const {
  std::vector<std::wstring> texts = {kExtractHereText, ExtractToMenuText(FTargetName)};
  if (FAllLevels) texts.push_back(kExtractAllLevelsText + FTargetName);
  return texts;
}

TUnfurlCommand TUnfurlSelection::CommandFor(unsigned offset) const {
  if (offset == 0) return TUnfurlCommand::ucExtractHere;
  if (offset == 2 && FAllLevels) return TUnfurlCommand::ucExtractAllLevels;
  return TUnfurlCommand::ucExtractTo;
}

TUnfurlOutcome TUnfurlSelection::Run(unsigned offset) const {
  const TUnfurlCommand cmd = CommandFor(offset);
  const std::wstring dir = vtplatform::ExtractFileDir(FFileName);
  std::vector<std::wstring> lines;
  const TVTLayerLineFn onLine = [&lines](const std::wstring& msg) { AddLines(lines, msg); };
  TVTLayerTree tree(FFileName);
  TUnfurlTargetKind kind = FKind;
  TVTLayerNode& target = FindTarget(tree, kind);
  if (kind != FKind) throw EVTLayerError(target.Path(), "the file has changed since the menu opened");

  if (FKind == TUnfurlTargetKind::tkTape) {
    TVTLayerNode& tape = target;
    std::wstring folder = dir;
    if (cmd != TUnfurlCommand::ucExtractHere) {
      folder = vtplatform::JoinPath(dir, SafeFileName(FTargetName));
      MakeDataSetFolder(folder);
    }
    // Every data set into a folder of its own; nested libraries unpacked only for All Levels.
    ExtractLayers(tape, folder, TVTExtractOptions(), onLine, cmd == TUnfurlCommand::ucExtractAllLevels);
    return {OutcomeText(lines, kMaxOutcomeLines), true};
  }

  TVTLayerNode& node = target;
  if (cmd == TUnfurlCommand::ucExtractAllLevels) {
    TVTExtractOptions o;
    o.Subfolder = true;
    ExtractLayers(node, dir, o, onLine);
    return {OutcomeText(lines, kMaxOutcomeLines), true};
  }
  const std::wstring msg = node.Guard([&] {
    return ExtractAllMembers(node.DataSet(), dir, cmd == TUnfurlCommand::ucExtractTo);
  });
  return {msg, msg != L"Unknown Extract Type"};
}

std::wstring FailureText(const std::exception& e, const std::wstring& file) {
  try {
    if (const auto* le = dynamic_cast<const EVTLayerError*>(&e)) {
      std::wstring path = le->Path();
      if (!file.empty() && path.compare(0, file.size(), file) == 0)
        path = vtplatform::ExtractFileName(file) + path.substr(file.size());
      return path + L": " + vtplatform::FromUtf8(le->Message());
    }
    return vtplatform::FromUtf8(e.what());
  } catch (...) {
    return L"Unexpected error";
  }
}

std::wstring OutcomeText(const std::vector<std::wstring>& messages, size_t maxLines) {
  std::vector<std::wstring> lines;
  for (const std::wstring& m : messages) AddLines(lines, m);
  std::wstring text;
  const size_t shown = lines.size() < maxLines ? lines.size() : maxLines;
  for (size_t i = 0; i < shown; ++i) text += (i ? L"\n" : L"") + lines[i];
  if (shown < lines.size())
    text += L"\n... and " + std::to_wstring(lines.size() - shown) + L" more";
  return text;
}

}  // namespace unfurl
