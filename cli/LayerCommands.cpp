// The commands that walk the layers of a file: tree, and extract (every layer with --recursive).
#include "cli/Input.h"
#include "layers/VTLayerExtract.h"
#include "layers/VTLayerFacts.h"
#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIExtract.h"

namespace {

void TreeJson(TJsonWriter& w, TVTLayerNode& n, bool& failed) {
  w.BeginObject();
  w.Field(L"name", n.Name());
  w.Field(L"path", n.Path());
  w.Field(L"role", LayerRoleText(n.Role()));
  try {
    const TVTLayerKind k = n.Kind();
    // A tape file's data set is no XMIT file: it is shown as what it is.
    w.Field(L"kind", n.TapeFile() && n.SyntheticDataSet() ? std::wstring(L"data_set") : LayerKindKey(k));
    if (n.Size() >= 0) w.Field(L"size", n.Size());
    if (const TVTTapeFile* f = n.TapeFile()) {
      w.Field(L"tape_file", static_cast<int64_t>(f->Number));
      w.Key(L"label");
      if (f->Label.Present) {
        w.BeginObject();
        w.Field(L"dsname", f->Label.DSName);
        w.Field(L"recfm", f->Label.RECFM);
        w.Field(L"lrecl", static_cast<int64_t>(f->Label.LRECL));
        w.Field(L"blksize", static_cast<int64_t>(f->Label.BLKSIZE));
        w.EndObject();
      } else {
        w.Null();
      }
    }
    if (n.HasDataSet()) {
      const TVTDataSetFacts f = DataSetFactsOf(n);
      w.Key(L"data_set");
      w.BeginObject();
      w.Field(L"dsname", f.DSName);
      w.Field(L"organisation", OrgText(f.DSORG));
      w.Field(L"recfm", f.RECFM);
      w.Field(L"lrecl", static_cast<int64_t>(f.LRECL));
      w.Field(L"unload_type", UnloadText(f.Unload));
      if (f.Unload != TVTUnloadType::utSeq) {
        w.Field(L"members", f.Members);
      } else {
        w.Field(L"records", f.Records);
      }
      w.FieldBool(L"synthetic", n.SyntheticDataSet());
      w.EndObject();
    }
    w.Key(L"children");
    w.BeginArray();
    for (const auto& c : n.Children()) {
      TreeJson(w, *c, failed);
      c->Release();
    }
    w.EndArray();
  } catch (const EVTLayerError& e) {
    failed = true;
    w.Field(L"error", vtplatform::FromUtf8(e.Message()));
  }
  w.EndObject();
}

void TreeLines(TVTLayerNode& n, int depth, TOutput& out, TOutput& err, bool& failed) {
  std::wstring name = std::wstring(static_cast<size_t>(depth) * 2, L' ') + VisibleText(n.Name());
  name += std::wstring(name.size() < 30 ? 30 - name.size() : 0, L' ') + L"  ";
  try {
    out.Line(name + VisibleText(LayerNodeFacts(n)));
    for (const auto& c : n.Children()) {
      TreeLines(*c, depth + 1, out, err, failed);
      c->Release();
    }
  } catch (const EVTLayerError& e) {
    failed = true;
    out.Line(name + L"error: " + VisibleText(vtplatform::FromUtf8(e.Message())));
    (void)err;
  }
}

}  // namespace

int CmdTree(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c, c.Args.size() > 1 ? c.Args[1] : std::wstring());
  TVTLayerNode& top = o.Tree.Resolve(o.Input.Path);
  bool failed = false;
  if (c.Has(L"--json")) {
    TJsonWriter w;
    TreeJson(w, top, failed);
    JsonOut(w, out);
  } else {
    TreeLines(top, 0, out, out, failed);
  }
  if (failed) throw EUnfurlError(L"some layers could not be read (see above)");
  return 0;
}

int CmdExtract(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c);
  // Like other extractors: into the current folder unless a folder is named, never beside
  // the input by surprise (its folder may be one the user only reads).
  const std::wstring dir = c.Args.size() > 1 ? c.Args[1] : std::wstring(L".");
  TVTExtractOptions opt;
  opt.Subfolder = c.Has(L"--subdir");
  opt.Raw = c.Has(L"--raw");
  opt.Utf8 = c.Has(L"--utf8");
  opt.FileTimes = !c.Has(L"--no-times");
  // Text lines end as this system's text files do unless asked otherwise.
  std::wstring eol = c.Value(L"--eol");
#ifdef _WIN32
  if (eol.empty()) eol = L"crlf";
#else
  if (eol.empty()) eol = L"lf";
#endif
  opt.LineEnd = eol == L"crlf" ? TVTLineEnd::leCRLF : TVTLineEnd::leLF;
  opt.StripBlanks = c.Has(L"--strip");
  opt.Unnumber = c.Has(L"--unnum");
  // Every data set folder of a recursive extraction tells what it was.
  opt.Manifest = c.Has(L"--manifest") || c.Has(L"--recursive");
  if (c.Has(L"--recursive")) {
    // Each outcome message may hold more than one line.
    ExtractLayers(o.Tree.Resolve(o.Input.Path), dir, opt, [&out](const std::wstring& msg) {
      for (const std::wstring& l : SplitLines(msg)) out.Line(VisibleText(l));
    });
    return 0;
  }
  TVTXMIParser& p = OpenDataSet(o);
  const std::wstring msg = ExtractAllMembers(p, dir, opt);
  if (msg.compare(0, 9, L"Extracted") != 0) throw EUnfurlError(msg);
  // The message may hold more than one line.
  for (const std::wstring& l : SplitLines(msg)) out.Line(VisibleText(l));
  return 0;
}
