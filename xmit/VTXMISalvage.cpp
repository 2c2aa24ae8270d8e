/*
 * Builds the damage summary of a salvage load from the parser's damage list and its directory.
 * DamageReports sorts the damage by file offset and orders the real members (aliases left out) by
 * TTR, their order in the data. Each member whose data was cut is filed under the first damage at
 * or after its data. Each member with no data is filed under the first damage lying between the
 * found members before and after it. DamageLine then turns one report into text, and
 * MemberIsPartial answers for a single member by name.
 */
#include "xmit/VTXMISalvage.h"

#include <algorithm>
#include <map>

#include "platform/VTPlatform.h"

const wchar_t* const kPartialSuffix = L".partial";

std::vector<TVTDamageReport> DamageReports(TVTXMIParser& p) {
  std::vector<TVTDamageReport> out;
  for (const TVTDamage& d : p.Damage()) out.push_back({d.Offset, d.What, {}, {}});
  if (out.empty()) return out;
  // Stable, so two damages at one offset keep the parser's order; placeAfter and the lost-member
  // loop below rely on this ascending order to pick the first report at or past an offset.
  std::stable_sort(out.begin(), out.end(),
                   [](const TVTDamageReport& a, const TVTDamageReport& b) { return a.Offset < b.Offset; });
  // The first damaged place after offset (the last one when none is).
  const auto placeAfter = [&](int64_t offset) -> TVTDamageReport& {
    for (TVTDamageReport& r : out)
      if (r.Offset >= offset) return r;
    return out.back();
  };
  int32_t count = 0;
  try {
    count = p.MemberCount();
  } catch (const std::out_of_range&) {
    return out;  // no data set was reached: the damage lines say all there is
  }
  // Members (not aliases) in the order of their data: by TTR.
  std::vector<const TDirEntry*> byAddress;
  for (int32_t i = 0; i < count; ++i) {
    const TDirEntry& e = p.MemberEntry(i);
    if (!e.Alias) byAddress.push_back(&e);
  }
  std::stable_sort(byAddress.begin(), byAddress.end(), [](const TDirEntry* a, const TDirEntry* b) {
    // The key puts TT above R: TT 3 R 2 gives 0x302, which sorts ahead of TT 3 R 5 (0x305) and of
    // TT 4 R 1 (0x401).
    return (a->TT << 8 | a->R) < (b->TT << 8 | b->R);
  });
  std::map<const TVTDamageReport*, std::vector<std::wstring>> lost;
  for (size_t i = 0; i < byAddress.size(); ++i) {
    const TDirEntry& e = *byAddress[i];
    // A nonzero Offset means the member's data was found; such a member is reported only when
    // Partial, filed under the first damage at or after where its data starts.
    if (e.Offset != 0) {
      if (e.Partial) {
        const int64_t total = e.ISPFStats ? static_cast<int64_t>(e.ISPFStats->Lines) : -1;
        placeAfter(e.Offset).Partial.push_back({e.Member, e.RecCnt, total});
      }
      continue;
    }
    // Between the found members around it: damage there took its data.
    int64_t before = 0, after = INT64_MAX;
    for (size_t k = i; k-- > 0;)
      if (byAddress[k]->Offset != 0) {
        before = byAddress[k]->Offset;
        break;
      }
    for (size_t k = i + 1; k < byAddress.size(); ++k)
      if (byAddress[k]->Offset != 0) {
        after = byAddress[k]->Offset;
        break;
      }
    // Only the first report inside [before, after) takes the member, so each lost name is listed
    // once; with no damage in that span the member is not listed at all.
    for (TVTDamageReport& r : out)
      if (r.Offset >= before && r.Offset < after) {
        r.Lost.push_back(e.Member);
        break;
      }
  }
  for (TVTDamageReport& r : out) std::sort(r.Lost.begin(), r.Lost.end());
  return out;
}

std::wstring DamageLine(const TVTDamageReport& r, const std::wstring& layer) {
  std::wstring s = L"damaged at offset " + std::to_wstring(r.Offset) + L" in " + layer + L": " +
                   vtplatform::FromUtf8(r.What);
  std::vector<std::wstring> parts;
  // Lost members lie together (between two members that were found): named as a range.
  const size_t lost = r.Lost.size();
  // Example: Lost {A, B, C, D} gives "members A..D lost (4 members)"; DamageReports sorted the
  // names, so front and back bound the range.
  if (lost == 1) parts.push_back(L"member " + r.Lost[0] + L" lost");
  if (lost == 2) parts.push_back(L"members " + r.Lost[0] + L", " + r.Lost[1] + L" lost");
  if (lost > 2)
    parts.push_back(L"members " + r.Lost.front() + L".." + r.Lost.back() + L" lost (" +
                    std::to_wstring(lost) + L" members)");
  for (const TVTDamageReport::TPartial& m : r.Partial)
    parts.push_back(L"member " + m.Member + L" partial (" + std::to_wstring(m.Records) +
                    (m.Total >= 0 ? L" of " + std::to_wstring(m.Total) : L"") + L" records)");
  for (size_t i = 0; i < parts.size(); ++i) s += (i == 0 ? L"; " : L", ") + parts[i];
  return s;
}

bool MemberIsPartial(TVTXMIParser& p, const std::wstring& member) {
  const TDirEntry* e = p.FindMember(member);
  return e != nullptr && e->Partial;
}
