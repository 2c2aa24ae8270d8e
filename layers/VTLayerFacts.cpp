// The words and one-line descriptions of layers.
#include "layers/VTLayerFacts.h"

#include "common/VTStrUtils.h"
#include "xmit/VTXMIRecords.h"
#include "tape/VTTapeImage.h"
#include "zip/VTZipArchive.h"

namespace {

// Writes v as exactly `digits` uppercase hexadecimal digits, filling from the last place with the
// lowest four bits; bits beyond the width are dropped, so Hex(0x12345, 4) gives "2345" and
// Hex(0x80, 4) gives "0080".
std::wstring Hex(uint32_t v, int digits) {
  static const wchar_t* kDigits = L"0123456789ABCDEF";
  std::wstring s(static_cast<size_t>(digits), L'0');
  for (int i = 0; i < digits; ++i) s[static_cast<size_t>(digits - 1 - i)] = kDigits[(v >> (4 * i)) & 15];
  return s;
}

}  // namespace

// Only the exact values 0x4000, 0x0200 and 0x0008 get a name; any other value, a mix of them
// included, is shown in four hex digits, so 0x4200 gives X'4200'.
std::wstring OrgText(uint32_t dsorg) {
  switch (dsorg) {
    case 0x4000: return L"PS";
    case 0x0200: return L"PO";
    case 0x0008: return L"VSAM";
    default: return L"X'" + Hex(dsorg, 4) + L"'";
  }
}

// Every type but utPDS and utPDSE, utSeq included, reads "sequential".
std::wstring UnloadText(TVTUnloadType t) {
  switch (t) {
    case TVTUnloadType::utPDS: return L"PDS";
    case TVTUnloadType::utPDSE: return L"PDSE";
    default: return L"sequential";
  }
}

// Any unload type but utSeq counts as partitioned, so a PDSE counts too.
bool Partitioned(const TVTXMIParser& p) { return p.UnloadType() != TVTUnloadType::utSeq; }

// The parser's member count is asked for only when the data set's INMR03 record is there; without
// it the count is 0.
int32_t MemberCountOf(const TVTXMIParser& p) {
  return p.DataSetINMR03() != nullptr ? p.MemberCount() : 0;
}

// The record format is asked for only when the INMR02 record is there; the empty result makes
// DataSetFacts leave out both format and LRECL.
std::wstring RecordFormatOf(const TVTXMIParser& p) {
  return p.DataSetINMR02() != nullptr ? p.RecordFormat() : std::wstring();
}

std::wstring LayerRoleText(TVTNodeRole r) {
  switch (r) {
    case TVTNodeRole::nrFile: return L"file";
    case TVTNodeRole::nrZipEntry: return L"zip entry";
    case TVTNodeRole::nrTapeFile: return L"tape file";
    case TVTNodeRole::nrMember: return L"member";
    default: return L"records";
  }
}

std::wstring LayerKindKey(TVTLayerKind k) {
  switch (k) {
    case TVTLayerKind::lkXMIT: return L"xmit";
    case TVTLayerKind::lkZip: return L"zip";
    case TVTLayerKind::lkAWS: return L"aws";
    case TVTLayerKind::lkHET: return L"het";
    case TVTLayerKind::lkTerse: return L"terse";
    default: return L"data";
  }
}

// Singular only for exactly 1, so 0 reads "0 bytes".
std::wstring ByteCountText(int64_t n) { return vtstr::FormatThousands(n) + (n == 1 ? L" byte" : L" bytes"); }

namespace {

// "1 member", "3 members".
std::wstring Count(int64_t n, const wchar_t* one, const wchar_t* many) {
  return vtstr::FormatThousands(n) + L" " + (n == 1 ? one : many);
}

}  // namespace

// What the tree says of a data set: its name, organisation, format and size.
TVTDataSetFacts DataSetFactsOf(TVTXMIParser& p) {
  // Only one of Members and Records is filled, by the unload type; the other keeps 0, and
  // DataSetFacts shows the one that matches Unload.
  TVTDataSetFacts f;
  f.DSName = p.DSName();
  f.DSORG = p.DSORG();
  f.RECFM = RecordFormatOf(p);
  f.LRECL = p.LRECL();
  f.Unload = p.UnloadType();
  if (Partitioned(p)) {
    f.Members = MemberCountOf(p);
  } else {
    f.Records = p.SeqRecordCount();
  }
  return f;
}

TVTDataSetFacts DataSetFactsOf(TVTLayerNode& n) {
  TVTXMITDataSetInfo info;
  int64_t records = 0;
  // The quick facts are taken under the node's Guard; when that reports false, the facts come from
  // the loaded data set's parser instead. On the quick path Unload stays utSeq and Members 0, so
  // the line always shows a record count.
  if (!n.Guard([&] { return n.QuickSequentialFacts(info, records); })) return DataSetFactsOf(n.DataSet());
  TVTDataSetFacts f;
  f.DSName = info.DSName;
  f.DSORG = info.DSORG;
  f.RECFM = DecodeRECFM(info.RECFM);
  f.LRECL = static_cast<int32_t>(info.LRECL);
  f.Records = records;
  return f;
}

std::wstring DataSetFacts(const TVTDataSetFacts& f) {
  // Worked case: DSName "A.B.C", DSORG 0x0200, RECFM "FB", LRECL 80, Unload utPDS, Members 38
  // gives "A.B.C  PO FB 80  38 members"; with utPDSE it ends "38 members (PDSE)".
  std::wstring s = f.DSName.empty() ? std::wstring(L"(no name)") : f.DSName;
  s += L"  " + OrgText(f.DSORG);
  if (!f.RECFM.empty()) s += L" " + f.RECFM + L" " + vtstr::IntToStr(f.LRECL);
  if (f.Unload != TVTUnloadType::utSeq) {
    s += L"  " + Count(f.Members, L"member", L"members");
    if (f.Unload == TVTUnloadType::utPDSE) s += L" (PDSE)";
  } else {
    s += L"  " + Count(f.Records, L"record", L"records");
  }
  return s;
}

// One line of the tree: what the node is.
std::wstring LayerNodeFacts(TVTLayerNode& n) {
  // A prefix is built from what the node is (tape file with its label, records, or nothing for a
  // member), then the kind decides the rest. For a tape file holding a synthetic XMIT data set the
  // kind name is left out, so the data set's facts follow the label directly.
  const TVTLayerKind k = n.Kind();
  std::wstring s;
  if (const TVTTapeFile* f = n.TapeFile()) {
    s = L"tape file " + vtstr::IntToStr(f->Number);
    if (f->Label.Present)
      s += L" (" + f->Label.RECFM + L" " + vtstr::IntToStr(f->Label.LRECL) + L" " + vtstr::IntToStr(f->Label.BLKSIZE) + L")";
    s += L"  ";
    if (k != TVTLayerKind::lkXMIT || !n.SyntheticDataSet()) s += LayerKindName(k) + L", ";
  } else if (n.Role() == TVTNodeRole::nrMember) {
    s.clear();
  } else if (n.Role() == TVTNodeRole::nrRecords) {
    s = L"records, ";
  }
  // ZIP and tape kinds end here with their own summaries; lkNone describes a ZIP entry as a folder
  // or by size, else the node's own size; every other kind falls through to the data set's facts.
  switch (k) {
    case TVTLayerKind::lkZip:
      return s + L"ZIP archive, " + Count(static_cast<int64_t>(n.Zip()->Entries().size()), L"entry", L"entries");
    case TVTLayerKind::lkAWS:
    case TVTLayerKind::lkHET: {
      TVTTapeImage* t = n.Tape();
      s += LayerKindName(k);
      // The volume is named only when the tape has a non-empty volser.
      if (!t->Volser().empty()) s += L", volume " + t->Volser();
      return s + L", " + Count(static_cast<int64_t>(t->Files().size()), L"file", L"files");
    }
    case TVTLayerKind::lkNone:
      if (const TVTZipEntry* e = n.ZipEntry()) {
        if (e->IsDirectory()) return s + L"folder";
        return s + L"file, " + ByteCountText(static_cast<int64_t>(e->Size));
      }
      return s + L"data, " + ByteCountText(n.Size());
    default:
      break;
  }
  // A tape file already named its kind in its prefix, or left it out on purpose, so only other
  // nodes get it here.
  if (n.TapeFile() == nullptr) s += LayerKindName(k) + L", ";
  return s + DataSetFacts(DataSetFactsOf(n));
}

