/*
 * Builds a tree of nested layers (XMIT files, ZIP archives, AWS or HET tape images, TERSE files)
 * over one file on disk, opening each node only when it is first asked about. A node finds its
 * kind from its first bytes by taking the highest bid among the readers, then keeps the matching
 * reader. Its children are ZIP entries, tape files, or the members or records of a data set whose
 * own first bytes form a layer. A child reads its bytes through its parent, and every byte
 * inflated or spilled along the way counts against the tree's one MaxExpandedBytes budget. Paths
 * split on "/" are resolved one child at a time, with room for ZIP names that contain "/" and for
 * an archive's single layer left out of the path.
 */
#include "layers/VTLayer.h"

#include <algorithm>
#include <cwctype>

#include "common/VTFormatError.h"
#include "common/VTStrUtils.h"
#include "layers/VTLayerDataSet.h"
#include "layers/VTTapeDataSetSource.h"
#include "platform/VTPlatform.h"
#include "terse/VTTerse.h"

namespace {

// Equal lengths first, then each character compared after towupper, so "abc" matches "ABC" but
// never "ABCD".
bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// The first segment of an XMIT file: a control record's first segment holding "INMR01".
int XmitBid(const uint8_t* h, size_t n) {
  static const uint8_t kInmr01[6] = {0xC9, 0xD5, 0xD4, 0xD9, 0xF0, 0xF1};
  // The head needs at least 8 bytes, a first byte of at least 8, and both 0xA0 bits set in the
  // second byte; the six bytes after those two must then match exactly. The score is 100 or 0.
  if (n < 8 || h[0] < 8 || (h[1] & 0xA0) != 0xA0) return 0;
  return std::equal(kInmr01, kInmr01 + 6, h + 2) ? 100 : 0;
}

// Thrown by a sink that has all it wants; ends a walk early.
struct TEnough {};

// Empty parts are dropped: "a//b/" gives {"a", "b"} and "" gives nothing. For "a/b" the loop takes
// "a" (end 1, start 2), then "b" (end npos becomes 3, start 4), then stops.
std::vector<std::wstring> SplitPath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(L'/', start);
    if (end == std::wstring::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::wstring LayerKindName(TVTLayerKind k) {
  // Every kind the tree cannot open, lkNone included, falls to the default and is called "data".
  switch (k) {
    case TVTLayerKind::lkXMIT: return L"XMIT file";
    case TVTLayerKind::lkZip: return L"ZIP archive";
    case TVTLayerKind::lkAWS: return L"AWS tape image";
    case TVTLayerKind::lkHET: return L"HET tape image";
    case TVTLayerKind::lkTerse: return L"TERSE file";
    default: return L"data";
  }
}

// lkHET has no bid of its own: the tape bid answers for both formats, and Recognise later picks
// the real one. The comparison is strict, so on a tie the earlier entry wins, and when every score
// is 0 the result is lkNone.
TVTLayerKind RecogniseLayer(const uint8_t* head, size_t n, int64_t size) {
  struct TBid {
    TVTLayerKind Kind;
    int Score;
  } bids[] = {
      {TVTLayerKind::lkXMIT, XmitBid(head, n)},
      {TVTLayerKind::lkZip, TVTZipArchive::Bid(head, n, size)},
      {TVTLayerKind::lkAWS, TVTTapeImage::Bid(head, n)},
      {TVTLayerKind::lkTerse, TVTTerseReader::Bid(head, n)},
  };
  TBid best{TVTLayerKind::lkNone, 0};
  for (const TBid& b : bids)
    if (b.Score > best.Score) best = b;
  return best.Kind;
}

// what() carries the path in UTF-8, then ": ", then the message; the path and the message are also
// kept apart.
EVTLayerError::EVTLayerError(const std::wstring& path, const std::string& msg)
    : std::runtime_error(vtplatform::ToUtf8(path) + ": " + msg), FPath(path), FMessage(msg) {}

// "a" or "an" before a kind's name.
std::string WithArticle(TVTLayerKind k) {
  const std::string name = vtplatform::ToUtf8(LayerKindName(k));
  // Gives "an XMIT file" and "an AWS tape image", but "a ZIP archive"; LayerKindName never returns
  // an empty name.
  return (name[0] == 'A' || name[0] == 'X' ? "an " : "a ") + name;
}

// ---- Nodes ----

TVTLayerNode::TVTLayerNode(TVTLayerTree& tree, TVTLayerNode* parent, TVTNodeRole role, std::wstring name)
    : FTree(tree), FParent(parent), FRole(role), FName(std::move(name)), FDepth(parent ? parent->FDepth + 1 : 0) {}

TVTLayerNode::~TVTLayerNode() = default;

std::wstring TVTLayerNode::Path() const {
  // The root has no parent, so its name (the file's path) heads every path, and each level appends
  // "/" and its own name.
  return FParent ? FParent->Path() + L"/" + FName : FName;
}

void TVTLayerNode::Fail(const std::string& msg) const { throw EVTLayerError(Path(), msg); }

namespace {

// A spill whose every byte counts towards the tree's limit.
class TCountedSpill {
 public:
  TCountedSpill(TVTLayerTree& tree) : FTree(tree), FSpill(tree.Limits().SpillMemLimit) {}
  void Write(const uint8_t* p, size_t n) {
    // The byte count is charged before the bytes are stored, so going over the budget throws
    // before the spill grows.
    FTree.Expand(n);
    FSpill.Write(p, n);
  }
  vtplatform::TVTByteSourcePtr Finish() { return FSpill.Finish(); }

 private:
  TVTLayerTree& FTree;
  vtplatform::TVTSpill FSpill;
};

}  // namespace

// The node's bytes, read through its parent.
vtplatform::TVTByteSourcePtr TVTLayerNode::Bytes() {
  switch (FRole) {
    case TVTNodeRole::nrFile:
      return std::make_shared<vtplatform::TVTFileSource>(FName);
    case TVTNodeRole::nrZipEntry: {
      // The budget left is taken before this entry is charged. A compressed entry (Method not 0)
      // is charged its full Size up front; a stored entry is not charged at all.
      const uint64_t left = FTree.Limits().MaxExpandedBytes - FTree.Expanded();
      if (FZipEntry.Method != 0) FTree.Expand(FZipEntry.Size);
      return FParent->FZip->Open(FZipIndex, left);
    }
    case TVTNodeRole::nrMember: {
      TCountedSpill spill(FTree);
      FParent->DataSet().WriteRawMemberData(FMember, [&](const uint8_t* p, size_t n) { spill.Write(p, n); });
      return spill.Finish();
    }
    case TVTNodeRole::nrRecords: {
      TCountedSpill spill(FTree);
      FParent->DataSet().WriteRecordBytes([&](const uint8_t* p, size_t n) { spill.Write(p, n); });
      return spill.Finish();
    }
    case TVTNodeRole::nrTapeFile: {
      TCountedSpill spill(FTree);
      FParent->FTape->ForEachRecord(FTapeFile, [&](const uint8_t* p, size_t n) {
        spill.Write(p, n);
        return true;
      });
      return spill.Finish();
    }
  }
  // The listed roles never reach this line; only a role value outside them returns null.
  return nullptr;
}

void TVTLayerNode::Recognise(const vtplatform::TVTByteSourcePtr& src) {
  FSource = src;
  // A size already set from an entry or directory is kept; the source's size fills in only an
  // unknown one.
  if (FSize < 0) FSize = src->Size();
  uint8_t head[kLayerHeadBytes];
  // n can be less than kLayerHeadBytes for a short source; the bidders see only those n bytes.
  const size_t n = src->ReadAt(0, head, sizeof head);
  FKind = RecogniseLayer(head, n, src->Size());
  // A text-mode transfer is only checked for when no layer was recognised.
  FTextModeTransfer = FKind == TVTLayerKind::lkNone && LooksLikeTextModeTransfer(head, n);
  switch (FKind) {
    case TVTLayerKind::lkXMIT:
      FDataSource = src;
      break;
    case TVTLayerKind::lkZip:
      FZip.reset(new TVTZipArchive(src));
      break;
    case TVTLayerKind::lkAWS:
    case TVTLayerKind::lkHET:
      FTape.reset(new TVTTapeImage(src));
      // The tape bid is filed under lkAWS, so the reader's own format decides between AWS and HET.
      FKind = FTape->Format() == TVTTapeFormat::tfHET ? TVTLayerKind::lkHET : TVTLayerKind::lkAWS;
      break;
    case TVTLayerKind::lkTerse:
      OpenTerse();
      break;
    default:
      break;
  }
}

void TVTLayerNode::Open() {
  if (FOpened) return;
  // The flag is set before the work, so a call that fails is not tried again by the next call.
  FOpened = true;
  Guard([&] {
    // The root has depth 0 and each child adds 1, so MaxDepth 64 allows 65 levels.
    if (FDepth > FTree.Limits().MaxDepth)
      Fail("layers nested deeper than " + std::to_string(FTree.Limits().MaxDepth));
    if (FRole == TVTNodeRole::nrTapeFile) {
      OpenTapeFile();
      return;
    }
    // An entry that is no layer is listed, not opened.
    if (FRole == TVTNodeRole::nrZipEntry && PeekKind() == TVTLayerKind::lkNone) return;
    Recognise(Bytes());
  });
}

// A tape file is a data set, or, when its records' bytes are a layer (an XMIT file stored as
// a data set of 80-byte records), that layer.
void TVTLayerNode::OpenTapeFile() {
  TVTTapeImage& tape = *FParent->FTape;
  std::vector<uint8_t> head;
  bool copyr1 = false;
  try {
    // Records are read only until kLayerHeadBytes are collected; returning false stops the walk.
    tape.ForEachRecord(FTapeFile, [&](const uint8_t* p, size_t n) {
      // Only the very first record is tested for those three bytes at offsets 1 to 3. When they
      // are there, the file is never taken for a layer and is not marked sequential.
      if (head.empty() && n >= 4 && p[1] == 0xCA && p[2] == 0x6D && p[3] == 0x0F) copyr1 = true;
      head.insert(head.end(), p, p + std::min(n, kLayerHeadBytes - head.size()));
      return head.size() < kLayerHeadBytes;
    });
  } catch (const EVTFormatError&) {
    // Damage shows where the whole file is read.
  }
  // The size is passed as -1 (unknown). A recognised head reopens the node from its records,
  // spilled whole through Bytes.
  if (!copyr1 && RecogniseLayer(head.data(), head.size(), -1) != TVTLayerKind::lkNone) {
    Recognise(Bytes());
    return;
  }
  // Made as it is read, but counted like bytes held: a tape of compressed blocks can make
  // a data set of any size.
  TVTLayerTree& tree = FTree;
  FTapeInfo = TapeDataSetInfo(FTapeFile, FName, head.empty() ? nullptr : head.data(), head.size());
  // The lambda captures the tree by reference, so every byte the source makes later is still
  // charged to the tree's budget.
  FDataSource = std::make_shared<TVTTapeDataSetSource>(tape, FTapeFile, FTapeInfo, [&tree](uint64_t n) { tree.Expand(n); });
  FKind = TVTLayerKind::lkXMIT;
  FSynthetic = true;
  FTapeSequential = !copyr1;
  if (FSize < 0) FSize = static_cast<int64_t>(FTapeFile.StoredBytes);
}

// The data set a TERSE file packed: the XMIT file it was, or its records as a data set.
void TVTLayerNode::OpenTerse() {
  // The first pass unpacks only until the head is full, and it notes the length of the first
  // record.
  TVTTerseReader reader(FSource);
  std::vector<uint8_t> head;
  size_t firstLen = 0;
  bool first = true;
  // One budget figure serves both passes, because the first pass writes nothing to the spill.
  const uint64_t left = FTree.Limits().MaxExpandedBytes - FTree.Expanded();
  try {
    reader.Unpack([&](const uint8_t* p, size_t n) {
      if (first) firstLen = n;
      first = false;
      head.insert(head.end(), p, p + std::min(n, kLayerHeadBytes - head.size()));
      return head.size() < kLayerHeadBytes;
    }, left);
  } catch (const EVTFormatError&) {
    // Damage shows where the whole file is unpacked.
  }
  TCountedSpill spill(FTree);
  TVTTerseReader all(FSource);
  // The file is taken for an XMIT file only when its first record is 80 bytes long and its head
  // bids XMIT; it is then unpacked again in full into the spill.
  if (firstLen == 80 && RecogniseLayer(head.data(), head.size(), -1) == TVTLayerKind::lkXMIT) {
    all.Unpack([&](const uint8_t* p, size_t n) {
      spill.Write(p, n);
      return true;
    }, left);
    FDataSource = spill.Finish();
    return;
  }
  // A top-level file gives its name without the folder, while a nested node gives its own name.
  WriteTerseDataSet(all, FRole == TVTNodeRole::nrFile ? vtplatform::ExtractFileName(FName) : FName, left, [&](const uint8_t* p, size_t n) { spill.Write(p, n); });
  FDataSource = spill.Finish();
  FSynthetic = true;
}

// The node goes back to unopened: children and readers are dropped, while role data, FSize and the
// peeked kind stay, so the next Kind() opens it again.
void TVTLayerNode::Release() {
  FChildren.clear();
  FExpanded = false;
  FParser.reset();
  FTape.reset();
  FZip.reset();
  FDataSource.reset();
  FSource.reset();
  FSynthetic = false;
  FKind = TVTLayerKind::lkNone;
  FOpened = false;
}

// The first bytes of a ZIP entry, inflated no further; empty when they cannot be had (the
// entry is damaged: opening it says how).
std::vector<uint8_t> TVTLayerNode::ZipEntryHead() {
  std::vector<uint8_t> head;
  try {
    // The sink throws TEnough once the head is full, which stops inflating. The 1 MiB of slack
    // above the head caps an entry that never fills it.
    FParent->FZip->Extract(FZipIndex, [&](const uint8_t* p, size_t n) {
      head.insert(head.end(), p, p + std::min(n, kLayerHeadBytes - head.size()));
      if (head.size() >= kLayerHeadBytes) throw TEnough();
    }, kLayerHeadBytes + (size_t(1) << 20));
  } catch (const TEnough&) {
  } catch (const EVTFormatError&) {
    // A format error after a full head keeps the head; a short head is cleared, which marks the
    // entry unreadable.
    if (head.size() < kLayerHeadBytes) head.clear();
  }
  return head;
}

TVTLayerKind TVTLayerNode::PeekKind() {
  // Only a ZIP entry is peeked at without opening; every other role opens fully through Kind().
  if (FRole != TVTNodeRole::nrZipEntry) return Kind();
  if (!FPeeked) {
    FPeeked = true;
    const std::vector<uint8_t> head = Guard([&] { return ZipEntryHead(); });
    // An entry whose first bytes cannot be read is taken for what it claims to be when opened.
    FPeekKind = head.empty() && FZipEntry.Size > 0 ? TVTLayerKind::lkXMIT
                                                   : RecogniseLayer(head.data(), head.size(), static_cast<int64_t>(FZipEntry.Size));
  }
  return FPeekKind;
}

TVTLayerKind TVTLayerNode::Kind() {
  Open();
  return FKind;
}

bool TVTLayerNode::HasDataSet() {
  Open();
  return FDataSource != nullptr;
}

bool TVTLayerNode::QuickSequentialFacts(TVTXMITDataSetInfo& info, int64_t& records) {
  // Only a tape file with a known record count that became a synthetic sequential data set gives
  // its facts here, without a parser being loaded.
  if (FRole != TVTNodeRole::nrTapeFile || FTapeFile.KnownRecords < 0) return false;
  if (Kind() != TVTLayerKind::lkXMIT || !FSynthetic || !FTapeSequential) return false;
  info = FTapeInfo;
  records = FTapeFile.KnownRecords;
  return true;
}

TVTXMIParser& TVTLayerNode::DataSet() {
  if (FParser) return *FParser;
  if (!HasDataSet()) {
    const TVTLayerKind k = Kind();
    Fail(WithArticle(k) + (k == TVTLayerKind::lkNone ? " entry" : "") +
         ", not a data set (see 'unfurl tree')");
  }
  // The parser is stored only after a load that succeeds, so a failed load is tried again on the
  // next call.
  Guard([&] {
    auto p = std::make_unique<TVTXMIParser>();
    FTree.Setup(*p);
    if (FRole == TVTNodeRole::nrFile && FKind == TVTLayerKind::lkXMIT) {
      p->LoadXMIFile(FName);  // the file itself, with its read-ahead
    } else {
      // Every other data set loads from its byte source under the node's path, which is the name
      // its errors use.
      p->LoadXMIFile(FDataSource, Path());
    }
    FParser = std::move(p);
  });
  return *FParser;
}

std::unique_ptr<TVTLayerNode> TVTLayerNode::MemberChild(const std::wstring& member) {
  auto c = std::make_unique<TVTLayerNode>(FTree, this, TVTNodeRole::nrMember, member);
  c->FMember = member;
  // When the directory has no entry for the member, the size stays as it was.
  if (const TDirEntry* e = DataSet().FindMember(member)) c->FSize = e->Size;
  return c;
}

std::unique_ptr<TVTLayerNode> TVTLayerNode::RecordsChild() {
  std::wstring name = DataSet().DSName();
  // A sequential data set without a name gets the child name "DATA".
  if (name.empty()) name = L"DATA";
  return std::make_unique<TVTLayerNode>(FTree, this, TVTNodeRole::nrRecords, name);
}

void TVTLayerNode::ExpandAll() {
  if (FExpanded) return;
  std::vector<std::unique_ptr<TVTLayerNode>> known;
  // Children made earlier by FindChild are set aside, and add reuses any whose name matches
  // exactly, so pointers already handed out stay valid. Children that are not matched again are
  // dropped.
  known.swap(FChildren);
  auto add = [&](std::unique_ptr<TVTLayerNode> c) {
    for (auto& k : known)
      if (k && k->FName == c->FName) {
        FChildren.push_back(std::move(k));
        return;
      }
    FChildren.push_back(std::move(c));
  };
  const TVTLayerKind k = Kind();
  if (k == TVTLayerKind::lkZip) {
    const auto& entries = FZip->Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      auto c = std::make_unique<TVTLayerNode>(FTree, this, TVTNodeRole::nrZipEntry, entries[i].Name);
      c->FZipIndex = i;
      c->FZipEntry = entries[i];
      c->FSize = static_cast<int64_t>(entries[i].Size);
      add(std::move(c));
    }
  } else if (k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET) {
    for (const TVTTapeFile& f : FTape->Files()) {
      std::wstring name = f.Label.Present && !f.Label.DSName.empty() ? f.Label.DSName : std::wstring();
      if (name.empty()) {
        name = vtstr::IntToStr(f.Number);
        // A tape file without a labelled name gets its number padded to four digits: 7 gives
        // "FILE0007", and 12345 gives "FILE12345".
        name = L"FILE" + std::wstring(name.size() < 4 ? 4 - name.size() : 0, L'0') + name;
      }
      auto c = std::make_unique<TVTLayerNode>(FTree, this, TVTNodeRole::nrTapeFile, name);
      c->FTapeFile = f;
      add(std::move(c));
    }
  } else if (FRole == TVTNodeRole::nrTapeFile && FTapeSequential && HasDataSet()) {
    // Its records were looked at when it opened: had they held a layer, the node would be that.
  } else if (HasDataSet()) {
    TVTXMIParser& p = DataSet();
    if (p.UnloadType() == TVTUnloadType::utSeq) {
      // A sequential data set gets one child, for its records, and only when their first bytes
      // form a layer.
      const std::vector<uint8_t> head = p.DataHead(L"", kLayerHeadBytes);
      if (RecogniseLayer(head.data(), head.size(), -1) != TVTLayerKind::lkNone) add(RecordsChild());
    } else if (p.DataSetINMR03()) {
      const int32_t n = p.MemberCount();
      for (int32_t i = 0; i < n; ++i) {
        const TDirEntry& e = p.MemberEntry(i);
        // Aliases and members without data are skipped, so each member's data is checked once.
        if (e.Alias || !p.MemberHasData(e.Member)) continue;
        const std::vector<uint8_t> head = p.DataHead(e.Member, kLayerHeadBytes);
        if (RecogniseLayer(head.data(), head.size(), -1) != TVTLayerKind::lkNone) add(MemberChild(e.Member));
      }
    }
  }
  FExpanded = true;
}

const std::vector<std::unique_ptr<TVTLayerNode>>& TVTLayerNode::Children() {
  Guard([&] { ExpandAll(); });
  return FChildren;
}

TVTLayerNode* TVTLayerNode::FindChild(const std::wstring& name) {
  return Guard([&]() -> TVTLayerNode* {
    // The names are compared without case, and only among the children made so far.
    for (auto& c : FChildren)
      if (SameName(c->FName, name)) return c.get();
    if (FExpanded) {
      // A tape file also by its number.
      for (auto& c : FChildren)
        if (c->FRole == TVTNodeRole::nrTapeFile && vtstr::IntToStr(c->FTapeFile.Number) == name) return c.get();
      return nullptr;
    }
    const TVTLayerKind k = Kind();
    // A container, or a node without a data set, is expanded fully. The retry then ends at the
    // FExpanded branch.
    if (k == TVTLayerKind::lkZip || k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET || !HasDataSet()) {
      ExpandAll();
      return FindChild(name);
    }
    // A member of a data set: only that member is looked at.
    TVTXMIParser& p = DataSet();
    if (p.UnloadType() == TVTUnloadType::utSeq) {
      ExpandAll();
      return FindChild(name);
    }
    // Only the named member is read; FExpanded stays false, so a later ExpandAll adopts this child
    // instead of making a second one.
    const TDirEntry* e = p.FindMember(name);
    if (!e || !p.MemberHasData(e->Member)) return nullptr;
    const std::vector<uint8_t> head = p.DataHead(e->Member, kLayerHeadBytes);
    if (RecogniseLayer(head.data(), head.size(), -1) == TVTLayerKind::lkNone) return nullptr;
    FChildren.push_back(MemberChild(e->Member));
    return FChildren.back().get();
  });
}

TVTLayerNode* SingleDataSetLayer(TVTLayerNode& node) {
  const TVTLayerKind k = node.Kind();
  // Only ZIP archives and tapes qualify. The result is null when no child, or more than one child,
  // is a layer; PeekKind keeps ZIP entries from being opened here.
  if (k != TVTLayerKind::lkZip && k != TVTLayerKind::lkAWS && k != TVTLayerKind::lkHET) return nullptr;
  TVTLayerNode* found = nullptr;
  for (const auto& c : node.Children()) {
    if (c->PeekKind() == TVTLayerKind::lkNone) continue;
    if (found) return nullptr;
    found = c.get();
  }
  return found;
}

// ---- The tree ----

TVTLayerTree::TVTLayerTree(const std::wstring& file, TVTLayerLimits limits)
    : FLimits(limits), FRoot(new TVTLayerNode(*this, nullptr, TVTNodeRole::nrFile, file)) {}

void TVTLayerTree::Expand(uint64_t n) {
  FExpanded += n;
  // The count keeps the bytes that went over the limit, and every later charge throws as well.
  if (FExpanded > FLimits.MaxExpandedBytes)
    throw EVTFormatError("the layers expand beyond " + std::to_string(FLimits.MaxExpandedBytes) +
                         " bytes in all (a decompression bomb?)");
}

TVTLayerNode& TVTLayerTree::Resolve(const std::wstring& path) {
  return ResolveFrom(*FRoot, SplitPath(path), 0);
}

TVTLayerNode& TVTLayerTree::ResolveFrom(TVTLayerNode& start, const std::vector<std::wstring>& parts, size_t i) {
  TVTLayerNode* node = &start;
  while (i < parts.size()) {
    TVTLayerNode* child = node->FindChild(parts[i]);
    size_t used = 1;
    // A ZIP entry's name may hold "/" itself.
    if (!child && node->Kind() == TVTLayerKind::lkZip) {
      std::wstring joined = parts[i];
      for (size_t j = i + 1; j < parts.size() && !child; ++j) {
        joined += L"/" + parts[j];
        child = node->FindChild(joined);
        used = j - i + 1;
      }
    }
    if (!child) {
      // The one layer of an archive or tape may be left out of the path.
      if (TVTLayerNode* single = SingleDataSetLayer(*node)) {
        try {
          // The error from the single layer is swallowed, so the message below names what this
          // node lacks.
          return ResolveFrom(*single, parts, i);
        } catch (const EVTLayerError&) {
          // Not there either: say what this layer lacks.
        }
      }
      std::string what;
      const TVTLayerKind k = node->Kind();
      if (k == TVTLayerKind::lkZip) {
        what = "no entry";
      } else if (k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET) {
        what = "no tape file";
      } else if (node->HasDataSet() && node->DataSet().FindMember(parts[i])) {
        // The member exists but holds no layer. Fail always throws, so the line at the end of this
        // block is reached only with what set.
        node->Fail("member " + vtplatform::ToUtf8(parts[i]) + " holds no XMIT file, ZIP archive, tape image or TERSE file");
      } else if (node->HasDataSet()) {
        what = "no member";
      } else {
        node->Fail(WithArticle(k) + " holds no layers");
      }
      node->Fail(what + " named " + vtplatform::ToUtf8(parts[i]));
    }
    node = child;
    i += used;
  }
  return *node;
}

TVTLayerNode& TVTLayerTree::DataSetNode(const std::wstring& path) {
  TVTLayerNode* node = &Resolve(path);
  // Descends through containers with one layer each, so a ZIP archive holding a single XMIT entry
  // resolves to that entry.
  while (!node->HasDataSet()) {
    TVTLayerNode* single = SingleDataSetLayer(*node);
    if (!single) {
      const TVTLayerKind k = node->Kind();
      if (k == TVTLayerKind::lkNone) {
        if (node->TextModeTransfer()) node->Fail(kTextModeTransferMessage);
        if (node == FRoot.get())
          node->Fail("not an XMIT file, ZIP archive, tape image or TERSE file");
        node->Fail("not an XMIT file, ZIP archive, tape image or TERSE file (see 'unfurl tree')");
      }
      // The error names how many children the container has and asks for one of them to be named.
      const size_t n = node->Children().size();
      node->Fail(WithArticle(k) + " of " + std::to_string(n) +
                 (k == TVTLayerKind::lkZip ? " entries" : " files") + "; name one of them (see 'unfurl tree')");
    }
    node = single;
  }
  return *node;
}
