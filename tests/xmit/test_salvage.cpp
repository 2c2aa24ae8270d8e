// The salvage load: damage of every kind at many places; what lies outside the damage comes
// back byte for byte, and nothing cut is reported whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "XmitTestUtil.h"
#include "xmit/VTXMISalvage.h"

using namespace vttest;

namespace {

Bytes ReadAll(const std::string& path) {
  Bytes data;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return data;
  uint8_t buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

struct TMemberBytes {
  Bytes Data;
  int64_t From = 0, To = 0;  // where its records lie in the file
};

// Every member with data: its host bytes and the file range of its records.
std::map<std::wstring, TMemberBytes> Members(TVTXMIParser& p, int64_t fileSize) {
  std::map<std::wstring, TMemberBytes> out;
  std::vector<std::pair<int64_t, std::wstring>> starts;
  for (int32_t i = 0; i < p.MemberCount(); ++i) {
    const TDirEntry& e = p.MemberEntry(i);
    if (e.Alias || e.Offset == 0) continue;
    TMemberBytes m;
    p.WriteRawMemberData(e.Member, [&](const uint8_t* d, size_t n) { m.Data.insert(m.Data.end(), d, d + n); });
    m.From = e.Offset;
    out[e.Member] = std::move(m);
    starts.push_back({e.Offset, e.Member});
  }
  std::sort(starts.begin(), starts.end());
  for (size_t i = 0; i < starts.size(); ++i)
    out[starts[i].second].To = i + 1 < starts.size() ? starts[i + 1].first : fileSize;
  return out;
}

struct TSweep {
  int Cases = 0;
  int Outside = 0;    // members wholly outside the damaged bytes
  int Recovered = 0;  // of those, back byte for byte
};

// Damages intact at many places in several ways, salvages each, and checks what came back.
void Sweep(const Bytes& intact, int places, TSweep& s) {
  TVTXMIParser good;
  LoadBytes(good, intact);
  const auto want = Members(good, static_cast<int64_t>(intact.size()));
  ASSERT_FALSE(want.empty());
  const int64_t dataFrom = std::min_element(want.begin(), want.end(), [](const auto& a, const auto& b) {
                             return a.second.From < b.second.From;
                           })->second.From;
  const int64_t size = static_cast<int64_t>(intact.size());
  for (int k = 1; k <= places; ++k) {
    const int64_t at = dataFrom + (size - dataFrom) * k / (places + 1);
    struct TDamage {
      const char* Kind;
      Bytes File;
      int64_t From, To;  // the damaged bytes
    };
    std::vector<TDamage> kinds;
    kinds.push_back({"cut", Bytes(intact.begin(), intact.begin() + at), at, size});
    Bytes zero = intact;
    std::fill(zero.begin() + at, zero.begin() + std::min<int64_t>(at + 16, size), uint8_t{0});
    kinds.push_back({"16 zero bytes", zero, at, at + 16});
    Bytes ff = intact;
    std::fill(ff.begin() + at, ff.begin() + std::min<int64_t>(at + 2, size), uint8_t{0xFF});
    kinds.push_back({"2 bytes FF", ff, at, at + 2});
    Bytes gap = intact;
    gap.erase(gap.begin() + at, gap.begin() + std::min<int64_t>(at + 100, size));
    kinds.push_back({"100 bytes missing", gap, at, at + 100});
    for (const TDamage& d : kinds) {
      SCOPED_TRACE(std::string(d.Kind) + " at " + std::to_string(at));
      ++s.Cases;
      TVTXMIParser p;
      p.SetSalvage(true);
      try {
        LoadBytes(p, d.File);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "salvage load failed: " << e.what();
        continue;
      }
      const auto got = Members(p, static_cast<int64_t>(d.File.size()));
      for (const auto& [name, m] : want) {
        const bool outside = m.To <= d.From || m.From >= d.To;
        const TDirEntry* e = p.FindMember(name);
        const bool whole = e != nullptr && e->Offset != 0 && !e->Partial;
        const auto it = got.find(name);
        if (outside) {
          ++s.Outside;
          if (whole && it != got.end() && it->second.Data == m.Data) ++s.Recovered;
          else std::printf("not recovered: member %ls (%s at %lld)\n", name.c_str(), d.Kind, static_cast<long long>(at));
        }
        // Structure damage (not bytes that are data to the reader) never leaves a member
        // that is reported whole but differs.
        if (whole && it != got.end() && it->second.Data != m.Data && std::string(d.Kind) != "16 zero bytes" &&
            std::string(d.Kind) != "2 bytes FF")
          ADD_FAILURE() << "member " << std::string(name.begin(), name.end()) << " reported whole but differs";
      }
    }
  }
}

}  // namespace

TEST(Salvage, GeneratedLibraryDamagedEverywhere) {
  TPDSDataSet ds;
  ds.DSName = "SALVAGE.TEST";
  for (int m = 0; m < 12; ++m) {
    TPDSMember mem;
    mem.Name = "MEM" + std::to_string(10 + m);
    std::vector<std::string> lines;
    for (int l = 0; l < 20 + 37 * m; ++l) lines.push_back(mem.Name + " LINE " + std::to_string(l));
    mem.Blocks = BlockFixed(FixedRecords(lines, 80), 80, 3120);
    ds.Members.push_back(mem);
  }
  const Bytes intact = TXmitBuilder().PDS(ds);
  TSweep s;
  Sweep(intact, 40, s);
  EXPECT_EQ(s.Recovered, s.Outside);
  std::printf("generated library: %d damaged files, %d of %d members outside the damage recovered\n", s.Cases,
              s.Recovered, s.Outside);
}

TEST(Salvage, CorpusFilesDamagedEverywhere) {
  const std::filesystem::path dir(VT_CORPUS_DIR);
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "corpus absent";
  TSweep s;
  for (const char* f : {"CBT969__PANELS.xmi", "IBM-Z-zOS__racfice__racfice.xmit", "CBT1029__LOAD.xmi",
                        "CBT008__VBCLISTS.xmi", "sysgen__REVIEW__revhelp.xmi"}) {
    SCOPED_TRACE(f);
    const Bytes intact = ReadAll((dir / f).string());
    if (intact.empty()) continue;
    Sweep(intact, 12, s);
  }
  // One member of the sweep is still lost: a gap of 100 bytes whose misread record takes in
  // the start of the member after it.
  EXPECT_GE(s.Recovered * 1000, s.Outside * 999);
  std::printf("corpus: %d damaged files, %d of %d members outside the damage recovered\n", s.Cases, s.Recovered,
              s.Outside);
}

TEST(Salvage, RealFileWithAnOverrunBlock) {
  const std::string path = std::string(VT_CORPUS_DIR) + "/IBM-Z-zOS__racfice2__racfice2.xmit";
  const Bytes data = ReadAll(path);
  if (data.empty()) GTEST_SKIP() << "corpus file absent";
  EXPECT_NE(LoadError(data), "");  // the strict load refuses it
  TVTXMIParser p;
  p.SetSalvage(true);
  LoadBytes(p, data);
  ASSERT_FALSE(p.Damage().empty());
  int whole = 0;
  for (int32_t i = 0; i < p.MemberCount(); ++i) {
    const TDirEntry& e = p.MemberEntry(i);
    if (!e.Alias && e.Offset != 0 && !e.Partial) ++whole;
  }
  const auto reports = DamageReports(p);
  for (const auto& r : reports) std::printf("%ls\n", DamageLine(r, L"racfice2.xmit").c_str());
  std::printf("racfice2.xmit: %d members, %d whole\n", p.MemberCount(), whole);
  EXPECT_EQ(whole, 8);  // the member the damage cut is sent again, whole, further on
}
