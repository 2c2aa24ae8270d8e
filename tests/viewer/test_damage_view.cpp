// A damaged file in the viewer, decided without a window, on libraries built and cut here:
// which failed opens are offered a salvage load, the Damaged node's lines, the marks of the
// members damage cut or lost, the status texts, and that an intact file shows no damage.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../platform/TempDir.h"
#include "layers/VTLayer.h"
#include "platform/VTPlatform.h"
#include "support/TextLibrary.h"
#include "support/XmitWriter.h"
#include "viewer/VTDamageView.h"
#include "viewer/VTLayerView.h"

namespace {

using vttest::Bytes;
using namespace vtview;

// FOUR.LIB: members M1..M4 of 200 numbered lines each.
Bytes FourMembers() {
  std::vector<vttest::TTextMember> members;
  for (int m = 1; m <= 4; ++m) {
    vttest::TTextMember t;
    t.Name = "M" + std::to_string(m);
    for (int i = 1; i <= 200; ++i) t.Lines.push_back("MEMBER " + t.Name + " LINE " + std::to_string(i));
    members.push_back(t);
  }
  return vttest::TextLibrary("FOUR.LIB", members);
}

std::wstring Write(TTempDir& tmp, const wchar_t* name, const Bytes& data) {
  const std::wstring f = vtplatform::JoinPath(tmp.Path(), name);
  vttest::WriteFile(vtplatform::NativePath(f), data);
  return f;
}

bool Contains(const std::wstring& s, const std::wstring& part) { return s.find(part) != std::wstring::npos; }

// The error of a plain (no salvage) load of the file's data set; CanSalvage's answer to it.
struct TFailed {
  std::string What;
  bool Offered = false;
};
TFailed FailedOpen(const std::wstring& f) {
  TVTLayerTree tree(f);
  try {
    tree.Root().DataSet();
  } catch (const std::exception& e) {
    return {e.what(), CanSalvage(tree.Root(), e)};
  }
  ADD_FAILURE() << "the file loaded";
  return {};
}

// Which failed opens get the offer: a cut XMIT file or one with a gap does; a file of no known kind,
// an XMIT file sent through a text transfer (line ends after each record) and an empty file
// do not. The question names the file and says what broke.
TEST(DamageView, OnlyAnXmitFileThatFailedToLoadIsOfferedASalvageLoad) {
  TTempDir tmp;
  const Bytes good = FourMembers();
  Bytes gap = good;  // 40 bytes missing in the middle
  gap.erase(gap.begin() + gap.size() / 2, gap.begin() + gap.size() / 2 + 40);
  Bytes textMode;
  for (size_t i = 0; i < good.size(); i += 80) {
    textMode.insert(textMode.end(), good.begin() + i, good.begin() + std::min(good.size(), i + 80));
    textMode.push_back('\r');
    textMode.push_back('\n');
  }
  const std::string plain = "Just a text file.\r\n";
  struct TCase {
    const wchar_t* Name;
    Bytes Data;
    bool Offered;
  } cases[] = {
      {L"cut.xmi", Bytes(good.begin(), good.begin() + good.size() * 5 / 8), true},
      {L"gap.xmi", gap, true},
      {L"textmode.xmi", textMode, false},
      {L"notes.txt", Bytes(plain.begin(), plain.end()), false},
      {L"empty.xmi", Bytes(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vtplatform::ToUtf8(c.Name));
    const std::wstring f = Write(tmp, c.Name, c.Data);
    const TFailed failed = FailedOpen(f);
    EXPECT_EQ(failed.Offered, c.Offered) << failed.What;
    if (c.Offered) {
      const std::wstring q = SalvageQuestion(f, std::runtime_error(failed.What));
      EXPECT_TRUE(Contains(q, f)) << vtplatform::ToUtf8(q);
      // The error's text follows, without the file's name a second time.
      const std::wstring what = vtplatform::FromUtf8(failed.What);
      ASSERT_EQ(what.rfind(f + L": ", 0), 0u) << failed.What;
      EXPECT_TRUE(Contains(q, L"\r\n\r\n" + what.substr(f.size() + 2) + L"\r\n\r\n")) << vtplatform::ToUtf8(q);
      EXPECT_EQ(q.find(f), q.rfind(f));
      EXPECT_TRUE(Contains(q, L"Open the readable part of the file?"));
    }
  }
}

// The file's data set loaded with salvage, as the viewer loads it after the user said Yes.
struct TSalvaged {
  explicit TSalvaged(const std::wstring& f) : Tree(f) {
    Tree.SetParserSetup([](TVTXMIParser& p) { p.SetSalvage(true); });
    Tree.Root().DataSet();
  }
  TVTLayerTree Tree;
};

std::vector<std::wstring> Captions(const std::vector<TLayerChild>& c) {
  std::vector<std::wstring> out;
  for (const TLayerChild& x : c) out.push_back(x.Caption);
  return out;
}

// Lines cut by WrapLine joined again: a line indented by two blanks continues the one before.
std::vector<std::wstring> Unwrapped(const std::vector<std::wstring>& lines) {
  std::vector<std::wstring> out;
  for (const std::wstring& l : lines) {
    if (l.rfind(L"  ", 0) == 0 && !out.empty())
      out.back() += L" " + l.substr(2);
    else
      out.push_back(l);
  }
  return out;
}

// Cutting at blanks: no line longer than the width unless one word is, nothing lost.
TEST(DamageView, LongLinesAreCutAtBlanks) {
  const struct {
    std::wstring Line;
    size_t Width;
    std::vector<std::wstring> Want;
  } cases[] = {
      {L"short line", 20, {L"short line"}},
      {L"", 20, {L""}},
      {L"aaaa bbbb cccc dddd", 9, {L"aaaa bbbb", L"  cccc", L"  dddd"}},
      {L"aaaa bbbb cccc", 10, {L"aaaa bbbb", L"  cccc"}},
      {L"averyveryverylongword x", 8, {L"averyveryverylongword", L"  x"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapLine(c.Line, c.Width), c.Want) << vtplatform::ToUtf8(c.Line);
    EXPECT_EQ(Unwrapped(WrapLine(c.Line, c.Width)), std::vector<std::wstring>{c.Line});
  }
}

TLayerItem Member(TVTLayerNode& n, const std::wstring& name) {
  TLayerItem m;
  m.Kind = TLayerItemKind::ikMember;
  m.Node = &n;
  TVTXMIParser& p = n.DataSet();
  for (int32_t i = 0; i < p.MemberCount(); ++i)
    if (p.MemberName(i) == name) m.Member = i;
  EXPECT_GE(m.Member, 0) << "no member " << vtplatform::ToUtf8(name);
  return m;
}

// A library cut at 5/8 of its length, opened with salvage: the Damaged node below the data
// set with one line per damaged place (no file name, the offset first), the third member
// marked partial and the fourth lost in their captions and status texts, the data set's and
// file's status saying the file was opened with damage, and what was recovered readable.
// With a gap in the first member as well, each damaged place has its own line.
TEST(DamageView, ASalvagedLibraryShowsItsDamagedPlacesAndMarksItsMembers) {
  TTempDir tmp;
  const Bytes good = FourMembers();
  const Bytes cut(good.begin(), good.begin() + good.size() * 5 / 8);
  Bytes gapAndCut = cut;
  gapAndCut.erase(gapAndCut.begin() + good.size() / 4, gapAndCut.begin() + good.size() / 4 + 40);
  struct TCase {
    const wchar_t* Name;
    Bytes Data;
    size_t Places;
    std::vector<std::wstring> Captions;
    std::wstring Status;
  } cases[] = {
      {L"cut.xmi", cut, 1, {L"M1", L"M2", L"M3 (partial)", L"M4 (lost)"},
       L"Damaged file: 1 damaged place, 1 member lost, 1 partial"},
      {L"gap.xmi", gapAndCut, 3, {L"M1 (partial)", L"M2", L"M3 (partial)", L"M4 (lost)"},
       L"Damaged file: 3 damaged places, 1 member lost, 2 partial"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vtplatform::ToUtf8(c.Name));
    const std::wstring f = Write(tmp, c.Name, c.Data);
    TSalvaged s(f);
    TVTLayerNode& root = s.Tree.Root();
    TVTXMIParser& p = root.DataSet();
    const TDamageView damage(p);
    ASSERT_TRUE(damage.Damaged());
    EXPECT_EQ(damage.StatusText(), c.Status);

    std::vector<std::wstring> captions;
    for (int32_t i = 0; i < p.MemberCount(); ++i) captions.push_back(damage.MemberCaption(p.MemberName(i)));
    EXPECT_EQ(captions, c.Captions);
    EXPECT_EQ(damage.Mark(L"M2"), TDamageMark::dmNone);
    EXPECT_EQ(damage.Mark(L"M3"), TDamageMark::dmPartial);
    EXPECT_EQ(damage.Mark(L"M4"), TDamageMark::dmLost);

    // The node and its lines, as the tree adds them.
    const std::vector<TLayerChild> node = DamageNode(root);
    ASSERT_EQ(node.size(), 1u);
    EXPECT_EQ(node[0].Caption, L"Damaged");
    EXPECT_EQ(node[0].Image, kImageDamaged);
    EXPECT_TRUE(node[0].Expandable);
    TLayerItem damagedItem = node[0].Item;
    const std::vector<TLayerChild> places = ItemChildren(damagedItem);
    ASSERT_EQ(places.size(), c.Places);
    EXPECT_EQ(Captions(places), damage.Lines());
    for (const TLayerChild& place : places) {
      EXPECT_EQ(place.Caption.rfind(L"Offset ", 0), 0u) << vtplatform::ToUtf8(place.Caption);
      EXPECT_FALSE(Contains(place.Caption, vtplatform::ExtractFileName(f))) << vtplatform::ToUtf8(place.Caption);
      EXPECT_TRUE(ItemChildren(const_cast<TLayerItem&>(place.Item)).empty());
      EXPECT_EQ(ItemStatusText(place.Item, ItemParser(place.Item)), place.Caption);
    }
    // The last place is the cut: it names the members it cost.
    EXPECT_TRUE(Contains(places.back().Caption, L"member M4 lost, member M3 partial ("));
    // The node's view lists every place, cut into lines the pane shows at a readable size;
    // a place's view, itself.
    const std::vector<std::wstring> all = LayerSummaryLines(damagedItem);
    ASSERT_GT(all.size(), 3u);
    EXPECT_EQ(all[0], c.Status + L".");
    EXPECT_EQ(Unwrapped(std::vector<std::wstring>(all.begin() + 3, all.end())), damage.Lines());
    for (const std::wstring& l : all) EXPECT_LE(l.size(), 100u) << vtplatform::ToUtf8(l);
    const std::vector<std::wstring> one = LayerSummaryLines(places.back().Item);
    EXPECT_EQ(Unwrapped(std::vector<std::wstring>(one.begin() + 3, one.end())),
              std::vector<std::wstring>{places.back().Caption});
    EXPECT_EQ(ItemStatusText(damagedItem, ItemParser(damagedItem)), c.Status);
    EXPECT_FALSE(CommandsFor(damagedItem, true).Extract);

    // Status texts: the data set says it first; a marked member says what is left of it.
    TLayerItem ds;
    ds.Kind = TLayerItemKind::ikDataSet;
    ds.Node = &root;
    EXPECT_EQ(ItemStatusText(ds, &p).rfind(c.Status + L". ", 0), 0u) << vtplatform::ToUtf8(ItemStatusText(ds, &p));
    const std::wstring m3 = ItemStatusText(Member(root, L"M3"), &p);
    EXPECT_EQ(m3.rfind(L"M3 was cut short by damage: ", 0), 0u) << vtplatform::ToUtf8(m3);
    EXPECT_TRUE(Contains(m3, L" records recovered"));
    EXPECT_EQ(ItemStatusText(Member(root, L"M4"), &p), L"M4 was lost to damage: none of its data was found");
    // A sound member: the file's damage, as for the data set.
    EXPECT_EQ(ItemStatusText(Member(root, L"M2"), &p), ItemStatusText(ds, &p));

    // What was recovered reads as it was written: M3's first lines, and no line of M4.
    TVTStringList text;
    p.GetMemberData(L"M3", text, false);
    ASSERT_GT(text.Count(), 10u);
    EXPECT_LT(text.Count(), 200u);
    EXPECT_EQ(text[0].substr(0, 19), L"MEMBER M3 LINE 1   ");
    TVTStringList lost;
    p.GetMemberData(L"M4", lost, false);
    EXPECT_EQ(lost.Count(), 0u);
  }
}

// An intact library loaded with salvage on has no damage: no node, no marks, the usual status.
TEST(DamageView, AnIntactFileShowsNoDamage) {
  TTempDir tmp;
  const std::wstring f = Write(tmp, L"good.xmi", FourMembers());
  TSalvaged s(f);
  TVTXMIParser& p = s.Tree.Root().DataSet();
  const TDamageView damage(p);
  EXPECT_FALSE(damage.Damaged());
  EXPECT_EQ(damage.StatusText(), L"");
  EXPECT_EQ(damage.MemberCaption(L"M4"), L"M4");
  EXPECT_TRUE(DamageNode(s.Tree.Root()).empty());
  TLayerItem ds;
  ds.Kind = TLayerItemKind::ikDataSet;
  ds.Node = &s.Tree.Root();
  EXPECT_FALSE(Contains(ItemStatusText(ds, &p), L"Damaged"));
}

}  // namespace
