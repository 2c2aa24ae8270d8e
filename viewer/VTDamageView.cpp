/*
 * Decides whether a file that failed to open is offered a salvage load, and builds the question to
 * ask the user. It also turns a salvage load's damage reports into the lines, member marks and
 * status texts the viewer shows. TDamageView walks the parser's reports once in its constructor,
 * filling a line list, a member-to-mark map and two counts; every query after that only reads
 * them.
 */
#include "viewer/VTDamageView.h"

#include <cstring>

#include "platform/VTPlatform.h"
#include "xmit/VTXMISalvage.h"

namespace vtview {

bool CanSalvage(TVTLayerNode& root, const std::exception& e) {
  // A text transfer's damage is everywhere; salvage would only find more of it.
  if (std::strstr(e.what(), kTextModeTransferMessage)) return false;
  // Asking the root for its role, kind or text mode can itself throw for an unreadable file; that
  // case refuses salvage.
  try {
    return root.Role() == TVTNodeRole::nrFile && root.Kind() == TVTLayerKind::lkXMIT &&
           !root.TextModeTransfer();
  } catch (const std::exception&) {
    return false;  // the file cannot even be read
  }
}

std::wstring SalvageQuestion(const std::wstring& file, const std::exception& e) {
  // The error names the file first, as errors of layers do; the box has named it already.
  std::wstring what = vtplatform::FromUtf8(e.what());
  // compare clamps its length to the string's size, so a shorter error text is safe here. For
  // example, file "a.xmi" and error "a.xmi: bad header" leave "bad header".
  if (what.compare(0, file.size() + 2, file + L": ") == 0) what.erase(0, file.size() + 2);
  return L"The selected file:\r\n\r\n" + file + L"\r\n\r\nis damaged and could not be opened:\r\n\r\n" + what +
         L"\r\n\r\nOpen the readable part of the file? Members that the damage cut short or lost "
         L"are marked in the tree.";
}

std::vector<std::wstring> WrapLine(const std::wstring& line, size_t width) {
  std::vector<std::wstring> out;
  const std::wstring indent = L"  ";
  std::wstring current;
  size_t i = 0;
  // Words are split at single blanks, so a run of blanks yields empty words. The indent counts
  // toward the width: with width 10, "aaaa bbbb cccc" gives "aaaa bbbb" and then "  cccc".
  while (i < line.size()) {
    const size_t blank = line.find(L' ', i);
    const size_t end = blank == std::wstring::npos ? line.size() : blank;
    const std::wstring word = line.substr(i, end - i);
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      out.push_back(current);
      current = indent + word;
    } else {
      current += (current.empty() ? L"" : L" ") + word;
    }
    i = end + 1;
  }
  // An empty line still gives one empty line, so each damaged place keeps a line.
  if (!current.empty() || out.empty()) out.push_back(current);
  return out;
}

namespace {

// "damaged at offset N in LAYER: rest" becomes "Offset N: rest"; a line of another form stays.
std::wstring PlaceLine(const TVTDamageReport& r) {
  const std::wstring marker = L"\x1F";  // a name no layer has, found again below
  // DamageLine gets the marker in place of a layer name, so the prefix can be found exactly. For
  // example, "damaged at offset 5120 in <marker>: bad record" becomes "Offset 5120: bad record".
  const std::wstring full = DamageLine(r, marker);
  const std::wstring head = L"damaged at offset " + std::to_wstring(r.Offset) + L" in " + marker + L": ";
  if (full.compare(0, head.size(), head) != 0) return full;
  return L"Offset " + std::to_wstring(r.Offset) + L": " + full.substr(head.size());
}

std::wstring Counted(int64_t n, const wchar_t* one, const wchar_t* many) {
  // Only 1 takes the singular: 0 and 2 take the plural.
  return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

}  // namespace

TDamageView::TDamageView(TVTXMIParser& p) {
  // Without damage, the view stays empty and Damaged() is false.
  if (p.Damage().empty()) return;
  for (const TVTDamageReport& r : DamageReports(p)) {
    FLines.push_back(PlaceLine(r));
    // A member named again in a later report keeps only the later mark in FMarks.
    for (const std::wstring& m : r.Lost) {
      FMarks[m].Mark = TDamageMark::dmLost;
      ++FLost;
    }
    for (const TVTDamageReport::TPartial& m : r.Partial) {
      // Total stays as reported; MemberStatusText leaves out the "of N" part when it is negative.
      FMarks[m.Member] = {TDamageMark::dmPartial, m.Records, m.Total};
      ++FPartial;
    }
  }
}

TDamageMark TDamageView::Mark(const std::wstring& member) const {
  const auto it = FMarks.find(member);
  return it == FMarks.end() ? TDamageMark::dmNone : it->second.Mark;
}

std::wstring TDamageView::MemberCaption(const std::wstring& member) const {
  switch (Mark(member)) {
    case TDamageMark::dmPartial: return member + L" (partial)";
    case TDamageMark::dmLost: return member + L" (lost)";
    case TDamageMark::dmNone: break;
  }
  return member;
}

std::wstring TDamageView::StatusText() const {
  if (!Damaged()) return L"";
  // The count of places is the count of lines, one per report.
  const int64_t places = static_cast<int64_t>(FLines.size());
  return L"Damaged file: " + Counted(places, L"damaged place", L"damaged places") + L", " +
         Counted(FLost, L"member lost", L"members lost") + L", " + std::to_wstring(FPartial) + L" partial";
}

std::wstring TDamageView::MemberStatusText(const std::wstring& member) const {
  const auto it = FMarks.find(member);
  if (it == FMarks.end()) return L"";
  const TMarked& m = it->second;
  if (m.Mark == TDamageMark::dmLost) return member + L" was lost to damage: none of its data was found";
  // For example, Records 3 and Total 10 give "X was cut short by damage: 3 records of 10
  // recovered".
  return member + L" was cut short by damage: " + Counted(m.Records, L"record", L"records") +
         (m.Total >= 0 ? L" of " + std::to_wstring(m.Total) : L"") + L" recovered";
}

}  // namespace vtview
