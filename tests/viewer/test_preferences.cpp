// The preferences' values in the settings store (their order, the code-page message, a value
// the store refuses) and the folder the translation table's browse button starts in.
#include "viewer/VTPreferencesLogic.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/TempDir.h"
#include "platform/VTPlatform.h"
#include "viewer/VTAppSettings.h"
#include "viewer/VTViewerSettings.h"
#include "xml/VTXMLVariant.h"

namespace vp = vtplatform;

namespace {

class Preferences : public ::testing::Test {
 protected:
  // A store in the scratch folder; with defaults as the viewer starts, or bare.
  std::unique_ptr<TVTAppSettings> NewStore(bool defaults) {
    auto s = std::make_unique<TVTAppSettings>(FTmp.Path());
    s->SetAppName(L"Dorvex");
    if (defaults) s->SetOnInitialization(ApplyViewerDefaults);
    s->LoadSettings();
    return s;
  }
  static TPreferences Chosen() {
    TPreferences p;
    p.ReopenLast = false;
    p.ShowSplash = false;
    p.BackColor = 0x0000FF;
    p.FontColor = 0x123456;
    p.FontName = L"Courier New";
    p.TablePath = L"C:\\tables\\IBM-1047.ilm";
    return p;
  }

  TTempDir FTmp;
};

TEST_F(Preferences, LoadReadsTheStore) {
  auto s = NewStore(true);
  TPreferences p;
  p.TablePath = L"left over";
  p.Load(*s);
  EXPECT_TRUE(p.ReopenLast);
  EXPECT_TRUE(p.ShowSplash);
  EXPECT_EQ(p.BackColor, 16777215);
  EXPECT_EQ(p.FontColor, 0);
  EXPECT_EQ(p.FontName, L"Inconsolata");
  EXPECT_EQ(p.TablePath, L"");  // absent: the built-in table

  // Values written under the names without kind marks are the same settings.
  s->SetVariantValue(L"BackColor", TVTVariant(int32_t(255)));
  s->SetVariantValue(L"ShowSplash", TVTVariant(L"False"));
  s->SetVariantValue(L"SBCSTranslate", TVTVariant(L"D:\\t\\x.ilm"));
  p.Load(*s);
  EXPECT_EQ(p.BackColor, 255);
  EXPECT_EQ(PreferenceRGB(p.BackColor), 0x0000FFu);  // red
  EXPECT_FALSE(p.ShowSplash);
  EXPECT_EQ(p.TablePath, L"D:\\t\\x.ilm");
}

TEST_F(Preferences, SaveWritesInOrderAndLoadsBack) {
  auto s = NewStore(false);
  EXPECT_TRUE(Chosen().Save(*s));
  const std::vector<std::wstring> expected = {
      L"[Dorvex]",
      L"ReopenLast=False",
      L"ShowSplash=False",
      L"BackColor=255",
      L"FontColor=1193046",
      L"FontName=Courier New",
      L"SBCSTranslate=C:\\tables\\IBM-1047.ilm",
  };
  EXPECT_EQ(s->Lines(), expected);

  TPreferences back;
  back.Load(*s);
  const TPreferences want = Chosen();
  EXPECT_EQ(back.ReopenLast, want.ReopenLast);
  EXPECT_EQ(back.ShowSplash, want.ShowSplash);
  EXPECT_EQ(back.BackColor, want.BackColor);
  EXPECT_EQ(back.FontColor, want.FontColor);
  EXPECT_EQ(back.FontName, want.FontName);
  EXPECT_EQ(back.TablePath, want.TablePath);

  // An unchanged dialog keeps a stored colour outside 24 bits as it was.
  s->SetVariantValue(L"%FontColor", TVTVariant(int32_t(0x020000FF)));
  back.Load(*s);
  EXPECT_FALSE(back.Save(*s));
  EXPECT_EQ(s->GetVariantValue(L"%FontColor").AsInteger(), 0x020000FF);
  EXPECT_EQ(PreferenceRGB(back.FontColor), 0x0000FFu);
}

TEST_F(Preferences, CodePageMessageWhenThePathChanges) {
  const struct {
    const wchar_t* Stored;  // nullptr: no SBCSTranslate line
    const wchar_t* Typed;
    bool Message;
  } cases[] = {
      {nullptr, L"", false},
      {nullptr, L"a.ilm", true},
      {L"", L"", false},
      {L"a.ilm", L"a.ilm", false},
      {L"a.ilm", L"", true},  // cleared
      {L"a.ilm", L"A.ilm", true},
      {L"a.ilm", L"a.ilm ", true},
      {L"a.ilm", L"b.ilm", true},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    TVTAppSettings s(dir.Path());
    s.SetAppName(L"Dorvex");
    s.SetOnInitialization(ApplyViewerDefaults);
    s.LoadSettings();
    if (c.Stored) s.SetVariantValue(L"SBCSTranslate", TVTVariant(c.Stored));
    TPreferences p;
    p.Load(s);
    p.TablePath = c.Typed;
    const std::wstring what = std::wstring(c.Stored ? c.Stored : L"(none)") + L" -> " + c.Typed;
    EXPECT_EQ(p.Save(s), c.Message) << vp::ToUtf8(what);
    EXPECT_EQ(s.GetVariantValue(L"SBCSTranslate").AsString(), c.Typed) << vp::ToUtf8(what);
  }
}

TEST_F(Preferences, AValueTheStoreRefusesWritesNothing) {
  for (int which = 0; which < 2; ++which) {
    auto s = NewStore(true);
    s->SetVariantValue(L"SBCSTranslate", TVTVariant(L"old.ilm"));
    const std::vector<std::wstring> before = s->Lines();
    TPreferences p = Chosen();
    (which == 0 ? p.TablePath : p.FontName) += L"\r\nFontSize=99";
    EXPECT_THROW(p.Save(*s), EVTConvertError);
    EXPECT_EQ(s->Lines(), before);
  }
}

TEST(PreferencesFolder, TablesStartInTheSharedFolderElseBesideTheProgram) {
  TTempDir tmp;
  const std::wstring common = tmp.File(L"common");
  const std::wstring program = tmp.File(L"program");
  const wchar_t sep = vp::PathDelimiter();
  const std::wstring shared = common + sep + L"Vantrel" + sep;
  EXPECT_EQ(SharedDataFolder(common), shared);
  EXPECT_EQ(SharedDataFolder(common + sep), shared);

  const std::wstring mapping = shared + L"Translation" + sep + L"SBCSMapping" + sep;
  const std::wstring tables = program + sep + L"tables";

  // Nothing there: the program's folder.
  ASSERT_TRUE(vp::ForceDirectories(program));
  EXPECT_EQ(TranslationTablesFolder(common, program), program);
  // A "tables" folder beside the program.
  ASSERT_TRUE(vp::ForceDirectories(tables));
  EXPECT_EQ(TranslationTablesFolder(common, program), tables);
  EXPECT_EQ(TranslationTablesFolder(L"", program), tables);
  // The shared folder without its mapping folder does not count.
  ASSERT_TRUE(vp::ForceDirectories(shared + L"Translation"));
  EXPECT_EQ(TranslationTablesFolder(common, program), tables);
  // The installed tables come first.
  ASSERT_TRUE(vp::ForceDirectories(mapping));
  EXPECT_EQ(TranslationTablesFolder(common, program), mapping);
  // A file of that name is no folder.
  const std::wstring common2 = tmp.File(L"common2");
  ASSERT_TRUE(vp::ForceDirectories(common2 + sep + L"Vantrel" + sep + L"Translation"));
  vp::WriteFileReplacing(common2 + sep + L"Vantrel" + sep + L"Translation" + sep + L"SBCSMapping", "x");
  EXPECT_EQ(TranslationTablesFolder(common2, program), tables);
}

}  // namespace
