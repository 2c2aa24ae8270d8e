// unfurl create: a folder or a file made into an XMIT file.
#include <cstdint>
#include <string>

#include "cli/Commands.h"
#include "common/VTStrUtils.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "translate/VTCodePages.h"
#include "translate/VTTranslate.h"
#include "xmit/VTManifest.h"
#include "xmit/VTXMITCreate.h"

namespace {

// An absent option gives 0, which is passed on in the create options. Otherwise the value must be
// digits only, at most five of them and not zero; because of those checks, stoul cannot overflow.
uint32_t NumberOption(const TUnfurlCommand& c, const wchar_t* name) {
  const std::wstring v = c.Value(name);
  if (v.empty()) return 0;
  if (!vtstr::IsNumeric(v) || v.size() > 5 || std::stoul(v) == 0)
    throw EUnfurlError(std::wstring(name) + L" takes a number from 1 to 32760, not '" + v + L"'");
  return static_cast<uint32_t>(std::stoul(v));
}

// 1234567 as "1,234,567".
std::wstring Grouped(uint64_t n) {
  std::wstring s = std::to_wstring(n);
  // Inserts a comma three places from the right until three or fewer digits are left. For 1234567
  // (7 digits), a comma goes in at index 4 and then at index 1; 999 gets none.
  for (size_t i = s.size(); i > 3; i -= 3) s.insert(i - 3, 1, L',');
  return s;
}

// The manifest an extraction left in the folder, when there is one.
bool ReadManifest(const std::wstring& folder, TVTManifest& m) {
  const std::wstring path = vtplatform::JoinPath(folder, L"unfurl-manifest.json");
  // An input that is a file rather than a folder, or a folder with no manifest, simply has no
  // manifest.
  if (!vtplatform::DirectoryExists(folder) || !vtplatform::FileExists(path)) return false;
  vtplatform::TVTFileStream in(path, vtplatform::TVTFileStream::TMode::Read);
  const int64_t size = in.Size();
  // The size cap is checked before the whole file is allocated as one string.
  if (size > (int64_t(64) << 20)) throw EUnfurlError(path + L": larger than a manifest can be");
  std::string json(static_cast<size_t>(size), '\0');
  // Read can return fewer bytes than requested, so the string is cut to what was actually read.
  json.resize(in.Read(&json[0], json.size()));
  try {
    m = ParseManifest(json);
  } catch (const std::exception& e) {
    throw EUnfurlError(path + L": " + vtplatform::FromUtf8(e.what()));
  }
  return true;
}

}  // namespace

int CmdCreate(const TUnfurlCommand& c, TOutput& out) {
  TVTCreateOptions o;
  o.DSName = c.Value(L"--dsn");
  // Upper-casing lets "fb" pass; an empty value is allowed and left to CreateXmitFile.
  o.RECFM = vtstr::UpperAscii(c.Value(L"--recfm"));
  if (!o.RECFM.empty() && o.RECFM != L"FB" && o.RECFM != L"VB" && o.RECFM != L"U")
    throw EUnfurlError(L"--recfm takes FB, VB or U, not '" + c.Value(L"--recfm") + L"'");
  o.LRECL = NumberOption(c, L"--lrecl");
  o.BLKSIZE = NumberOption(c, L"--blksize");
  o.From = c.Value(L"--from");
  o.To = c.Value(L"--to");
  o.MessageFile = c.Value(L"--message");
  o.Binary = c.Has(L"--binary");
  o.Utf8 = c.Has(L"--utf8");
  o.Truncate = c.Has(L"--truncate");
  o.Substitute = c.Has(L"--substitute");

  TVTSBCSMap map;
  const std::wstring table = c.Value(L"--table");
  const std::wstring codepage = c.Value(L"--codepage");
  // --table takes precedence over --codepage when both are given.
  if (!table.empty()) {
    try {
      map.LoadFromXMLFile(table);
    } catch (const std::exception& e) {
      throw EUnfurlError(L"translation table " + table + L": " + vtplatform::FromUtf8(e.what()));
    }
  } else if (!codepage.empty()) {
    LoadShippedTable(map, static_cast<int32_t>(std::stol(codepage)));  // checked by the command line
  }

  TVTManifest manifest;
  // The manifest, when found in the source folder, is passed by pointer; otherwise null is passed.
  const bool haveManifest = ReadManifest(c.Args[0], manifest);
  const TVTCreateResult r = CreateXmitFile(c.Args[0], c.Args[1], o, map, haveManifest ? &manifest : nullptr);
  std::wstring line = L"Created " + c.Args[1] + L": " + r.DSName + L", " + r.DSORG + L" " + r.RECFM + L" " +
                      std::to_wstring(r.LRECL) + L" " + std::to_wstring(r.BLKSIZE) + L", ";
  // A PO result reports members and anything else reports records, with the singular for a count
  // of 1.
  if (r.DSORG == L"PO")
    line += Grouped(r.Members) + (r.Members == 1 ? L" member, " : L" members, ");
  else
    line += Grouped(r.Records) + (r.Records == 1 ? L" record, " : L" records, ");
  out.Line(line + Grouped(r.Bytes) + L" bytes");
  return 0;
}
