// What a salvage load lost: each damaged place with the members whose data lay in it and
// the members it cut, for the lines a user reads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xmit/VTXMIParser.h"

struct TVTDamageReport {
  int64_t Offset = 0;
  std::string What;
  std::vector<std::wstring> Lost;  // members whose data was not found, in name order
  struct TPartial {
    std::wstring Member;
    int64_t Records = 0;  // records recovered
    int64_t Total = -1;   // records the member had, when its statistics say; -1 unknown
  };
  std::vector<TPartial> Partial;
};

// The damaged places of the parser's last (salvage) load in file order, each with the
// members it lost or cut. A member without data is counted lost when damage lies between
// the members found before and after it (in the order of their data); otherwise it simply
// had none, as in an intact file. Empty when the load found no damage.
std::vector<TVTDamageReport> DamageReports(TVTXMIParser& p);

// "damaged at offset N in LAYER: what; members A..B lost (5 members), member C partial
// (12 of 40 records)".
std::wstring DamageLine(const TVTDamageReport& r, const std::wstring& layer);

// True when the member was cut by damage; its file gets this suffix when extracted.
bool MemberIsPartial(TVTXMIParser& p, const std::wstring& member);
extern const wchar_t* const kPartialSuffix;
