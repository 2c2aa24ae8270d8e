// unfurl grep: every member of one or more files (and with -r every layer below them)
// searched for a pattern, with grep's options, output and exit codes.
#include <memory>

#include "cli/Input.h"
#include "common/VTJson.h"
#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "search/VTMemberSearch.h"

namespace {

// The colours grep uses: names magenta, line numbers green, separators cyan, matches bold red.
const wchar_t kName[] = L"\x1b[35m";
const wchar_t kNumber[] = L"\x1b[32m";
const wchar_t kSep[] = L"\x1b[36m";
const wchar_t kMatch[] = L"\x1b[01;31m";
const wchar_t kOff[] = L"\x1b[m";

class TGrep {
 public:
  TGrep(const TUnfurlCommand& c, TOutput& out) : FCmd(c), FOut(out) {
    FNamesOnly = c.Has(L"-l");
    FCounts = c.Has(L"-c") && !FNamesOnly;
    FJson = c.Has(L"--json");
    const std::wstring when = c.Value(L"--color");
    FColour = !FJson && (when == L"always" || (when == L"auto" && out.IsTerminal()));
    FOptions.Pattern = c.Args[0];
    FOptions.Match.Regex = !c.Has(L"-F");
    FOptions.Match.IgnoreCase = c.Has(L"-i");
    FOptions.Match.WholeWords = c.Has(L"-w");
    FOptions.Binary = c.Has(L"-a");
    FOptions.Recursive = c.Has(L"-r") || c.Has(L"--recursive");
    FOptions.FirstMatchOnly = FNamesOnly;
    // Made once, before any file is read: a pattern that cannot be used ends the command here.
    FSearch = std::make_unique<TVTMemberSearch>(FOptions);
    FSearch->SetOnMatch([this](const TVTSearchMatch& m) { Match(m); });
    FSearch->SetOnDone([this](const std::wstring& p, const std::wstring& member, int64_t n) { Done(p, member, n); });
  }

  // Searches one input; false when it (or a layer of it) could not be read.
  bool Input(const std::wstring& file, const std::wstring& path) {
    bool ok = true;
    FSearch->SetOnError([&](const std::wstring& p, const std::string& msg) {
      ok = false;
      Error(p, vtplatform::FromUtf8(msg));
    });
    TVTLayerTree tree(file);
    tree.SetParserSetup(ParserSetup(FCmd));
    FSearch->Search(path.empty() ? tree.Root() : tree.Resolve(path));
    return ok;
  }

  bool Matched() const { return FMatched; }
  void Error(const std::wstring& where, const std::wstring& msg) {
    FOut.Flush();
    if (FCmd.Err) FCmd.Err->Line(L"unfurl: " + VisibleText(where) + L": " + VisibleText(msg));
  }

 private:
  static std::wstring Name(const std::wstring& path, const std::wstring& member) {
    return member.empty() ? path : path + L"/" + member;
  }
  std::wstring Coloured(const wchar_t* colour, const std::wstring& s) const {
    return FColour ? colour + s + kOff : s;
  }
  std::wstring Sep() const { return Coloured(kSep, L":"); }

  void Match(const TVTSearchMatch& m) {
    FMatched = true;
    if (FCounts) return;
    const std::wstring name = Name(m.Path, m.Member);
    if (FNamesOnly) {
      FOut.Line(FJson ? L"{\"path\":" + Quote(m.Path) + L",\"member\":" + Quote(m.Member) + L"}"
                      : Coloured(kName, VisibleText(name)));
      return;
    }
    if (FJson) {
      std::wstring j = L"{\"path\":" + Quote(m.Path) + L",\"member\":" + Quote(m.Member);
      if (m.Offset >= 0) {
        j += L",\"offset\":" + vtstr::IntToStr(m.Offset) + L",\"bytes\":" + (m.HostBytes ? L"\"host\"" : L"\"translated\"");
      } else {
        j += L",\"line\":" + vtstr::IntToStr(m.Line);
      }
      j += L",\"text\":" + Quote(m.Text) + L",\"matches\":[";
      for (size_t i = 0; i < m.Spans.size(); ++i)
        j += (i ? L",[" : L"[") + vtstr::IntToStr(static_cast<int64_t>(m.Spans[i].first)) + L"," +
             vtstr::IntToStr(static_cast<int64_t>(m.Spans[i].second)) + L"]";
      FOut.Line(j + L"]}");
      return;
    }
    std::wstring where = m.Offset >= 0 ? L"@" + vtstr::IntToStr(m.Offset) + (m.HostBytes ? L"(host)" : L"")
                                       : vtstr::IntToStr(m.Line);
    std::wstring text;
    size_t at = 0;
    for (const auto& s : m.Spans) {
      if (s.first < at || s.first > m.Text.size()) continue;
      text += VisibleText(m.Text.substr(at, s.first - at));
      text += Coloured(kMatch, VisibleText(m.Text.substr(s.first, s.second)));
      at = s.first + s.second;
    }
    if (at < m.Text.size()) text += VisibleText(m.Text.substr(at));
    FOut.Line(Coloured(kName, VisibleText(name)) + Sep() + Coloured(kNumber, where) + Sep() + text);
  }

  void Done(const std::wstring& path, const std::wstring& member, int64_t n) {
    if (!FCounts) return;
    if (FJson) {
      FOut.Line(L"{\"path\":" + Quote(path) + L",\"member\":" + Quote(member) + L",\"count\":" + vtstr::IntToStr(n) + L"}");
    } else {
      FOut.Line(Coloured(kName, VisibleText(Name(path, member))) + Sep() + vtstr::IntToStr(n));
    }
  }

  static std::wstring Quote(const std::wstring& s) { return vtstr::AsciiToWide(JsonQuote(s)); }

  const TUnfurlCommand& FCmd;
  TOutput& FOut;
  TVTSearchOptions FOptions;
  std::unique_ptr<TVTMemberSearch> FSearch;
  bool FNamesOnly = false, FCounts = false, FJson = false, FColour = false;
  bool FMatched = false;
};

}  // namespace

int CmdGrep(const TUnfurlCommand& c, TOutput& out) {
  // FILE arguments, and a last argument that names no file: the PATH inside each of them.
  std::vector<std::wstring> inputs(c.Args.begin() + 1, c.Args.end());
  std::wstring path;
  if (inputs.size() > 1 && !vtplatform::FileExists(inputs.back())) {
    path = inputs.back();
    inputs.pop_back();
  }
  TGrep grep(c, out);  // a pattern that cannot be used ends here, before any file is read
  bool failed = false;
  for (const std::wstring& arg : inputs) {
    try {
      const TInput in = SplitInput(arg, path);
      if (!grep.Input(in.File, in.Path)) failed = true;
    } catch (const EVTLayerError& e) {
      failed = true;
      grep.Error(e.Path(), vtplatform::FromUtf8(e.Message()));
    } catch (const std::exception& e) {
      failed = true;
      grep.Error(arg, vtplatform::FromUtf8(e.what()));
    }
  }
  // As grep: 2 after an error, else 0 when something matched and 1 when nothing did.
  if (failed) return 2;
  return grep.Matched() ? 0 : 1;
}
