// The member list report with ISPF statistics, load-module attributes or plain counts.
#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIParser.h"

using vtstr::BCDToInt;
using vtstr::FormatThousands;
using vtstr::IntToStr;
using vtstr::PadLeft;
using vtstr::PadRight;
using vtstr::ZeroPad;

bool PackedDateToYMD(uint32_t packed, int& year, int& month, int& day) {
  const int64_t v = BCDToInt(packed >> 4);
  year = static_cast<int>(1900 + v / 1000);
  int doy = static_cast<int>(v % 1000);
  if (year > 9999 || doy < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (month = 1; month <= 12; ++month) {
    const int d = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (doy <= d) {
      day = doy;
      return true;
    }
    doy -= d;
  }
  return false;  // beyond the last day of the year
}

namespace {

// The report's lines are made by appending to one string: a library of tens of thousands of
// members makes as many lines, and a temporary string per field made that slow.

// The last w (1 to 12) decimal digits of n, zeros in front; a negative n counts as 0 (as
// ZeroPad).
void AppendZeroPad(std::wstring& out, int64_t n, int w) {
  w = w < 1 ? 1 : w > 12 ? 12 : w;
  uint64_t v = n < 0 ? 0 : static_cast<uint64_t>(n);
  wchar_t digits[12];
  for (int i = w - 1; i >= 0; --i, v /= 10) digits[i] = static_cast<wchar_t>(L'0' + v % 10);
  out.append(digits, static_cast<size_t>(w));
}

// n in decimal right-aligned in w columns. A longer number is written whole (the columns after
// it move right) rather than cut to a wrong count.
void AppendPadLeft(std::wstring& out, uint32_t n, int w) {
  wchar_t digits[10];
  int k = 10;
  do {
    digits[--k] = static_cast<wchar_t>(L'0' + n % 10);
    n /= 10;
  } while (n != 0);
  const int len = 10 - k;
  if (len < w) out.append(static_cast<size_t>(w - len), L' ');
  out.append(digits + k, static_cast<size_t>(len));
}

// yyyy/mm/dd with the given separator; a value that names no real day is shown as its raw
// packed digits, so that one damaged entry does not cost the whole report.
void AppendDate(std::wstring& out, uint32_t packed, wchar_t sep) {
  int y, m, d;
  if (!PackedDateToYMD(packed, y, m, d)) {
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    for (int i = 7; i >= 0; --i) out += kHex[(packed >> (4 * i)) & 15];
    out += L"  ";
    return;
  }
  AppendZeroPad(out, y, 4);
  out += sep;
  AppendZeroPad(out, m, 2);
  out += sep;
  AppendZeroPad(out, d, 2);
}

std::wstring HexUpper(uint32_t v, int digits) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring s(static_cast<size_t>(digits), L'0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 15];
  return s;
}

}  // namespace

std::wstring TISPFStats::DirStats() const { return DirStats(vtplatform::DateSeparator()); }

std::wstring TISPFStats::DirStats(wchar_t sep) const {
  std::wstring out;
  out.reserve(72 + ModBy.size());
  AppendDirStats(out, sep);
  return out;
}

void TISPFStats::AppendDirStats(std::wstring& out, wchar_t sep) const {
  const int32_t t = BCDToInt(ModTime);
  AppendPadLeft(out, Lines, 7);
  AppendPadLeft(out, InitLines, 7);
  AppendPadLeft(out, ModLines, 7);
  out += L"  ";
  AppendZeroPad(out, VV, 2);
  out += L'.';
  AppendZeroPad(out, MM, 2);
  out += L"  ";
  AppendDate(out, Created, sep);
  out += L"  ";
  AppendDate(out, Modified, sep);
  out += L' ';
  AppendZeroPad(out, t / 100, 2);
  out += L':';
  AppendZeroPad(out, t % 100, 2);
  out += L':';
  AppendZeroPad(out, BCDToInt(ModSecs), 2);
  out += L"  ";
  out += ModBy;
}

std::wstring TLoadStats::LoadStats(const TDirEntry& d) const {
  static const wchar_t* const kAMode[4] = {L"    24", L"    64", L"    31", L"   ANY"};
  return (PDS2MNM.empty() ? std::wstring(8, L' ') : PadRight(PDS2MNM, 8)) + L"   " +
         HexUpper(PDS2STOR, 8) + L"   " + HexUpper(d.TT, 4) + HexUpper(d.R, 2) + L"   00" +
         kAMode[PDS2FTB2 & 3] + ((PDS2FTB2 & 0x10) ? L"  ANY" : L"   24");
}

void TVTXMIParser::GetMemberList(TVTStringList& sl) {
  TVTStringList::TRefill refill(sl);
  const TINMR03Record* r3 = FirstINMR03();
  if (!r3) return;
  const std::vector<const TDirEntry*> members = r3->MembersByName();
  if (r3->FISPFStatsPresent) {
    const wchar_t sep = vtplatform::DateSeparator();
    sl.Add(L" Name      Size   Init    Mod  VV.MM   Created          Changed          ID");
    sl.Add(L"");
    std::wstring line;
    for (const TDirEntry* e : members) {
      line.assign(e->Member, 0, 8);
      if (line.size() < 8) line.append(8 - line.size(), L' ');
      if (e->ISPFStats) e->ISPFStats->AppendDirStats(line, sep);
      sl.Add(line);
    }
  } else if (r3->FLoadStatsPresent) {
    sl.Add(L" Name       Alias-of     Size      TTR     AC   AM   RM");
    sl.Add(L"");
    for (const TDirEntry* e : members)
      sl.Add(PadRight(e->Member, 8) +
             (e->LoadStats ? L"    " + e->LoadStats->LoadStats(*e) : std::wstring()));
  } else {
    sl.Add(L" MEMBER       SIZE-RECS     SIZE-BYTES             TT             R");
    sl.Add(L"--------      ---------     ----------             --            ---");
    for (const TDirEntry* e : members)
      sl.Add(PadRight(e->Member, 8) + PadLeft(FormatThousands(e->RecCnt), 15) +
             PadLeft(FormatThousands(e->Size), 15) + PadLeft(FormatThousands(e->TT), 15) +
             PadLeft(FormatThousands(e->R), 15));
  }
}

bool TVTXMIParser::MemberListNeedsData() const {
  const TINMR03Record* r3 = FirstINMR03();
  return r3 && !r3->FISPFStatsPresent && !r3->FLoadStatsPresent;
}
