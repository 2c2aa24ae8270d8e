// The settings store and the viewer's defaults: file name, new stores, reading by kind mark,
// writing, stray lines, encodings and line ends, unreadable files and failed saves.
#include "viewer/VTAppSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/TempDir.h"
#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "viewer/VTViewerSettings.h"

namespace vp = vtplatform;
using TEncoding = TVTAppSettings::TEncoding;

namespace {

const std::string kDefaultsFile =
    "[Dorvex]\r\n"
    "BackColor=16777215\r\n"
    "FontColor=0\r\n"
    "ReopenLast=True\r\n"
    "ShowSplash=True\r\n"
    "FontName=Inconsolata\r\n"
    "FontSize=12\r\n";

std::string ReadBytes(const std::wstring& path) {
  vp::TVTFileStream f(path, vp::TVTFileStream::TMode::Read);
  std::string bytes(static_cast<size_t>(f.Size()), '\0');
  bytes.resize(f.Read(&bytes[0], bytes.size()));
  return bytes;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  vp::CreateFolders(vp::ExtractFileDir(path));
  vp::TVTFileStream f(path, vp::TVTFileStream::TMode::Create);
  f.Write(bytes.data(), bytes.size());
  f.Close();
}

// Text from UTF-16 code units, the same on every platform.
std::wstring Units(std::initializer_list<unsigned> units) {
  std::wstring s;
  for (unsigned u : units) s += static_cast<wchar_t>(u);
  return s;
}

// A scratch local application data folder and the viewer's store in it.
class AppSettings : public ::testing::Test {
 protected:
  std::unique_ptr<TVTAppSettings> NewStore() {
    auto s = std::make_unique<TVTAppSettings>(FTmp.Path());
    s->SetAppName(L"Dorvex");
    s->SetOnInitialization(ApplyViewerDefaults);
    return s;
  }
  // A store loaded from a file holding bytes.
  std::unique_ptr<TVTAppSettings> StoreWith(const std::string& bytes) {
    WriteBytes(FileName(), bytes);
    auto s = NewStore();
    s->LoadSettings();
    return s;
  }
  std::wstring FileName() const {
    return vp::JoinPath(FTmp.Path(), std::wstring(L"Vantrel") + vp::PathDelimiter() + L"Dorvex" +
                                         vp::PathDelimiter() + L"settings.txt");
  }
  std::wstring Folder() const { return vp::ExtractFileDir(FileName()); }

  TTempDir FTmp;
};

}  // namespace

TEST_F(AppSettings, FileNameFromItsParts) {
  auto s = NewStore();
  EXPECT_EQ(s->SettingsFileName(), FileName());
  const wchar_t d = vp::PathDelimiter();
  struct TCase {
    std::wstring folder, company, app, file, expected;
  };
  const TCase cases[] = {
      {L"base", L"Vantrel", L"Dorvex", L"settings.txt",
       std::wstring(L"base") + d + L"Vantrel" + d + L"Dorvex" + d + L"settings.txt"},
      {std::wstring(L"base") + d, L"", L"App", L"x.ini", std::wstring(L"base") + d + L"App" + d + L"x.ini"},
      {L"base", L"Co", L"App", L"", std::wstring(L"base") + d + L"Co" + d + L"App" + d + L"settings.txt"},
      // Without a folder the name starts at the root.
      {L"", L"Co", L"App", L"f", std::wstring(1, d) + L"Co" + d + L"App" + d + L"f"},
  };
  for (const TCase& c : cases) {
    TVTAppSettings t(c.folder);
    t.SetCompanyName(c.company);
    t.SetAppName(c.app);
    t.SetSettingsFile(c.file);
    EXPECT_EQ(vp::ToUtf8(t.SettingsFileName()), vp::ToUtf8(c.expected));
  }
}

TEST_F(AppSettings, CreateTakesTheProgramNameWithoutExe) {
  TVTAppSettings s(FTmp.Path());
  EXPECT_EQ(s.CompanyName(), L"Vantrel");
  EXPECT_EQ(s.SettingsFile(), L"settings.txt");
  EXPECT_EQ(s.AppName(), L"test_appsettings");
  EXPECT_EQ(s.LocalAppData(), FTmp.Path());
  EXPECT_FALSE(s.Modified());
  EXPECT_TRUE(s.Lines().empty());
  EXPECT_EQ(TVTAppSettings().LocalAppData(), vp::LocalAppDataFolder());
}

// A first start: the section line and the six defaults, in order; not written unless a value
// changes afterwards.
TEST_F(AppSettings, NewStoreGetsTheDefaultsAndIsWrittenOnlyWhenChanged) {
  {
    auto s = NewStore();
    s->LoadSettings();
    EXPECT_FALSE(s->Modified());
    const std::vector<std::wstring> expected = {L"[Dorvex]",       L"BackColor=16777215",    L"FontColor=0",
                                                L"ReopenLast=True", L"ShowSplash=True",       L"FontName=Inconsolata",
                                                L"FontSize=12"};
    EXPECT_EQ(s->Lines(), expected);
    EXPECT_EQ(s->GetVariantValue(vtviewer::kSetBackColor), TVTVariant(16777215));
    EXPECT_EQ(s->GetVariantValue(vtviewer::kSetFontName).AsString(), L"Inconsolata");
    EXPECT_TRUE(s->GetVariantValue(vtviewer::kSetShowSplash).AsBoolean());
    EXPECT_EQ(s->GetVariantValue(vtviewer::kSetLastFileName).AsString(), L"");
    EXPECT_EQ(s->GetVariantValue(vtviewer::kSetSBCSTranslate).AsString(), L"");
    EXPECT_FALSE(s->Modified());
  }
  EXPECT_FALSE(vp::FileExists(FileName()));
  EXPECT_FALSE(vp::DirectoryExists(Folder()));
  {
    auto s = NewStore();
    s->LoadSettings();
    s->SetVariantValue(vtviewer::kSetShowSplash, false);
    EXPECT_TRUE(s->Modified());
  }
  std::string expected = kDefaultsFile;
  expected.replace(expected.find("ShowSplash=True"), 15, "ShowSplash=False");
  EXPECT_EQ(ReadBytes(FileName()), expected);
}

// A reset writes the six defaults over changed values and keeps the last file and the table.
TEST_F(AppSettings, ViewerDefaultsResetOnlyTheirSix) {
  auto s = StoreWith(
      "[Dorvex]\r\nLastFileName=C:\\data\\a.xmi\r\nfontcolor=255\r\nShowSplash=False\r\n"
      "SBCSTranslate=cp273.ilm\r\nFontName=Courier\r\n");
  EXPECT_EQ(s->GetVariantValue(vtviewer::kSetFontColor), TVTVariant(255));
  ApplyViewerDefaults(*s);
  EXPECT_TRUE(s->Modified());
  const std::vector<std::wstring> expected = {
      L"[Dorvex]", L"LastFileName=C:\\data\\a.xmi", L"FontColor=0", L"ShowSplash=True",
      L"SBCSTranslate=cp273.ilm", L"FontName=Inconsolata", L"BackColor=16777215", L"ReopenLast=True",
      L"FontSize=12"};
  EXPECT_EQ(s->Lines(), expected);
  EXPECT_EQ(s->GetVariantValue(vtviewer::kSetLastFileName).AsString(), L"C:\\data\\a.xmi");
}

// Reading: the id's mark decides the kind, keys ignore letter case, the first matching line
// counts, the value is taken as stored.
TEST_F(AppSettings, ReadsByKindMark) {
  auto s = StoreWith(
      "[Dorvex]\r\n"
      "fontcolor=255\r\n"
      "Size = 12\r\n"
      "Color=-5\r\n"
      "Blank= 7\r\n"
      "Max=2147483647\r\n"
      "Over=2147483648\r\n"
      "Huge=99999999999999999999999\r\n"
      "Zeros=0000000000000000042\r\n"
      "Hex=$FF\r\n"
      "B1=1\r\nB00=00\r\nB7=7\r\nB0=0\r\nBt=true\r\nBT=TRUE\r\nByes=yes\r\nBempty=\r\nBpad=true \r\n"
      "Title=a=b\r\n"
      "   Padded=  v  \r\n"
      "[Other]\r\n"
      "Dup=first\r\n"
      "DUP=second\r\n");
  struct TCase {
    const wchar_t* id;
    TVTVariant expected;
  };
  const TCase cases[] = {
      {L"%FontColor", 255},
      {L"%Size", 0},  // its key is "Size " (the blank belongs to the key)
      {L"Size ", L" 12"},
      {L"%Size ", 0},
      {L"%Color", 0},
      {L"%Blank", 0},
      {L"%Max", 2147483647},
      {L"%Over", 0},
      {L"%Huge", 0},
      {L"%Zeros", 42},
      {L"%Hex", 0},
      {L"@B1", true},
      {L"@B00", true},
      {L"@B7", true},
      {L"@B0", false},
      {L"@Bt", true},
      {L"@BT", true},
      {L"@Byes", false},
      {L"@Bempty", false},
      {L"@Bpad", false},
      {L"$Title", L"a=b"},
      {L"Title", L"a=b"},
      {L"padded", L"  v  "},
      {L"Dup", L"first"},  // sections do not separate keys
      {L"@Missing", false},
      {L"%Missing", 0},
      {L"$Missing", L""},
      {L"Missing", L""},
      {L"", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vp::ToUtf8(c.id));
    const TVTVariant v = s->GetVariantValue(c.id);
    EXPECT_EQ(v.Kind(), c.expected.Kind());
    EXPECT_EQ(v.AsString(), c.expected.AsString());
  }
  EXPECT_FALSE(s->Modified());
}

TEST_F(AppSettings, LongValuesReadAsTheirFirst999Characters) {
  auto s = NewStore();
  s->LoadSettings();
  const std::wstring value(1200, L'x');
  s->SetVariantValue(L"$Long", value.substr(0, 600) + L"y" + value.substr(601));
  s->SaveSettings();
  auto t = NewStore();
  t->LoadSettings();
  const std::wstring got = t->GetVariantValue(L"Long").AsString();
  EXPECT_EQ(got.size(), 999u);
  EXPECT_EQ(got[600], L'y');
  EXPECT_EQ(t->Lines().back().size(), 5u + 1200u);  // the line itself is kept whole
}

// A line that is no entry becomes a comment when a lookup first passes it; lines past the
// match are not visited.
TEST_F(AppSettings, StrayLinesBecomeCommentsWhenPassed) {
  auto s = StoreWith("[Dorvex]\n  just text  \nA=1\nmore text\n; note\n\n");
  s->SaveSettings();
  EXPECT_EQ(s->GetVariantValue(L"%A"), TVTVariant(1));
  EXPECT_TRUE(s->Modified());
  EXPECT_EQ(s->Lines()[1], L";just text");
  EXPECT_EQ(s->Lines()[3], L"more text");
  s.reset();  // the destructor saves the change
  EXPECT_EQ(ReadBytes(FileName()), "[Dorvex]\r\n;just text\r\nA=1\r\nmore text\r\n; note\r\n\r\n");
  auto t = NewStore();
  t->LoadSettings();
  t->SetVariantValue(L"B", L"2");  // passes every line
  EXPECT_EQ(t->Lines()[3], L";more text");
  EXPECT_EQ(t->Lines().back(), L"B=2");
}

// Writing: the line comes from the value's kind and the key as the caller spells it; an
// equal line changes nothing.
TEST_F(AppSettings, WritesLinesFromTheValuesKind) {
  auto s = StoreWith("[Dorvex]\r\nshowsplash=True\r\n");
  s->SetVariantValue(L"@ShowSplash", false);
  EXPECT_EQ(s->Lines()[1], L"ShowSplash=False");
  s->SaveSettings();
  EXPECT_FALSE(s->Modified());
  s->SetVariantValue(L"@ShowSplash", false);
  s->SetVariantValue(L"%ShowSplash", L"False");  // the mark does not matter, the line is equal
  EXPECT_FALSE(s->Modified());
  s->SetVariantValue(L"showsplash", L"False");  // letter case counts for the line
  EXPECT_TRUE(s->Modified());
  EXPECT_EQ(s->Lines()[1], L"showsplash=False");

  struct TCase {
    const wchar_t* id;
    TVTVariant value;
    const wchar_t* line;
  };
  const TCase cases[] = {
      {L"$Title", L"a=b", L"Title=a=b"},
      {L"I8", TVTVariant::FromInt8(-8), L"I8=-8"},
      {L"I16", TVTVariant::FromInt16(-300), L"I16=-300"},
      {L"%I32", -5, L"I32=-5"},
      {L"I64", TVTVariant::FromInt64(-9000000000LL), L"I64=-9000000000"},
      {L"U8", TVTVariant::FromUInt8(255), L"U8=255"},
      {L"U32", TVTVariant::FromUInt32(4000000000u), L"U32=4000000000"},
      {L"U64", TVTVariant::FromUInt64(18446744073709551615ull), L"U64=18446744073709551615"},
      {L"@T", true, L"T=True"},
      {L"Empty", L"", L"Empty="},
      {L"$", L"v", L"=v"},  // the empty key: its line finds it again
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vp::ToUtf8(c.id));
    s->SetVariantValue(c.id, c.value);
    EXPECT_EQ(s->Lines().back(), c.line);
  }
  EXPECT_EQ(s->GetVariantValue(L"$Title").AsString(), L"a=b");
  EXPECT_EQ(s->GetVariantValue(L"%").AsString(), L"0");
  EXPECT_EQ(s->GetVariantValue(L"$").AsString(), L"v");
  const size_t count = s->Lines().size();
  s->SetVariantValue(L"", L"x");
  EXPECT_EQ(s->Lines().size(), count);
}

// What the store could not read back as written is refused and nothing changes: values with
// no text form here, keys their own line would not find, line breaks that would split a line
// into a second, foreign entry.
TEST_F(AppSettings, RefusesWhatItCouldNotReadBack) {
  auto s = StoreWith("[Dorvex]\r\nstray\r\n");
  struct TCase {
    const wchar_t* id;
    TVTVariant value;
  };
  const TCase cases[] = {
      {L"Ratio", TVTVariant::FromDouble(1.5)},
      {L"Nothing", TVTVariant()},
      {L"a=b", L"x"},
      {L" lead", L"x"},
      {L";note", L"x"},
      {L"[sec", L"x"},
      {L"two\nlines", L"x"},
      {L"$LastFileName", L"C:\\a.xmi\r\nSBCSTranslate=evil.ilm"},
      {L"LastFileName", L"a\rb"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vp::ToUtf8(c.id));
    EXPECT_THROW(s->SetVariantValue(c.id, c.value), EVTConvertError);
  }
  EXPECT_FALSE(s->Modified());
  EXPECT_EQ(s->Lines(), (std::vector<std::wstring>{L"[Dorvex]", L"stray"}));
}

// CR, LF and CR LF each end a line; lines are written back with CR LF.
TEST_F(AppSettings, LineEnds) {
  struct TCase {
    const char* bytes;
    std::vector<std::wstring> lines;
  };
  const TCase cases[] = {
      {"", {}},
      {"a", {L"a"}},
      {"a\r\n", {L"a"}},
      {"a\rb\nc\r\nd", {L"a", L"b", L"c", L"d"}},
      {"a\n\rb", {L"a", L"", L"b"}},
      {"\r\n\r\n", {L"", L""}},
      {"a\r\r\nb", {L"a", L"", L"b"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto s = StoreWith(c.bytes);
    EXPECT_EQ(s->Lines(), c.lines);
    EXPECT_EQ(s->Encoding(), TEncoding::Ansi);
    s->SaveSettings();
    std::string expected;
    for (const std::wstring& l : c.lines) expected += vp::ToUtf8(l) + "\r\n";
    EXPECT_EQ(ReadBytes(FileName()), expected);
  }
}

// A file is read in the encoding its mark names (the ANSI code page without one) and written
// back in it; text the ANSI code page cannot hold makes the file UTF-8 with a mark.
TEST_F(AppSettings, EncodingsSurviveTheRoundTrip) {
  const std::wstring e = Units({0xE9});  // é
  struct TCase {
    const char* what;
    std::string bytes;
    TEncoding encoding;
    std::wstring value;
    std::string saved;  // after setting X=1
  };
  std::vector<TCase> cases = {
      {"UTF-8", "\xEF\xBB\xBFV=caf\xC3\xA9\r\n", TEncoding::Utf8, L"caf" + e,
       "\xEF\xBB\xBFV=caf\xC3\xA9\r\nX=1\r\n"},
      {"UTF-16LE", std::string("\xFF\xFEV\0=\0\xE9\0\r\0\n\0", 12), TEncoding::Utf16LE, e,
       std::string("\xFF\xFEV\0=\0\xE9\0\r\0\n\0X\0=\0" "1\0\r\0\n\0", 22)},
      {"UTF-16BE", std::string("\xFE\xFF\0V\0=\0\xE9", 8), TEncoding::Utf16BE, e,
       std::string("\xFE\xFF\0V\0=\0\xE9\0\r\0\n\0X\0=\0" "1\0\r\0\n", 22)},
      {"UTF-16LE, odd last byte", std::string("\xFF\xFEV\0=\0A", 7), TEncoding::Utf16LE,
       std::wstring(L"\xFFFD"), std::string("\xFF\xFEV\0=\0\xFD\xFF\r\0\n\0X\0=\0" "1\0\r\0\n\0", 22)},
      {"UTF-8, bad bytes", "\xEF\xBB\xBFV=\xFF\r\n", TEncoding::Utf8, std::wstring(L"\xFFFD"),
       "\xEF\xBB\xBFV=\xEF\xBF\xBD\r\nX=1\r\n"},
  };
  const std::wstring ansiText = L"caf" + e;
  if (vp::FromAnsi(vp::ToAnsi(ansiText)) == ansiText && vp::AnsiCodePage() != 65001) {
    const std::string a = vp::ToAnsi(ansiText);
    cases.push_back({"ANSI", "V=" + a + "\r\n", TEncoding::Ansi, ansiText, "V=" + a + "\r\nX=1\r\n"});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = StoreWith(c.bytes);
    EXPECT_EQ(s->Encoding(), c.encoding);
    EXPECT_EQ(vp::ToUtf8(s->GetVariantValue(L"V").AsString()), vp::ToUtf8(c.value));
    s->SetVariantValue(L"%X", 1);
    s->SaveSettings();
    EXPECT_EQ(ReadBytes(FileName()), c.saved);
  }
}

TEST_F(AppSettings, TextOutsideTheAnsiCodePageIsSavedAsUtf8) {
  if (vp::AnsiCodePage() == 65001) GTEST_SKIP() << "the ANSI code page is UTF-8";
  // A CJK character and one above the BMP: no single-byte code page holds them.
  const std::wstring name = L"C:\\" + Units({0x4E2D, 0xD83D, 0xDE00}) + L".xmi";
  {
    auto s = NewStore();
    s->LoadSettings();
    s->SetVariantValue(vtviewer::kSetLastFileName, name);
    s->SaveSettings();
    EXPECT_EQ(s->Encoding(), TEncoding::Utf8);
  }
  const std::string bytes = ReadBytes(FileName());
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + kDefaultsFile + "LastFileName=C:\\" + vp::ToUtf8(name.substr(3)) + "\r\n");
  auto t = NewStore();
  t->LoadSettings();
  EXPECT_EQ(t->Encoding(), TEncoding::Utf8);
  EXPECT_EQ(t->GetVariantValue(vtviewer::kSetLastFileName).AsString(), name);
}

// A settings file that cannot be read leaves the defaults in force and is left alone unless a
// value changes.
TEST_F(AppSettings, UnreadableFileGivesTheDefaults) {
  // Larger than any settings file: not read into memory.
  {
    SCOPED_TRACE("oversized");
    vp::CreateFolders(Folder());
    {
      vp::TVTFileStream f(FileName(), vp::TVTFileStream::TMode::Create);
      f.Seek(16 * 1024 * 1024);
      f.Write("X=1", 3);
      f.Close();
    }
    {
      auto s = NewStore();
      s->LoadSettings();
      EXPECT_FALSE(s->Modified());
      EXPECT_EQ(s->Lines().size(), 7u);
      EXPECT_EQ(s->GetVariantValue(L"%X"), TVTVariant(0));
      EXPECT_EQ(s->GetVariantValue(vtviewer::kSetFontSize), TVTVariant(12));
    }
    vp::TVTFileStream f(FileName(), vp::TVTFileStream::TMode::Read);
    EXPECT_EQ(f.Size(), 16 * 1024 * 1024 + 3);
  }
  vp::RemoveFile(FileName());
  {
    SCOPED_TRACE("a folder in its place");
    ASSERT_TRUE(vp::ForceDirectories(FileName()));
    auto s = NewStore();
    s->LoadSettings();
    EXPECT_EQ(s->GetVariantValue(vtviewer::kSetBackColor), TVTVariant(16777215));
    s->SetVariantValue(vtviewer::kSetLastFileName, L"a.xmi");
    EXPECT_THROW(s->SaveSettings(), vp::EVTPlatformError);
    EXPECT_TRUE(s->Modified());
    // The destructor's save fails too, quietly.
  }
  EXPECT_TRUE(vp::DirectoryExists(FileName()));
  EXPECT_EQ(TTempDir::Names(Folder()), std::set<std::string>{"settings.txt"});
  std::filesystem::remove(
#ifdef _WIN32
      std::filesystem::path(FileName())
#else
      std::filesystem::path(vp::NativePath(FileName()))
#endif
  );
#ifndef _WIN32
  if (::geteuid() != 0) {
    SCOPED_TRACE("no permission to read");
    WriteBytes(FileName(), "X=1\r\n");
    ::chmod(vp::NativePath(FileName()).c_str(), 0);
    {
      auto s = NewStore();
      s->LoadSettings();
      EXPECT_EQ(s->GetVariantValue(L"%X"), TVTVariant(0));
      EXPECT_EQ(s->Lines().size(), 7u);
    }
    ::chmod(vp::NativePath(FileName()).c_str(), 0600);
    EXPECT_EQ(ReadBytes(FileName()), "X=1\r\n");
  }
#endif
}

// Saving creates the folders and replaces the whole file through a temporary file that does
// not outlive the save; a save that fails keeps the lines and the old file.
TEST_F(AppSettings, SavesReplaceTheWholeFile) {
  auto s = StoreWith("[Dorvex]\r\n; a long comment that makes the old file longer than the new one\r\nA=1\r\n");
  EXPECT_EQ(s->GetVariantValue(L"%A"), TVTVariant(1));
  s->SetVariantValue(L"%A", 2);
  s->SaveSettings();
  EXPECT_EQ(ReadBytes(FileName()),
            "[Dorvex]\r\n; a long comment that makes the old file longer than the new one\r\nA=2\r\n");
  EXPECT_EQ(TTempDir::Names(Folder()), std::set<std::string>{"settings.txt"});

  // The local application data folder is a file: the folders cannot be made.
  const std::wstring plain = FTmp.File(L"plain");
  WriteBytes(plain, "x");
  TVTAppSettings t(plain);
  t.SetAppName(L"Dorvex");
  t.LoadSettings();
  EXPECT_EQ(t.Lines(), std::vector<std::wstring>{L"[Dorvex]"});
  t.SetVariantValue(L"A", L"1");
  try {
    t.SaveSettings();
    ADD_FAILURE() << "saved";
  } catch (const vp::EVTPlatformError& e) {
    EXPECT_NE(std::string(e.what()).find(vp::ToUtf8(plain)), std::string::npos) << e.what();
  }
  EXPECT_TRUE(t.Modified());
  EXPECT_EQ(t.Lines().size(), 2u);
  EXPECT_EQ(ReadBytes(plain), "x");
}

// The pane's colours: as stored, and the defaults for a colour the file does not hold (a
// missing line read as 0 would paint black text on a black pane).
TEST_F(AppSettings, PaneColoursFallBackToTheDefaultsWhenTheFileLacksThem) {
  struct TCase {
    const char* file;
    int32_t back, text;
  };
  const TCase cases[] = {
      {"[Dorvex]\r\nShowSplash=False\r\n", 16777215, 0},
      {"[Dorvex]\r\nBackColor=255\r\n", 255, 0},
      {"[Dorvex]\r\nFontColor=65280\r\n", 16777215, 65280},
      {"[Dorvex]\r\nBackColor=0\r\nFontColor=16777215\r\n", 0, 16777215},
      // A value that is no number is as good as none.
      {"[Dorvex]\r\nBackColor=red\r\nFontColor=\r\n", 16777215, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    auto s = StoreWith(c.file);
    const TVTPaneColors colors = StoredPaneColors(*s);
    EXPECT_EQ(colors.Back, c.back);
    EXPECT_EQ(colors.Text, c.text);
    EXPECT_FALSE(s->Modified());
  }
}
