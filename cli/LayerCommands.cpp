// The commands that walk the layers of a file: tree, and extract (every layer with --recursive).
#include <cwctype>
#include <map>
#include <set>

#include "cli/Input.h"
#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIExtract.h"

namespace {

std::wstring RoleText(TVTNodeRole r) {
  switch (r) {
    case TVTNodeRole::nrFile: return L"file";
    case TVTNodeRole::nrZipEntry: return L"zip entry";
    case TVTNodeRole::nrTapeFile: return L"tape file";
    case TVTNodeRole::nrMember: return L"member";
    default: return L"records";
  }
}

std::wstring KindKey(TVTLayerKind k) {
  switch (k) {
    case TVTLayerKind::lkXMIT: return L"xmit";
    case TVTLayerKind::lkZip: return L"zip";
    case TVTLayerKind::lkAWS: return L"aws";
    case TVTLayerKind::lkHET: return L"het";
    case TVTLayerKind::lkTerse: return L"terse";
    default: return L"data";
  }
}

std::wstring Bytes(int64_t n) { return vtstr::FormatThousands(n) + (n == 1 ? L" byte" : L" bytes"); }

// "1 member", "3 members".
std::wstring Count(int64_t n, const wchar_t* one, const wchar_t* many) {
  return vtstr::FormatThousands(n) + L" " + (n == 1 ? one : many);
}

// What the tree says of a data set: its name, organisation, format and size.
std::wstring DataSetFacts(TVTXMIParser& p) {
  std::wstring s = p.DSName().empty() ? std::wstring(L"(no name)") : p.DSName();
  s += L"  " + OrgText(p.DSORG());
  const std::wstring recfm = RecordFormatOf(p);
  if (!recfm.empty()) s += L" " + recfm + L" " + vtstr::IntToStr(p.LRECL());
  if (Partitioned(p)) {
    s += L"  " + Count(MemberCountOf(p), L"member", L"members");
    if (p.UnloadType() == TVTUnloadType::utPDSE) s += L" (PDSE)";
  } else {
    s += L"  " + Count(p.SeqRecordCount(), L"record", L"records");
  }
  return s;
}

// One line of the tree: what the node is.
std::wstring NodeFacts(TVTLayerNode& n) {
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
  switch (k) {
    case TVTLayerKind::lkZip:
      return s + L"ZIP archive, " + Count(static_cast<int64_t>(n.Zip()->Entries().size()), L"entry", L"entries");
    case TVTLayerKind::lkAWS:
    case TVTLayerKind::lkHET: {
      TVTTapeImage* t = n.Tape();
      s += LayerKindName(k);
      if (!t->Volser().empty()) s += L", volume " + t->Volser();
      return s + L", " + Count(static_cast<int64_t>(t->Files().size()), L"file", L"files");
    }
    case TVTLayerKind::lkNone:
      if (const TVTZipEntry* e = n.ZipEntry()) {
        if (e->IsDirectory()) return s + L"folder";
        return s + L"file, " + Bytes(static_cast<int64_t>(e->Size));
      }
      return s + L"data, " + Bytes(n.Size());
    default:
      break;
  }
  if (n.TapeFile() == nullptr) s += LayerKindName(k) + L", ";
  return s + DataSetFacts(n.DataSet());
}

void TreeJson(TJsonWriter& w, TVTLayerNode& n, bool& failed) {
  w.BeginObject();
  w.Field(L"name", n.Name());
  w.Field(L"path", n.Path());
  w.Field(L"role", RoleText(n.Role()));
  try {
    const TVTLayerKind k = n.Kind();
    // A tape file's data set is no XMIT file: it is shown as what it is.
    w.Field(L"kind", n.TapeFile() && n.SyntheticDataSet() ? std::wstring(L"data_set") : KindKey(k));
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
      TVTXMIParser& p = n.DataSet();
      w.Key(L"data_set");
      w.BeginObject();
      w.Field(L"dsname", p.DSName());
      w.Field(L"organisation", OrgText(p.DSORG()));
      w.Field(L"recfm", RecordFormatOf(p));
      w.Field(L"lrecl", static_cast<int64_t>(p.LRECL()));
      w.Field(L"unload_type", UnloadText(p.UnloadType()));
      if (Partitioned(p)) {
        w.Field(L"members", static_cast<int64_t>(MemberCountOf(p)));
      } else {
        w.Field(L"records", p.SeqRecordCount());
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
    out.Line(name + VisibleText(NodeFacts(n)));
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

namespace {

// Unpacks every layer below a node into folders.
class TRecursiveExtract {
 public:
  TRecursiveExtract(const TVTExtractOptions& o, TOutput& out) : FOptions(o), FOut(out) {}

  void Node(TVTLayerNode& n, const std::wstring& dir) {
    n.Guard([&] {
      if (n.HasDataSet()) {
        DataSet(n, dir);
      } else if (n.Zip()) {
        Zip(n, dir);
      } else if (n.Tape()) {
        TNames names;
        for (const auto& c : n.Children()) {
          Node(*c, Folder(dir, names.Claim(SafeFileName(c->Name()))));
          c->Release();
        }
      }
    });
  }

 private:
  // Folder names claimed in one folder: a name taken again gets "~2", "~3" ...
  // File systems that ignore case take "a" and "A" for one name.
  static std::wstring Upper(std::wstring s) {
    for (wchar_t& ch : s) ch = static_cast<wchar_t>(std::towupper(ch));
    return s;
  }
  struct TNames {
    std::set<std::wstring> Used;
    std::wstring Claim(const std::wstring& base) {
      std::wstring key = Upper(base), name = base;
      for (int i = 2; Used.count(key); ++i) {
        name = base + L"~" + vtstr::IntToStr(i);
        key = Upper(name);
      }
      Used.insert(key);
      return name;
    }
  };

  void DataSet(TVTLayerNode& n, const std::wstring& dir) {
    TVTXMIParser& p = n.DataSet();
    std::set<std::wstring> nested;
    for (const auto& c : n.Children())
      if (c->Role() == TVTNodeRole::nrMember) nested.insert(c->Name());
    TVTExtractOptions o = FOptions;
    o.Skip = [&nested](const std::wstring& m) { return nested.count(m) != 0; };
    const std::wstring msg = ExtractAllMembers(p, dir, o);
    if (msg.compare(0, 9, L"Extracted") != 0) throw EUnfurlError(msg);
    for (const std::wstring& l : SplitLines(msg)) FOut.Line(VisibleText(l));
    TNames names;
    for (const auto& c : n.Children()) {
      // A nested library: a folder named after its data set.
      std::wstring base = c->Name();
      if (c->HasDataSet() && !c->DataSet().DSName().empty()) base = c->DataSet().DSName();
      Node(*c, Folder(dir, names.Claim(SafeFileName(base))));
      c->Release();
    }
  }

  // A folder of the extraction's own below dir, made now: never one that is a link.
  static std::wstring Folder(const std::wstring& dir, const std::wstring& name) {
    const std::wstring f = vtplatform::JoinPath(dir, name);
    MakeDataSetFolder(f);
    return f;
  }

  void Zip(TVTLayerNode& n, const std::wstring& dir) {
    TVTZipArchive& zip = *n.Zip();
    std::map<std::wstring, TNames> names;  // per folder
    int64_t files = 0;
    for (const auto& c : n.Children()) {
      const TVTZipEntry& e = *c->ZipEntry();
      if (e.IsDirectory()) continue;
      // The entry's own folders as safe names, its file name last.
      std::wstring folder = dir, rest = e.Name;
      for (size_t cut; (cut = rest.find(L'/')) != std::wstring::npos; rest = rest.substr(cut + 1))
        if (cut > 0) folder = Folder(folder, SafeFileName(rest.substr(0, cut)));
      if (c->Kind() != TVTLayerKind::lkNone) {
        std::wstring base = rest;
        if (c->HasDataSet() && !c->DataSet().DSName().empty()) base = c->DataSet().DSName();
        Node(*c, Folder(folder, names[folder].Claim(SafeFileName(base))));
        c->Release();
        continue;
      }
      vtplatform::CreateFolders(folder);
      const std::wstring file = vtplatform::JoinPath(folder, names[folder].Claim(SafeFileName(rest)));
      vtplatform::TVTFileStream f(file, vtplatform::TVTFileStream::TMode::Create);
      zip.Extract(c->ZipIndex(), [&](const uint8_t* p, size_t len) { f.Write(p, len); }, e.Size);
      f.Close();
      ++files;
    }
    if (files) FOut.Line(L"Extracted " + vtstr::FormatThousands(files) + L" file(s) to " + VisibleText(dir));
  }

  TVTExtractOptions FOptions;
  TOutput& FOut;
};

}  // namespace

int CmdExtract(const TUnfurlCommand& c, TOutput& out) {
  TOpened o(c);
  // Like other extractors: into the current folder unless a folder is named, never beside
  // the input by surprise (its folder may be one the user only reads).
  const std::wstring dir = c.Args.size() > 1 ? c.Args[1] : std::wstring(L".");
  TVTExtractOptions opt;
  opt.Subfolder = c.Has(L"--subdir");
  opt.Raw = c.Has(L"--raw");
  opt.Utf8 = c.Has(L"--utf8");
  if (c.Has(L"--recursive")) {
    TVTLayerNode& top = o.Tree.Resolve(o.Input.Path);
    std::wstring folder = dir;
    if (opt.Subfolder) {
      // The data set's (or the file's) own folder, then every layer below it.
      std::wstring base = top.Name();
      if (top.HasDataSet() && !top.DataSet().DSName().empty()) base = top.DataSet().DSName();
      folder = vtplatform::JoinPath(dir, SafeFileName(vtplatform::ExtractFileName(base)));
      MakeDataSetFolder(folder);
      opt.Subfolder = false;
    }
    TRecursiveExtract(opt, out).Node(top, folder);
    return 0;
  }
  TVTXMIParser& p = OpenDataSet(o);
  const std::wstring msg = ExtractAllMembers(p, dir, opt);
  if (msg.compare(0, 9, L"Extracted") != 0) throw EUnfurlError(msg);
  // The message may hold more than one line.
  for (const std::wstring& l : SplitLines(msg)) out.Line(VisibleText(l));
  return 0;
}
