#include "cli/Input.h"

#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "translate/VTCodePages.h"
#include "xmit/VTXMISalvage.h"

// The translation the command line chose, for every data set the command opens.
std::function<void(TVTXMIParser&)> ParserSetup(const TUnfurlCommand& c) {
  const std::wstring table = c.Value(L"--table");
  const std::wstring codepage = c.Value(L"--codepage");
  const bool utf8 = c.Has(L"--utf8");
  const bool salvage = c.Has(L"--salvage");
  const TUnfurlCommand* cmd = &c;
  return [table, codepage, utf8, salvage, cmd](TVTXMIParser& p) {
    if (salvage) {
      p.SetSalvage(true);
      // Each damaged place is told on the error stream as soon as the load has passed it.
      p.SetOnSalvaged([cmd](TVTXMIParser& loaded) {
        for (const TVTDamageReport& r : DamageReports(loaded)) {
          if (cmd->Err) cmd->Err->Line(DamageLine(r, loaded.XMIFile()));
          ++cmd->Damaged;
        }
      });
    }
    if (!table.empty()) {
      try {
        p.XlateS().LoadFromXMLFile(table);
      } catch (const std::exception& e) {
        throw EUnfurlError(L"translation table " + table + L": " + vtplatform::FromUtf8(e.what()));
      }
    } else if (!codepage.empty()) {
      // The command line has checked that the number names a shipped table.
      LoadShippedTable(p.XlateS(), static_cast<int32_t>(std::stol(codepage)));
    }
    p.SetUnicodeText(utf8);
  };
}

TInput SplitInput(const std::wstring& arg, const std::wstring& path) {
  TInput in{arg, path};
  if (vtplatform::FileExists(arg) || vtplatform::DirectoryExists(arg)) return in;
  for (size_t cut = arg.rfind(L'/'); cut != std::wstring::npos && cut > 0; cut = arg.rfind(L'/', cut - 1)) {
    const std::wstring head = arg.substr(0, cut);
    if (vtplatform::FileExists(head) && !vtplatform::DirectoryExists(head)) {
      in.File = head;
      in.Path = arg.substr(cut + 1) + (path.empty() ? L"" : L"/" + path);
      return in;
    }
    if (cut == 0) break;
  }
  return in;
}

// The data set the command works on: the file's, or the one the path names.
TVTXMIParser& OpenDataSet(TOpened& o, TVTLayerNode** node) {
  TVTLayerNode& n = o.Tree.DataSetNode(o.Input.Path);
  if (node) *node = &n;
  return n.DataSet();
}

// JSON text, one output line per line of it.
void JsonOut(const TJsonWriter& w, TOutput& out) {
  for (const std::string& l : SplitLines(w.Text())) out.Line(vtstr::AsciiToWide(l));
}

