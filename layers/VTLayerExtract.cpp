// Unpacking every layer below a node into folders.
#include "layers/VTLayerExtract.h"

#include <cwctype>
#include <map>
#include <set>
#include <stdexcept>

#include "common/VTStrUtils.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "zip/VTZipArchive.h"

namespace {

// Unpacks every layer below a node into folders.
class TRecursiveExtract {
 public:
  TRecursiveExtract(const TVTExtractOptions& o, const TVTLayerLineFn& onLine, bool nested)
      : FOptions(o), FOnLine(onLine), FNested(nested) {}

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
    if (FNested)
      for (const auto& c : n.Children())
        if (c->Role() == TVTNodeRole::nrMember) nested.insert(c->Name());
    TVTExtractOptions o = FOptions;
    o.Skip = [&nested](const std::wstring& m) { return nested.count(m) != 0; };
    const std::wstring msg = ExtractAllMembers(p, dir, o);
    if (msg.compare(0, 9, L"Extracted") != 0) throw std::runtime_error(vtplatform::ToUtf8(msg));
    if (FOnLine) FOnLine(msg);
    if (!FNested) return;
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
    if (files && FOnLine) FOnLine(L"Extracted " + vtstr::FormatThousands(files) + L" file(s) to " + dir);
  }

  TVTExtractOptions FOptions;
  TVTLayerLineFn FOnLine;
  bool FNested;
};

}  // namespace

void ExtractLayers(TVTLayerNode& top, const std::wstring& dir, const TVTExtractOptions& options,
                   const TVTLayerLineFn& onLine, bool nestedLibraries) {
  TVTExtractOptions opt = options;
  std::wstring folder = dir;
  if (opt.Subfolder) {
    // The data set's (or the file's) own folder, then every layer below it.
    std::wstring base = top.Name();
    top.Guard([&] {
      if (top.HasDataSet() && !top.DataSet().DSName().empty()) base = top.DataSet().DSName();
    });
    folder = vtplatform::JoinPath(dir, SafeFileName(vtplatform::ExtractFileName(base)));
    MakeDataSetFolder(folder);
    opt.Subfolder = false;
  }
  TRecursiveExtract(opt, onLine, nestedLibraries).Node(top, folder);
}
