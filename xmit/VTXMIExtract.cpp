// ExtractAllMembers: the one extraction that every front end runs.
#include "xmit/VTXMIExtract.h"

#include <unordered_set>
#include <vector>

#include "common/VTStrUtils.h"
#include "common/VTTextWriter.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "xmit/VTManifest.h"
#include "xmit/VTXMISalvage.h"

namespace {

bool IsReservedDeviceName(const std::wstring& name) {
  // The part before the first "." decides: "CON" and "con.txt" are both the console.
  std::wstring base = vtstr::UpperAscii(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* n : kNames)
    if (base == n) return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
      base[3] >= L'1' && base[3] <= L'9')
    return true;
  return false;
}

std::wstring WithDelimiter(const std::wstring& folder) {
  const wchar_t d = vtplatform::PathDelimiter();
  if (folder.empty()) return std::wstring(L".") + d;
  if (folder.back() == d || folder.back() == L'/') return folder;
  return folder + d;
}

// The data set's name as a file or folder name; the XMIT file's own name when it has none.
std::wstring DataSetFileName(TVTXMIParser& p) {
  std::wstring n = p.DSName();
  if (n.empty()) n = vtstr::StripExtension(vtplatform::ExtractFileName(p.XMIFile()));
  return SafeFileName(n);
}

// The folder the caller names, made when missing. It may itself be a link: that is the
// caller's choice.
void MakeFolder(const std::wstring& f) { vtplatform::CreateFolders(f); }

// The data set's subfolder, which extraction names itself: a link there (planted, or left
// from elsewhere) would send every member outside the folder the caller chose, so it is
// refused, before the folder is made and again after.
}  // namespace

void MakeDataSetFolder(const std::wstring& f) {
  std::wstring name = f;
  while (name.size() > 1 && (name.back() == vtplatform::PathDelimiter() || name.back() == L'/'))
    name.pop_back();
  auto refuseLink = [&] {
    if (vtplatform::IsLink(name))
      throw vtplatform::EVTPlatformError("Cannot extract into folder " + vtplatform::ToUtf8(name) +
                                         ": it is a link; remove it or extract elsewhere");
  };
  refuseLink();
  vtplatform::CreateFolders(name);
  refuseLink();
}

namespace {

// Unique file names within one extraction, compared without regard to letter case (as the
// file systems of Windows and macOS do).
class TNameSet {
 public:
  std::wstring Claim(const std::wstring& base, const std::wstring& ext) {
    std::wstring name = base + ext;
    for (int k = 2; !FUsed.insert(vtstr::UpperAscii(name)).second; ++k)
      name = base + L"~" + vtstr::IntToStr(k) + ext;
    return name;
  }

 private:
  std::unordered_set<std::wstring> FUsed;
};

const wchar_t* Extension(TVTXMIMemberContentType t) {
  switch (t) {
    case TVTXMIMemberContentType::ctBinary: return L".bin";
    case TVTXMIMemberContentType::ctASCIIText:
    case TVTXMIMemberContentType::ctEBCDICText: return L".txt";
    case TVTXMIMemberContentType::ctAWS: return L".aws";
    case TVTXMIMemberContentType::ctEXE: return L".exe";
    case TVTXMIMemberContentType::ctXMI: return L".xmi";
    case TVTXMIMemberContentType::ctZIP: return L".zip";
    case TVTXMIMemberContentType::ctPDF: return L".pdf";
    case TVTXMIMemberContentType::ctLoadMember: return L".load";
    default: return L".dat";
  }
}

// A text file written line by line, each line's bytes as given (ANSI code page or UTF-8)
// followed by the line end the options ask for; trailing blanks, and with SetUnnumber the
// last 8 bytes (the sequence number), dropped.
class TTextFile {
 public:
  TTextFile(const std::wstring& file, const TVTExtractOptions& o)
      : FOut(file, vtplatform::TVTFileStream::TMode::Create),
        FEol(o.LineEnd == TVTLineEnd::leLF ? "\n" : "\r\n"),
        FEolLen(o.LineEnd == TVTLineEnd::leLF ? 1 : 2),
        FStrip(o.StripBlanks) {}
  void SetUnnumber(bool on) { FCut = on ? 8 : 0; }
  void Line(const uint8_t* b, size_t n) {
    n = n > FCut ? n - FCut : 0;
    if (FStrip)
      while (n > 0 && b[n - 1] == ' ') --n;
    FOut.Write(b, n);
    FOut.Write(FEol, FEolLen);
  }
  // A line of text, in the ANSI code page.
  void Line(const std::wstring& line) {
    AnsiLine(line, FLine);
    Line(reinterpret_cast<const uint8_t*>(FLine.data()), FLine.size());
  }
  void Close() { FOut.Close(); }

 private:
  vtplatform::TVTFileStream FOut;
  const char* FEol;
  size_t FEolLen;
  bool FStrip;
  size_t FCut = 0;
  std::string FLine;
};

// True when every record of member m (at least one) is 80 bytes whose last 8 are digits, as
// the member's text shows them: a first walk over its records, so that a member of any size
// takes no more memory than one record.
bool AllRecordsNumbered(TVTXMIParser& p, const std::wstring& m) {
  bool all = true, any = false;
  p.WriteMemberLines(m, [&](const uint8_t* b, size_t n) {
    any = true;
    if (!all) return;
    if (n != 80) {
      all = false;
      return;
    }
    for (size_t i = 72; i < 80; ++i)
      if (b[i] < '0' || b[i] > '9') {
        all = false;
        return;
      }
  });
  return all && any;
}

// A member's lines as a text file: in the ANSI code page, or in UTF-8 (no byte-order mark)
// keeping every character the table gives; each line ended as the options say.
void WriteTextMember(TVTXMIParser& p, const std::wstring& m, const std::wstring& file,
                     const TVTExtractOptions& o, bool unnumber) {
  TTextFile out(file, o);
  out.SetUnnumber(unnumber);
  if (o.Utf8) {
    struct TUnicodeText {
      explicit TUnicodeText(TVTXMIParser& parser) : P(parser), Was(parser.UnicodeText()) { P.SetUnicodeText(true); }
      ~TUnicodeText() { P.SetUnicodeText(Was); }
      TVTXMIParser& P;
      bool Was;
    } unicode(p);
    std::string bytes;
    p.GetMemberData(m, [&](const std::wstring& l) {
      bytes = vtplatform::ToUtf8(l);
      out.Line(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }, false);
  } else if (!p.AnsiBytesRoundTrip()) {
    p.GetMemberData(m, [&](const std::wstring& l) { out.Line(l); }, false);
  } else {
    // Each line's bytes are what the ANSI text of the line saves as: write them directly.
    p.WriteMemberLines(m, [&](const uint8_t* b, size_t n) { out.Line(b, n); });
  }
  out.Close();
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Two packed decimal digits; -1 when a nibble is no digit.
int PackedPair(uint32_t b) {
  const int hi = static_cast<int>((b >> 4) & 15), lo = static_cast<int>(b & 15);
  return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
}

// Gives file the time of directory entry e's statistics, else the transmission's.
void StampFile(TVTXMIParser& p, const std::wstring& file, const TDirEntry* e) {
  vtplatform::TVTLocalTime t;
  if ((e && e->ISPFStats && StatsChangedTime(*e->ISPFStats, t)) || TransmissionTime(p.INMR01(), t))
    vtplatform::SetFileTimeLocal(file, t);
}

void WriteManifest(TVTXMIParser& p, const std::wstring& folder, const std::vector<std::wstring>& files) {
  const std::string json = ManifestJson(ManifestOf(p, files));
  vtplatform::TVTFileStream out(folder + kManifestFileName, vtplatform::TVTFileStream::TMode::Create);
  out.Write(json.data(), json.size());
  out.Close();
}

}  // namespace

std::wstring SafeFileName(const std::wstring& name) {
  std::wstring s = name;
  for (wchar_t& c : s) {
    const uint32_t u = static_cast<uint32_t>(c);
    if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF ||
        std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos)
      c = L'_';
  }
  // Windows drops trailing dots and blanks, and "." and ".." are no names at all.
  for (size_t i = s.size(); i > 0 && (s[i - 1] == L'.' || s[i - 1] == L' '); --i) s[i - 1] = L'_';
  if (s.empty()) return L"_";
  if (IsReservedDeviceName(s)) s = L"_" + s;
  return s;
}

bool StatsChangedTime(const TISPFStats& s, vtplatform::TVTLocalTime& t) {
  int y = 0, mo = 0, d = 0;
  if (!PackedDateToYMD(s.Modified, y, mo, d)) return false;
  const int hh = PackedPair(s.ModTime >> 8), mi = PackedPair(s.ModTime & 0xFF);
  if (hh < 0 || hh > 23 || mi < 0 || mi > 59) return false;
  const int ss = PackedPair(s.ModSecs);
  t = vtplatform::TVTLocalTime{y, mo, d, hh, mi, ss >= 0 && ss <= 59 ? ss : 0};
  return true;
}

bool TransmissionTime(const TINMR01Record& r, vtplatform::TVTLocalTime& t) {
  const std::wstring& s = r.FFTIME;
  size_t digits = 0;
  while (digits < s.size() && digits < 14 && s[digits] >= L'0' && s[digits] <= L'9') ++digits;
  if (digits < 12) return false;
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - L'0');
    return v;
  };
  vtplatform::TVTLocalTime v{num(0, 4), num(4, 2), num(6, 2), num(8, 2), num(10, 2),
                             digits >= 14 ? num(12, 2) : 0};
  if (v.Year < 1900 || v.Month < 1 || v.Month > 12 || v.Day < 1 ||
      v.Day > DaysInMonth(v.Year, v.Month) || v.Hour > 23 || v.Minute > 59 || v.Second > 59)
    return false;
  t = v;
  return true;
}

std::wstring ExtractAllMembers(TVTXMIParser& parser, const std::wstring& folder,
                               const TVTExtractOptions& options) {
  std::wstring f = WithDelimiter(folder);
  const TVTUnloadType type = parser.UnloadType();
  if (type == TVTUnloadType::utSeq) {
    if (options.Progress) {
      TVTExtractStep step;
      step.Count = 1;
      step.Member = parser.DSName();
      step.DataSet = true;
      options.Progress(step);
    }
    MakeFolder(f);
    const std::wstring name = DataSetFileName(parser) + (options.Raw ? L".bin" : L".txt");
    const std::wstring file = f + name;
    if (options.Raw) {
      // The data set's host bytes, record after record.
      vtplatform::TVTFileStream out(file, vtplatform::TVTFileStream::TMode::Create);
      parser.WriteRawRecords([&](const uint8_t* p, size_t n) { out.Write(p, n); });
      out.Close();
    } else if (options.LineEnd == TVTLineEnd::leCRLF && !options.StripBlanks) {
      // The record dump is several times the data's size: written as it is made.
      TVTTextWriter out(file);
      parser.GetRecordData(out);
      out.Close();
    } else {
      TTextFile out(file, options);
      parser.GetRecordData([&](const std::wstring& l) { out.Line(l); });
      out.Close();
    }
    if (options.FileTimes) StampFile(parser, file, nullptr);
    if (options.Manifest) WriteManifest(parser, f, {name});
    return L"Extracted " + file;
  }
  if (type != TVTUnloadType::utPDS && type != TVTUnloadType::utPDSE) return L"Unknown Extract Type";

  if (options.Subfolder) {
    MakeFolder(f);
    f = WithDelimiter(f + DataSetFileName(parser));
    MakeDataSetFolder(f);
  } else {
    MakeFolder(f);
  }
  TNameSet names;
  // No member's file may take the manifest's name (none can: member names are shorter).
  names.Claim(L"unfurl-manifest", L".json");
  const std::wstring recfm = parser.DataSetINMR02() ? parser.RecordFormat() : std::wstring();
  // Sequence numbers are looked for in fixed-length 80-byte records only.
  const bool numberedFormat = options.Unnumber && !recfm.empty() && recfm[0] == L'F' && parser.LRECL() == 80;
  std::vector<std::wstring> files;
  int64_t noData = 0;
  TVTExtractStep step;
  const int32_t count = parser.MemberCount();
  step.Count = count;
  if (options.Manifest) files.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::wstring m = parser.MemberName(i);
    if (options.Progress) {
      step.Index = i;
      step.Member = m;
      options.Progress(step);
    }
    if (!parser.MemberHasData(m)) {
      ++noData;
      continue;
    }
    if (options.Skip && options.Skip(m)) continue;
    const std::wstring base = SafeFileName(m);
    // A member that damage cut (a salvage load) says so in its file name.
    const TDirEntry* entry = parser.FindMember(m);
    const std::wstring cut = entry != nullptr && entry->Partial ? kPartialSuffix : L"";
    std::wstring name;
    if (options.Raw) {
      name = names.Claim(base, L".bin" + cut);
      parser.SaveRawMemberData(m, f + name);
    } else {
      const TVTXMIMemberContentType t = parser.GetContentType(m);
      name = names.Claim(base, Extension(t) + cut);
      if (t == TVTXMIMemberContentType::ctASCIIText || t == TVTXMIMemberContentType::ctEBCDICText) {
        parser.SetConvertData(t == TVTXMIMemberContentType::ctEBCDICText);
        WriteTextMember(parser, m, f + name, options, numberedFormat && AllRecordsNumbered(parser, m));
      } else {
        parser.SaveRawMemberData(m, f + name);
      }
    }
    if (options.FileTimes) StampFile(parser, f + name, &parser.MemberEntry(i));
    if (options.Manifest) files[static_cast<size_t>(i)] = name;
    ++step.Written;
  }
  if (options.Manifest) WriteManifest(parser, f, files);
  std::wstring msg = L"Extracted " + vtstr::FormatThousands(count) + L" member(s) to " + f;
  if (noData > 0) msg += L"\n" + vtstr::FormatThousands(noData) + L" member(s) had no data";
  return msg;
}
