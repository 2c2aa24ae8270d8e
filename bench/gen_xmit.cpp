// gen_xmit: writes large XMIT files for benchmarks.
//   gen_xmit pds OUT [members=20000] [lines=125]   PDS of FB 80 members (about 200 MB)
//   gen_xmit seq OUT [bytes=200M]                  sequential FB 80 data set of that size
//   gen_xmit vb OUT [bytes=200M]                   sequential VB data set of records of 20-1,219 bytes
// Sizes may end in K, M or G (powers of 1024). Output is streamed to the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/XmitWriter.h"

namespace {

// Only the first template has a conversion, which EbcdicTemplates fills with the template's
// 1-based index (STEP0001). The others contain no '%', so snprintf copies them unchanged.
const char* const kTemplates[] = {
    "//STEP%04u EXEC PGM=IEBGENER,REGION=0M",
    "//SYSPRINT DD SYSOUT=*",
    "//SYSUT1   DD DSN=PROD.DAILY.INPUT(+0),DISP=SHR",
    "//SYSUT2   DD DSN=WORK.DAILY.COPY,DISP=(NEW,CATLG),UNIT=SYSDA,",
    "//            SPACE=(CYL,(10,5),RLSE),DCB=(RECFM=FB,LRECL=80)",
    "//SYSIN    DD DUMMY",
    "       MOVE WS-AMOUNT TO WS-TOTAL-OUT.",
    "       PERFORM 2000-READ-NEXT THRU 2000-EXIT",
    "           UNTIL WS-END-OF-FILE = 'Y'.",
    "/* REXX */ parse arg dsn . ; say 'processing' dsn",
    "  do i = 1 to words(list); say word(list, i); end",
    "* THIS IS A COMMENT LINE IN A GENERATED BENCHMARK MEMBER",
};
constexpr size_t kTemplateCount = sizeof(kTemplates) / sizeof(kTemplates[0]);

// The template lines as 80-byte EBCDIC records, columns 73-80 left for the sequence number.
std::vector<vttest::Bytes> EbcdicTemplates() {
  std::vector<vttest::Bytes> out;
  for (size_t i = 0; i < kTemplateCount; ++i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, kTemplates[i], static_cast<unsigned>(i + 1));
    out.push_back(vttest::EbcdicPadded(buf, 72));
    // Columns 73-80 start as 0xF0, the EBCDIC digit zero; every writer below overwrites them per
    // record with PutSeq.
    out.back().resize(80, 0xF0);
  }
  return out;
}

// Writes v as 8 EBCDIC digits at p.
void PutSeq(uint8_t* p, uint64_t v) {
  // Fills from the right, so p[7] gets the units digit. For example, 1200 gives F0 F0 F0 F0 F1 F2
  // F0 F0; values of 10^8 or more keep only their low eight digits.
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<uint8_t>(0xF0 + v % 10);
    v /= 10;
  }
}

// Accepts a decimal number with an optional K, M or G and an optional trailing B, in either case.
// For example, "1.5M" gives 1.5 * 1048576 = 1572864 bytes; any fraction of a byte is dropped.
uint64_t ParseSize(const char* s) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  std::string suffix = end ? end : "";
  if (!suffix.empty() && (suffix.back() == 'B' || suffix.back() == 'b')) suffix.pop_back();
  uint64_t mult = 1;
  if (suffix == "K" || suffix == "k") mult = uint64_t(1) << 10;
  else if (suffix == "M" || suffix == "m") mult = uint64_t(1) << 20;
  else if (suffix == "G" || suffix == "g") mult = uint64_t(1) << 30;
  else if (!suffix.empty()) throw std::runtime_error(std::string("bad size: ") + s);
  // Also rejects text with no leading number, because strtod then returns 0.
  if (v <= 0) throw std::runtime_error(std::string("bad size: ") + s);
  return static_cast<uint64_t>(v * static_cast<double>(mult));
}

// The whole argument must be digits (*end must be the terminator); an empty string ends with v ==
// 0 and is rejected too.
unsigned long ParseCount(const char* s) {
  char* end = nullptr;
  unsigned long v = std::strtoul(s, &end, 10);
  if (!end || *end || v == 0) throw std::runtime_error(std::string("bad number: ") + s);
  return v;
}

// Owns the output FILE with a 1 MiB buffer. The destructor closes it when an exception leaves
// early; Close clears F first, so a throwing fclose is never followed by a second close in the
// destructor. Buffered write errors only surface at fclose, which is why Close checks its result.
struct TFile {
  std::FILE* F;
  explicit TFile(const std::string& path) : F(std::fopen(path.c_str(), "wb")) {
    if (!F) throw std::runtime_error("cannot create " + path);
    std::setvbuf(F, nullptr, _IOFBF, 1 << 20);
  }
  ~TFile() {
    if (F) std::fclose(F);
  }
  void Close() {
    std::FILE* f = F;
    F = nullptr;
    if (std::fclose(f) != 0) throw std::runtime_error("write failed");
  }
};

// Builds every member's blocks in memory before writing anything. At the defaults that is 20000 *
// 125 * 80 = 200,000,000 bytes of record data.
uint64_t WritePDS(const std::string& path, unsigned long members, unsigned long lines) {
  // Member names are "M" plus seven digits, so 9999999 is the last one that fits.
  if (members > 9999999) throw std::runtime_error("at most 9999999 members");
  const std::vector<vttest::Bytes> tpl = EbcdicTemplates();
  vttest::TPDSDataSet ds;
  ds.DSName = "VANTREL.BENCH.PDS";
  ds.RECFM = 0x9000;
  ds.LRECL = 80;
  ds.BLKSIZE = 27920;
  ds.Members.resize(members);
  // 27920 / 80 = 349 records per block. 125 lines fit in one block, while 1000 lines would give
  // blocks of 349, 349 and 302 records.
  const size_t perBlock = ds.BLKSIZE / ds.LRECL;
  for (unsigned long m = 0; m < members; ++m) {
    vttest::TPDSMember& mem = ds.Members[m];
    char name[16];
    std::snprintf(name, sizeof name, "M%07lu", m + 1);
    mem.Name = name;
    for (unsigned long l = 0; l < lines; l += perBlock) {
      const unsigned long n = std::min<unsigned long>(perBlock, lines - l);
      vttest::Bytes block(n * 80);
      for (unsigned long k = 0; k < n; ++k) {
        uint8_t* rec = block.data() + k * 80;
        // Adding the member number shifts where the twelve templates start, so neighbouring
        // members do not have identical text.
        const vttest::Bytes& t = tpl[(m + l + k) % tpl.size()];
        std::copy(t.begin(), t.end(), rec);
        // Sequence numbers step by 100 (00000100, 00000200, ...), unlike the 1-step numbers of the
        // seq data set.
        PutSeq(rec + 72, (l + k + 1) * 100);
      }
      mem.Blocks.push_back(std::move(block));
    }
    vttest::TISPFStats st;
    st.Version = 1;
    // The statistics are derived from the member number only, so the output is the same on every
    // run; ModDay stays within 1-365 and the time fields within their clock ranges.
    st.Mod = static_cast<uint8_t>(m % 100);
    st.ModDay = 1 + m % 365;
    st.ModHour = m % 24;
    st.ModMinute = m % 60;
    st.ModSecond = (m * 7) % 60;
    st.Lines = st.InitLines = static_cast<uint32_t>(lines);
    st.UserId = "BENCH";
    mem.ISPF = st;
  }
  TFile f(path);
  vttest::TSegmentWriter out;
  out.SetSink(f.F);
  vttest::TXmitBuilder b;
  b.WritePDS(out, ds);
  // Pad and Flush must come before Position, so the returned size includes the padding, and before
  // Close, which reports the final write errors.
  out.Pad(b.Options.PadMultiple, b.Options.Filler);
  out.Flush();
  const uint64_t size = out.Position();
  f.Close();
  return size;
}

// Streams a sequential transmission of ds to path; add(writer) adds its records.
template <typename F>
uint64_t WriteSequential(const std::string& path, const vttest::TSeqDataSet& ds, uint32_t recordHint, F add) {
  // Order matters: the writer is bound to out, add supplies every record, Finish completes the
  // transmission, and only then are the size read and the file closed.
  TFile f(path);
  vttest::TSegmentWriter out;
  out.SetSink(f.F);
  vttest::TXmitOptions opt;
  vttest::TSequentialWriter w(out, opt, ds, recordHint);
  add(w);
  w.Finish();
  const uint64_t size = out.Position();
  f.Close();
  return size;
}

uint64_t WriteSeq(const std::string& path, uint64_t bytes) {
  const std::vector<vttest::Bytes> tpl = EbcdicTemplates();
  // Rounds down to whole 80-byte records, with at least one record. The default 200M gives
  // 209715200 / 80 = 2621440 records.
  const uint64_t records = std::max<uint64_t>(1, bytes / 80);
  vttest::TSeqDataSet ds;
  ds.DSName = "VANTREL.BENCH.DATA";
  ds.RECFM = 0x9000;
  ds.LRECL = 80;
  ds.BLKSIZE = 27920;
  // The record count is clamped to the 32-bit hint that TSequentialWriter takes.
  const uint32_t hint = static_cast<uint32_t>(std::min<uint64_t>(records, 0xFFFFFFFFu));
  return WriteSequential(path, ds, hint, [&](vttest::TSequentialWriter& w) {
    uint8_t rec[80];
    for (uint64_t i = 0; i < records; ++i) {
      const vttest::Bytes& t = tpl[i % tpl.size()];
      std::copy(t.begin(), t.end(), rec);
      PutSeq(rec + 72, i + 1);
      w.AddRecord(rec, sizeof rec);
    }
  });
}

// A variable-length data set of that size, records of 20 to 1,219 bytes in no regular order
// (as accounting or log records come): a file whose indexes cannot be kept as even runs.
uint64_t WriteVariable(const std::string& path, uint64_t bytes) {
  vttest::TSeqDataSet ds;
  ds.DSName = "VANTREL.BENCH.LOG";
  ds.RECFM = 0x5000;  // VB
  ds.LRECL = 32756;
  ds.BLKSIZE = 32760;
  return WriteSequential(path, ds, 0, [&](vttest::TSequentialWriter& w) {
    std::vector<uint8_t> rec(1219);
    // A fixed-seed 64-bit linear congruential generator, so every run writes the same records.
    uint64_t x = 0x9E3779B97F4A7C15ull, written = 0;
    for (uint64_t i = 0; written < bytes; ++i) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      // Bits 33 and up of the state give n in 20..1219, which always fits rec.
      const size_t n = 20 + static_cast<size_t>((x >> 33) % 1200);
      for (size_t k = 0; k < n; ++k) rec[k] = static_cast<uint8_t>((x >> (k % 56)) + k);
      // The first eight bytes of each record become its EBCDIC sequence number, overwriting the
      // generated bytes there.
      PutSeq(rec.data(), i + 1);
      w.AddRecord(rec.data(), n);
      // Counts only the record data passed to AddRecord; the loop stops once the target is
      // reached, so it can overshoot by up to 1218 bytes.
      written += n;
    }
  });
}

int Usage() {
  std::fprintf(stderr,
               "usage: gen_xmit pds OUT [members=20000] [lines=125]\n"
               "       gen_xmit seq OUT [bytes=200M]\n"
               "       gen_xmit vb OUT [bytes=200M]\n");
  // Exit code 2 for a wrong command line, against 1 for a failure while writing.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string kind = argv[1], out = argv[2];
  try {
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t size = 0;
    // The upper bounds on argc reject extra arguments; pds takes up to two counts, and seq and vb
    // take one size.
    if (kind == "pds" && argc <= 5) {
      size = WritePDS(out, argc > 3 ? ParseCount(argv[3]) : 20000,
                      argc > 4 ? ParseCount(argv[4]) : 125);
    } else if (kind == "seq" && argc <= 4) {
      size = WriteSeq(out, argc > 3 ? ParseSize(argv[3]) : uint64_t(200) << 20);
    } else if (kind == "vb" && argc <= 4) {
      size = WriteVariable(out, argc > 3 ? ParseSize(argv[3]) : uint64_t(200) << 20);
    } else {
      return Usage();
    }
    // The time covers building the data in memory as well as writing and closing the file.
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %llu bytes in %.2f s\n", out.c_str(), static_cast<unsigned long long>(size), s);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gen_xmit: %s\n", e.what());
    return 1;
  }
  return 0;
}
