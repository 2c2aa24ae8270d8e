/*
 * Implements the info, list, show, records, dump and codepages subcommands. Most open their input
 * through TOpened, which splits FILE from a layer path and builds a layer tree whose parsers get
 * the command line's translation. They then take a TVTXMIParser for one data set, from OpenDataSet
 * or the tree. Output is either report lines, with names from the file passed through VisibleText,
 * or JSON built with TJsonWriter and written by JsonOut. Failures the command detects itself are
 * thrown as EUnfurlError; show can also copy a plain ZIP entry straight to the output.
 */
#include "cli/Commands.h"

#include <cstdint>

#include "cli/Input.h"
#include "cli/IsoDate.h"
#include "common/VTJson.h"
#include "common/VTStrUtils.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "translate/VTCodePages.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMIParser.h"

// runtime_error holds a narrow string, so the wide message is stored as UTF-8, which is what
// what() returns.
EUnfurlError::EUnfurlError(const std::wstring& msg)
    : std::runtime_error(vtplatform::ToUtf8(msg)) {}

namespace {

// Report lines that hold names from the file, their control characters made visible.
void VisibleLines(const TVTStringList& sl, TOutput& out) {
  for (const std::wstring& l : sl.Lines()) out.Line(VisibleText(l));
}

// The addressing and residence modes as the member list shows them.
std::wstring AModeText(uint8_t ftb2) {
  // The low two bits choose the AMODE: 0 is 24, 1 is 64, 2 is 31 and 3 is ANY.
  switch (ftb2 & 3) {
    case 0: return L"24";
    case 1: return L"64";
    case 2: return L"31";
    default: return L"ANY";
  }
}
// Bit 0x10 set means RMODE ANY; clear means 24.
std::wstring RModeText(uint8_t ftb2) { return (ftb2 & 0x10) ? L"ANY" : L"24"; }

// An empty value, such as a date text that came back empty, is written as JSON null rather than
// "".
void StringOrNull(TJsonWriter& w, const std::wstring& k, const std::wstring& v) {
  w.Key(k);
  if (v.empty()) {
    w.Null();
  } else {
    w.String(v);
  }
}

void MemberJson(TJsonWriter& w, TVTXMIParser& p, const TDirEntry& e) {
  w.BeginObject();
  w.Field(L"name", e.Member);
  w.FieldBool(L"alias", e.Alias);
  w.Field(L"tt", static_cast<int64_t>(e.TT));
  w.Field(L"r", static_cast<int64_t>(e.R));
  w.Field(L"records", e.RecCnt);
  w.Field(L"size", e.Size);
  w.FieldBool(L"has_data", p.MemberHasData(e.Member));
  w.Key(L"ispf");
  // The ispf and load keys are always present; each holds null when the directory entry carries no
  // such statistics.
  if (const TISPFStats* s = e.ISPFStats.get()) {
    w.BeginObject();
    w.Field(L"version", static_cast<int64_t>(s->VV));
    w.Field(L"modification", static_cast<int64_t>(s->MM));
    StringOrNull(w, L"created", PackedDateIso(s->Created));
    StringOrNull(w, L"changed", PackedStampIso(s->Modified, s->ModTime, s->ModSecs));
    w.Field(L"lines", static_cast<int64_t>(s->Lines));
    w.Field(L"init_lines", static_cast<int64_t>(s->InitLines));
    w.Field(L"mod_lines", static_cast<int64_t>(s->ModLines));
    w.Field(L"user", vtstr::Trim(s->ModBy));
    w.FieldBool(L"extended", s->Extended);
    w.EndObject();
  } else {
    w.Null();
  }
  w.Key(L"load");
  if (const TLoadStats* l = e.LoadStats.get()) {
    w.BeginObject();
    w.Field(L"size", static_cast<int64_t>(l->PDS2STOR));
    StringOrNull(w, L"alias_of", vtstr::Trim(l->PDS2MNM));
    w.Field(L"ac", std::wstring(L"00"));
    w.Field(L"amode", AModeText(l->PDS2FTB2));
    w.Field(L"rmode", RModeText(l->PDS2FTB2));
    w.EndObject();
  } else {
    w.Null();
  }
  w.EndObject();
}

// Returns an empty path when fewer arguments were given, so TOpened then works only from FILE.
std::wstring PathArg(const TUnfurlCommand& c, size_t i) { return c.Args.size() > i ? c.Args[i] : std::wstring(); }

}  // namespace

int CmdInfo(const TUnfurlCommand& c, TOutput& out) {
  // OpenDataSet also returns the layer node, which is used to show where the data set sits inside
  // the file.
  TOpened o(c, PathArg(c, 1));
  TVTLayerNode* layer = nullptr;
  TVTXMIParser& p = OpenDataSet(o, &layer);
  const bool pds = Partitioned(p);
  TVTStringList message;
  // The message lines are read once here and used by both the JSON and the text report.
  if (p.HasMessage()) p.GetMessageLines(message);
  const std::wstring node = vtstr::Trim(p.FNODE()), user = vtstr::Trim(p.FUSER());

  if (c.Has(L"--json")) {
    TJsonWriter w;
    w.BeginObject();
    w.Field(L"file", c.Args[0]);
    // A node with a parent is a data set nested inside another layer (for example, inside a ZIP),
    // so its path is worth reporting.
    if (layer->Parent()) w.Field(L"layer", layer->Path());
    w.Field(L"dsname", p.DSName());
    w.Field(L"organisation", OrgText(p.DSORG()));
    w.Field(L"dsorg", static_cast<int64_t>(p.DSORG()));
    w.Field(L"recfm", RecordFormatOf(p));
    w.Field(L"lrecl", static_cast<int64_t>(p.LRECL()));
    w.Field(L"unload_type", UnloadText(p.UnloadType()));
    if (pds) {
      w.Field(L"members", static_cast<int64_t>(MemberCountOf(p)));
    } else {
      w.Field(L"records", p.SeqRecordCount());
    }
    w.Field(L"origin_node", node);
    w.Field(L"origin_user", user);
    w.Key(L"message");
    if (p.HasMessage()) {
      w.BeginArray();
      for (const std::wstring& l : message.Lines()) w.String(l);
      w.EndArray();
    } else {
      w.Null();
    }
    w.EndObject();
    JsonOut(w, out);
    return 0;
  }

  out.Line(L"File:          " + VisibleText(c.Args[0]));
  if (layer->Parent()) out.Line(L"Layer:         " + VisibleText(layer->Path()));
  out.Line(L"Data set:      " + VisibleText(p.DSName()));
  out.Line(L"Organisation:  " + OrgText(p.DSORG()));
  out.Line(L"Record format: " + RecordFormatOf(p));
  out.Line(L"LRECL:         " + vtstr::IntToStr(p.LRECL()));
  out.Line(L"Unload type:   " + UnloadText(p.UnloadType()));
  if (pds) {
    out.Line(L"Members:       " + vtstr::FormatThousands(MemberCountOf(p)));
  } else {
    out.Line(L"Records:       " + vtstr::FormatThousands(p.SeqRecordCount()));
  }
  out.Line(L"Origin node:   " + VisibleText(node));
  out.Line(L"Origin user:   " + VisibleText(user));
  if (p.HasMessage()) {
    out.Line(L"Message:");
    for (const std::wstring& l : message.Lines()) out.Line(L"  " + VisibleText(l));
  }
  return 0;
}

int CmdList(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c, PathArg(c, 1));
  TVTXMIParser& p = OpenDataSet(o);
  // With --json a sequential data set is not refused here; it falls through to the JSON array
  // branch.
  if (!Partitioned(p) && !c.Has(L"--json")) {
    // No member list: say what the data set is instead.
    out.Line(VisibleText(p.DSName().empty() ? std::wstring(L"The data set") : p.DSName()) +
             L" is a sequential data set of " + vtstr::FormatThousands(p.SeqRecordCount()) +
             L" record(s); use 'unfurl records'");
    return 0;
  }
  if (c.Has(L"--json")) {
    TJsonWriter w;
    w.BeginArray();
    const int32_t n = MemberCountOf(p);
    for (int32_t i = 0; i < n; ++i) MemberJson(w, p, p.MemberEntry(i));
    w.EndArray();
    JsonOut(w, out);
    return 0;
  }
  TVTStringList sl;
  p.GetMemberList(sl);
  VisibleLines(sl, out);
  return 0;
}

// The ZIP entry the path names when it is no layer (a text or document beside the
// transmissions of an archive); null when the path names something else.
TVTLayerNode* PlainZipEntry(TOpened& o, const std::wstring& path) {
  // A bare name in a file whose root is not a ZIP can only be a member, so the tree is not
  // consulted.
  if (path.find(L'/') == std::wstring::npos && o.Tree.Root().PeekKind() != TVTLayerKind::lkZip) return nullptr;
  try {
    // The entry path is resolved below the layer path taken from FILE, if there is one.
    TVTLayerNode& n = o.Tree.Resolve(o.Input.Path.empty() ? path : o.Input.Path + L"/" + path);
    const TVTZipEntry* e = n.ZipEntry();
    // Only a file entry (not a directory) whose contents are no known layer counts; anything else
    // goes on to be treated as a member path.
    return e && !e->IsDirectory() && n.PeekKind() == TVTLayerKind::lkNone ? &n : nullptr;
  } catch (const EVTLayerError&) {
    // A path the tree cannot resolve is not an entry; CmdShow then tries it as a member.
    return nullptr;
  }
}

int CmdShow(const TUnfurlCommand& c, TOutput& out) {
  // The member argument is read directly, so TOpened gets no separate path and takes its layer
  // only from FILE.
  const std::wstring& arg = c.Args[1];
  TOpened o(c);
  if (TVTLayerNode* e = PlainZipEntry(o, arg)) {
    if (c.Has(L"--hex") || c.Has(L"--native"))
      throw EUnfurlError(L"a ZIP entry is shown as its bytes; --hex and --native are for members");
    TVTZipArchive& zip = *e->Parent()->Zip();
    e->Guard([&] {
      // The entry's bytes are streamed straight to out, with the entry's recorded size passed to
      // Extract.
      zip.Extract(e->ZipIndex(), [&out](const uint8_t* data, size_t len) { out.Bytes(data, len); }, e->ZipEntry()->Size);
    });
    return 0;
  }
  // The last name is the member, what comes before it the layer that holds it.
  const size_t cut = arg.rfind(L'/');
  std::wstring layer = o.Input.Path;
  // Splits the argument at its last '/'. With Input.Path "A.XMI" and arg "B/MEM1", the layer is
  // "A.XMI/B" and the member is "MEM1"; with no '/', the layer is Input.Path alone.
  if (cut != std::wstring::npos) layer += (layer.empty() ? L"" : L"/") + arg.substr(0, cut);
  TVTXMIParser& p = o.Tree.DataSetNode(layer).DataSet();
  const std::wstring m = cut == std::wstring::npos ? arg : arg.substr(cut + 1);
  if (!Partitioned(p)) {
    throw EUnfurlError(L"a sequential data set has no members; use 'unfurl records'");
  }
  // Checked before any output, so a missing member produces only the error and no partial text.
  if (p.FindMember(m) == nullptr) throw EUnfurlError(L"member " + m + L" not found");
  if (c.Has(L"--raw")) {
    // --raw writes the member's bytes as stored and skips conversion, so --hex and --native have
    // no effect with it.
    p.WriteRawMemberData(m, [&out](const uint8_t* data, size_t len) { out.Bytes(data, len); });
    return 0;
  }
  p.SetConvertData(!c.Has(L"--native"));
  // Line by line: a member of any size takes bounded memory.
  p.GetMemberData(m, [&out](const std::wstring& l) { out.Line(l); }, c.Has(L"--hex"));
  return 0;
}

int CmdRecords(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c, PathArg(c, 1));
  TVTXMIParser& p = OpenDataSet(o);
  if (Partitioned(p)) {
    throw EUnfurlError(L"not a sequential data set (" + UnloadText(p.UnloadType()) +
                       L"); use 'unfurl list' and 'unfurl show'");
  }
  // --hex uses GetRecordData and otherwise GetRecordText; both deliver the records through this
  // sink one line at a time.
  const TVTLineSink sink = [&out](const std::wstring& l) { out.Line(l); };
  if (c.Has(L"--hex")) {
    p.GetRecordData(sink);
  } else {
    p.GetRecordText(sink);
  }
  return 0;
}

int CmdDump(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c, PathArg(c, 1));
  TVTXMIParser& p = OpenDataSet(o);
  p.DumpXMIRecordData([&out](const std::wstring& l) { out.Line(l); });
  return 0;
}

int CmdCodePages(const TUnfurlCommand&, TOutput& out) {
  for (const TVTCodePage& cp : ShippedCodePages()) {
    const uint8_t* data;
    size_t len;
    // Code pages whose table data cannot be obtained are left out of the list.
    if (!ShippedTableData(cp.Number, data, len)) continue;
    // The number is right-aligned in 5 columns and the table name padded to 7, so the descriptions
    // line up.
    out.Line(vtstr::PadLeft(vtstr::IntToStr(cp.Number), 5) + L"  " +
             vtstr::PadRight(CodePageTableName(cp.Number), 7) + L"  " + cp.Description);
  }
  return 0;
}
