// The extraction's manifest: made from a loaded parser, written as JSON, read back strictly.
#include "xmit/VTManifest.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>

#include "common/VTFormatError.h"
#include "common/VTJson.h"
#include "common/VTStrUtils.h"
#include "platform/VTPlatform.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMIParser.h"

namespace {

// Written as the "manifest" key. Read accepts only this exact number.
constexpr int64_t kFormatVersion = 1;

std::wstring Stamp(const vtplatform::TVTLocalTime& t) {
  // Fixed widths give the 19-character form yyyy-mm-ddThh:mm:ss that IsStamp checks when the
  // manifest is read back.
  return vtstr::ZeroPad(t.Year, 4) + L"-" + vtstr::ZeroPad(t.Month, 2) + L"-" + vtstr::ZeroPad(t.Day, 2) +
         L"T" + vtstr::ZeroPad(t.Hour, 2) + L":" + vtstr::ZeroPad(t.Minute, 2) + L":" +
         vtstr::ZeroPad(t.Second, 2);
}

std::wstring Hex(const std::vector<uint8_t>& b) {
  static const wchar_t* digits = L"0123456789ABCDEF";
  std::wstring s;
  for (uint8_t c : b) {
    // Each byte becomes two upper-case digits, high half first, so {0x0A, 0xFF} gives "0AFF" and
    // an empty vector gives "". The reader also accepts lower-case digits.
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

TVTManifestStats StatsOf(const TISPFStats& s) {
  TVTManifestStats m;
  m.Version = s.VV;
  m.Modification = s.MM;
  int y = 0, mo = 0, d = 0;
  // Created and Changed stay empty when the packed date or change time can't be converted. The
  // reader accepts empty strings for both and skips the date checks.
  if (PackedDateToYMD(s.Created, y, mo, d))
    m.Created = vtstr::ZeroPad(y, 4) + L"-" + vtstr::ZeroPad(mo, 2) + L"-" + vtstr::ZeroPad(d, 2);
  vtplatform::TVTLocalTime t;
  if (StatsChangedTime(s, t)) m.Changed = Stamp(t);
  m.Lines = s.Lines;
  m.InitialLines = s.InitLines;
  m.ModifiedLines = s.ModLines;
  m.User = s.ModBy;
  return m;
}

// ---- Reading back ----

bool Digits(const std::wstring& s, size_t at, size_t n, int& v) {
  v = 0;
  // Reads n digits from position at into v. A position past the end or a non-digit gives false, so
  // "2a" fails at its second character.
  for (size_t i = at; i < at + n; ++i) {
    if (i >= s.size() || s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
  }
  return true;
}

bool RealDay(int y, int m, int d) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  // A year is a leap year when it divides by 4 but not by 100, or when it divides by 400. So 29
  // February exists only then. The year itself is not range-checked.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// "yyyy-mm-dd" naming a real day.
bool IsDate(const std::wstring& s) {
  int y = 0, m = 0, d = 0;
  // The size check comes first, so positions 4 and 7 exist before they are read.
  return s.size() == 10 && Digits(s, 0, 4, y) && s[4] == L'-' && Digits(s, 5, 2, m) && s[7] == L'-' &&
         Digits(s, 8, 2, d) && RealDay(y, m, d);
}

// "yyyy-mm-ddThh:mm:ss" naming a real time.
bool IsStamp(const std::wstring& s) {
  int h = 0, mi = 0, sec = 0;
  // Hours run 0 to 23 and minutes and seconds 0 to 59, so a seconds field of 60 is refused.
  return s.size() == 19 && IsDate(s.substr(0, 10)) && s[10] == L'T' && Digits(s, 11, 2, h) &&
         s[13] == L':' && Digits(s, 14, 2, mi) && s[16] == L':' && Digits(s, 17, 2, sec) && h < 24 &&
         mi < 60 && sec < 60;
}

// A file name in the manifest's folder: no folder part, nothing that leaves the folder.
bool IsPlainFileName(const std::wstring& s) {
  // An empty name passes, because "file" is optional and may be empty.
  if (s.size() > 255 || s == L"." || s == L"..") return false;
  for (wchar_t c : s)
    if (c == L'/' || c == L'\\' || c == L':' || static_cast<uint32_t>(c) < 0x20) return false;
  return true;
}

// Made fresh for each parse. FWhere names the part being read, so every error message says where
// the problem was found.
class TManifestReader {
 public:
  TVTManifest Read(const std::string& json) {
    const TVTJsonValue doc = ParseJson(json);
    FWhere = "the manifest";
    // Keys runs before the version check. A manifest with an unknown key is therefore refused for
    // that key, even when its version also differs.
    Keys(doc, {L"manifest", L"dsname", L"dsorg", L"recfm", L"lrecl", L"blksize", L"unload", L"origin",
               L"file", L"members"});
    const int64_t version = Int(doc, L"manifest", true, 0, std::numeric_limits<int64_t>::max());
    if (version != kFormatVersion)
      Fail("version " + std::to_string(version) + " is not known (this program reads version " +
               std::to_string(kFormatVersion) + ")", *doc.Find(L"manifest"));
    TVTManifest m;
    m.DSName = Str(doc, L"dsname", false, 44);
    m.DSORG = Str(doc, L"dsorg", true, 2);
    if (m.DSORG != L"PO" && m.DSORG != L"PS") Fail("\"dsorg\" is neither \"PO\" nor \"PS\"", *doc.Find(L"dsorg"));
    m.RECFM = Str(doc, L"recfm", true, 16);
    if (m.RECFM.empty()) Fail("\"recfm\" is empty", *doc.Find(L"recfm"));
    m.LRECL = static_cast<uint32_t>(Int(doc, L"lrecl", true, 0, UINT32_MAX));
    m.BLKSIZE = static_cast<uint32_t>(Int(doc, L"blksize", true, 0, UINT32_MAX));
    m.Unload = Str(doc, L"unload", true, 4);
    if (m.Unload != L"PDS" && m.Unload != L"PDSE" && m.Unload != L"SEQ")
      Fail("\"unload\" is none of \"PDS\", \"PDSE\", \"SEQ\"", *doc.Find(L"unload"));
    // "SEQ" must pair with "PS", and "PDS" or "PDSE" with "PO". For example, "PO" with "SEQ" fails
    // here.
    if ((m.Unload == L"SEQ") != (m.DSORG == L"PS"))
      Fail("\"unload\" does not fit \"dsorg\"", *doc.Find(L"unload"));
    m.File = FileName(doc, L"file");
    // "origin" is optional on reading, although ManifestJson always writes it.
    if (const TVTJsonValue* o = doc.Find(L"origin")) {
      FWhere = "\"origin\"";
      Keys(*o, {L"from_node", L"from_user", L"to_node", L"to_user", L"time"});
      m.FromNode = Str(*o, L"from_node", false, 8);
      m.FromUser = Str(*o, L"from_user", false, 8);
      m.ToNode = Str(*o, L"to_node", false, 8);
      m.ToUser = Str(*o, L"to_user", false, 8);
      m.Time = Str(*o, L"time", false, 19);
      // An empty time is allowed, matching a writer that had no transmission time.
      if (!m.Time.empty() && !IsStamp(m.Time))
        Fail("\"time\" is not a time yyyy-mm-ddThh:mm:ss", *o->Find(L"time"));
    }
    FWhere = "the manifest";
    const TVTJsonValue* list = doc.Find(L"members");
    if (!list) Fail("\"members\" is missing", doc);
    if (list->Kind != TVTJsonValue::TKind::jkArray) Fail("\"members\" is not an array", *list);
    // Only member names go into this set. Aliases are not compared against them or against each
    // other.
    std::set<std::wstring> names;
    for (size_t i = 0; i < list->Items.size(); ++i) {
      // Member appends the name to this, so errors read like "member 3 (NAME): …".
      FWhere = "member " + std::to_string(i + 1);
      m.Members.push_back(Member(list->Items[i]));
      if (!names.insert(m.Members.back().Name).second)
        Fail("the name is given twice", *list->Items[i].Find(L"name"));
    }
    return m;
  }

 private:
  [[noreturn]] void Fail(const std::string& what, const TVTJsonValue& at) const {
    // The offset comes from the parsed value, so the message points at the byte where the
    // offending value starts.
    throw EVTFormatError("Manifest: " + FWhere + ": " + what + " at byte " + std::to_string(at.Offset));
  }

  void Keys(const TVTJsonValue& o, std::initializer_list<const wchar_t*> known) const {
    // The object check also ensures that the Find calls which follow run on an object.
    if (o.Kind != TVTJsonValue::TKind::jkObject) Fail("an object expected", o);
    for (const auto& kv : o.Members) {
      bool ok = false;
      for (const wchar_t* k : known) ok = ok || kv.first == k;
      if (!ok) Fail("unknown key \"" + vtplatform::ToUtf8(kv.first) + "\"", kv.second);
    }
  }

  // An absent optional key gives "". Length is counted in wchar_t units, and any character below
  // 0x20 is refused.
  std::wstring Str(const TVTJsonValue& o, const wchar_t* key, bool required, size_t maxLen) const {
    const TVTJsonValue* v = o.Find(key);
    const std::string k = "\"" + vtplatform::ToUtf8(key) + "\"";
    if (!v) {
      if (required) Fail(k + " is missing", o);
      return std::wstring();
    }
    if (v->Kind != TVTJsonValue::TKind::jkString) Fail(k + " is not a string", *v);
    if (v->String.size() > maxLen) Fail(k + " is longer than " + std::to_string(maxLen) + " characters", *v);
    for (wchar_t c : v->String)
      if (static_cast<uint32_t>(c) < 0x20) Fail(k + " holds a control character", *v);
    return v->String;
  }

  // An absent optional key gives 0. The range check runs before callers narrow the value to
  // uint32_t, so the cast keeps the exact number.
  int64_t Int(const TVTJsonValue& o, const wchar_t* key, bool required, int64_t lo, int64_t hi) const {
    const TVTJsonValue* v = o.Find(key);
    const std::string k = "\"" + vtplatform::ToUtf8(key) + "\"";
    if (!v) {
      if (required) Fail(k + " is missing", o);
      return 0;
    }
    if (v->Kind != TVTJsonValue::TKind::jkInteger) Fail(k + " is not an integer", *v);
    if (v->Integer < lo || v->Integer > hi)
      Fail(k + " is outside " + std::to_string(lo) + " to " + std::to_string(hi), *v);
    return v->Integer;
  }

  std::wstring FileName(const TVTJsonValue& o, const wchar_t* key) const {
    const std::wstring f = Str(o, key, false, 255);
    if (!IsPlainFileName(f)) Fail("\"file\" is not a plain file name", *o.Find(key));
    return f;
  }

  std::wstring MemberName(const TVTJsonValue& o, const wchar_t* key) const {
    const TVTJsonValue* v = o.Find(key);
    // Checking the kind first gives the member-specific message. Str then enforces presence and at
    // most 8 characters.
    if (v && v->Kind != TVTJsonValue::TKind::jkString) Fail("a member name is not a string", *v);
    const std::wstring n = Str(o, key, true, 8);
    if (n.empty()) Fail("a member name is empty", *v);
    return n;
  }

  TVTManifestMember Member(const TVTJsonValue& o) {
    Keys(o, {L"name", L"file", L"aliases", L"ispf", L"load_user_data"});
    TVTManifestMember m;
    m.Name = MemberName(o, L"name");
    FWhere += " (" + vtplatform::ToUtf8(m.Name) + ")";
    m.File = FileName(o, L"file");
    if (const TVTJsonValue* a = o.Find(L"aliases")) {
      if (a->Kind != TVTJsonValue::TKind::jkArray) Fail("\"aliases\" is not an array", *a);
      for (const TVTJsonValue& n : a->Items) {
        if (n.Kind != TVTJsonValue::TKind::jkString || n.String.empty() || n.String.size() > 8)
          Fail("an alias is not a name of 1 to 8 characters", n);
        m.Aliases.push_back(n.String);
      }
    }
    // Stats is read before load_user_data, so the check that refuses both can see it.
    if (const TVTJsonValue* s = o.Find(L"ispf")) m.Stats = Stats(*s);
    if (const TVTJsonValue* u = o.Find(L"load_user_data")) {
      // At most 124 hex digits, which is 62 bytes once paired.
      m.LoadUserData = Str(o, L"load_user_data", false, 124);
      if (m.LoadUserData.size() % 2 != 0) Fail("\"load_user_data\" has an odd number of hex digits", *u);
      for (wchar_t c : m.LoadUserData)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f')))
          Fail("\"load_user_data\" holds a character that is no hex digit", *u);
      if (m.Stats) Fail("a member has both \"ispf\" and \"load_user_data\"", *u);
    }
    return m;
  }

  TVTManifestStats Stats(const TVTJsonValue& o) const {
    Keys(o, {L"version", L"created", L"changed", L"lines", L"initial", L"modified", L"user"});
    TVTManifestStats s;
    const std::wstring vm = Str(o, L"version", true, 7);
    const size_t dot = vm.find(L'.');
    int vv = 0, mm = 0;
    // Accepts one to three digits on each side of a single dot, each side at most 255. "01.05"
    // gives 1 and 5, "1.5" passes, and ".5", "1234.5" and "256.0" fail.
    if (dot == std::wstring::npos || dot == 0 || dot > 3 || vm.size() - dot - 1 < 1 || vm.size() - dot - 1 > 3 ||
        !Digits(vm, 0, dot, vv) || !Digits(vm, dot + 1, vm.size() - dot - 1, mm) || vv > 255 || mm > 255)
      Fail("\"version\" is not VV.MM", *o.Find(L"version"));
    s.Version = vv;
    s.Modification = mm;
    // Required keys, but their strings may be empty, and then no date check is made.
    s.Created = Str(o, L"created", true, 10);
    if (!s.Created.empty() && !IsDate(s.Created)) Fail("\"created\" is not a day yyyy-mm-dd", *o.Find(L"created"));
    s.Changed = Str(o, L"changed", true, 19);
    if (!s.Changed.empty() && !IsStamp(s.Changed))
      Fail("\"changed\" is not a time yyyy-mm-ddThh:mm:ss", *o.Find(L"changed"));
    s.Lines = static_cast<uint32_t>(Int(o, L"lines", true, 0, UINT32_MAX));
    s.InitialLines = static_cast<uint32_t>(Int(o, L"initial", true, 0, UINT32_MAX));
    s.ModifiedLines = static_cast<uint32_t>(Int(o, L"modified", true, 0, UINT32_MAX));
    s.User = Str(o, L"user", true, 8);
    return s;
  }

  std::string FWhere;
};

}  // namespace

// Fields are written in a fixed order. "origin" is always written, while "file", "aliases", "ispf"
// and "load_user_data" appear only when they hold something. The version is written as two-digit
// halves, so 1 and 5 become "01.05".
std::string ManifestJson(const TVTManifest& m) {
  TJsonWriter w;
  w.BeginObject();
  w.Field(L"manifest", kFormatVersion);
  w.Field(L"dsname", m.DSName);
  w.Field(L"dsorg", m.DSORG);
  w.Field(L"recfm", m.RECFM);
  w.Field(L"lrecl", static_cast<int64_t>(m.LRECL));
  w.Field(L"blksize", static_cast<int64_t>(m.BLKSIZE));
  w.Field(L"unload", m.Unload);
  w.Key(L"origin");
  w.BeginObject();
  w.Field(L"from_node", m.FromNode);
  w.Field(L"from_user", m.FromUser);
  w.Field(L"to_node", m.ToNode);
  w.Field(L"to_user", m.ToUser);
  w.Field(L"time", m.Time);
  w.EndObject();
  if (!m.File.empty()) w.Field(L"file", m.File);
  w.Key(L"members");
  w.BeginArray();
  for (const TVTManifestMember& e : m.Members) {
    w.BeginObject();
    w.Field(L"name", e.Name);
    w.Field(L"file", e.File);
    if (!e.Aliases.empty()) {
      w.Key(L"aliases");
      w.BeginArray();
      for (const std::wstring& a : e.Aliases) w.String(a);
      w.EndArray();
    }
    if (e.Stats) {
      const TVTManifestStats& s = *e.Stats;
      w.Key(L"ispf");
      w.BeginObject();
      w.Field(L"version", vtstr::ZeroPad(s.Version, 2) + L"." + vtstr::ZeroPad(s.Modification, 2));
      w.Field(L"created", s.Created);
      w.Field(L"changed", s.Changed);
      w.Field(L"lines", static_cast<int64_t>(s.Lines));
      w.Field(L"initial", static_cast<int64_t>(s.InitialLines));
      w.Field(L"modified", static_cast<int64_t>(s.ModifiedLines));
      w.Field(L"user", s.User);
      w.EndObject();
    }
    if (!e.LoadUserData.empty()) w.Field(L"load_user_data", e.LoadUserData);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text() + "\n";
}

TVTManifest ParseManifest(const std::string& json) { return TManifestReader().Read(json); }

// For a partitioned data set, files is indexed by directory entry number, and an entry beyond its
// end gets no file name. A sequential data set takes files[0].
TVTManifest ManifestOf(TVTXMIParser& p, const std::vector<std::wstring>& files) {
  TVTManifest m;
  m.DSName = p.DSName();
  const TVTUnloadType type = p.UnloadType();
  // Every type other than utSeq is written as "PO", and every type other than PDS or PDSE as
  // "SEQ".
  m.DSORG = type == TVTUnloadType::utSeq ? L"PS" : L"PO";
  m.Unload = type == TVTUnloadType::utPDSE ? L"PDSE" : type == TVTUnloadType::utPDS ? L"PDS" : L"SEQ";
  if (const TINMR02Record* r02 = p.DataSetINMR02()) {
    m.RECFM = p.RecordFormat();
    m.LRECL = static_cast<uint32_t>(p.LRECL());
    m.BLKSIZE = r02->FBLKSIZE;
  }
  const TINMR01Record& r01 = p.INMR01();
  m.FromNode = r01.FFNODE;
  m.FromUser = r01.FFUSER;
  m.ToNode = r01.FTNODE;
  m.ToUser = r01.FTUSER;
  vtplatform::TVTLocalTime t;
  if (TransmissionTime(r01, t)) m.Time = Stamp(t);
  if (type == TVTUnloadType::utSeq) {
    if (!files.empty()) m.File = files[0];
    return m;
  }
  // Other unload types end with the data set fields and no members.
  if (type != TVTUnloadType::utPDS && type != TVTUnloadType::utPDSE) return m;
  const int32_t count = p.MemberCount();
  // Members first, then each alias under the member it points at.
  std::map<const TDirEntry*, size_t> index;
  std::vector<std::pair<const TDirEntry*, size_t>> aliases;  // with its entry's number
  for (int32_t i = 0; i < count; ++i) {
    const TDirEntry& e = p.MemberEntry(i);
    if (e.Alias) {
      aliases.emplace_back(&e, static_cast<size_t>(i));
      continue;
    }
    TVTManifestMember mm;
    mm.Name = e.Member;
    if (static_cast<size_t>(i) < files.size()) mm.File = files[static_cast<size_t>(i)];
    if (e.ISPFStats) mm.Stats = StatsOf(*e.ISPFStats);
    if (e.LoadStats) mm.LoadUserData = Hex(e.LoadStats->UserData);
    index[&e] = m.Members.size();
    m.Members.push_back(std::move(mm));
  }
  std::vector<TVTManifestMember> lone;
  for (const auto& [a, i] : aliases) {
    // The lookup uses the alias entry's own name. The alias is attached only when the entry found
    // is one of the members recorded in index.
    const TDirEntry* target = p.FindMember(a->Member);
    auto it = target ? index.find(target) : index.end();
    if (it != index.end()) {
      m.Members[it->second].Aliases.push_back(a->Member);
      continue;
    }
    // An alias that leads to no member: its entry is all there is, listed as a member.
    TVTManifestMember mm;
    mm.Name = a->Member;
    if (i < files.size()) mm.File = files[i];
    if (a->ISPFStats) mm.Stats = StatsOf(*a->ISPFStats);
    if (a->LoadStats) mm.LoadUserData = Hex(a->LoadStats->UserData);
    lone.push_back(std::move(mm));
  }
  if (!lone.empty()) {
    // Back into name order.
    for (TVTManifestMember& l : lone) m.Members.push_back(std::move(l));
    // The sort runs only when lone aliases were added. It is stable, so entries with equal names
    // keep their order, and names compare by wchar_t code units.
    std::stable_sort(m.Members.begin(), m.Members.end(),
                     [](const TVTManifestMember& a, const TVTManifestMember& b) { return a.Name < b.Name; });
  }
  return m;
}
