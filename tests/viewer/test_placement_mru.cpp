/*
 * Tests the viewer's window-placement rules and its recent-files list without any real window or
 * registry. PlaceStoredRect decides whether a saved rectangle is used at all and then moves it
 * onto the desktop. EncodeRect and DecodeRect turn a rectangle into bytes and back, and
 * StateFromValue reads the saved window state. TVTMRUFileNames keeps the recent files newest first
 * and loads them from, or saves them to, a TVTValueStore. TMapStore holds that store's values in a
 * map, so each test can compare the store's whole contents after a load or a save.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "viewer/VTMRURules.h"
#include "viewer/VTPlacementRules.h"

using namespace vtplacement;
using namespace vtmru;

// ---------------------------------------------------------------------------------------------
// Window placement

namespace {

// One 1280 x 1024 screen; the acceptance cases at 1280 and 1024 show how the left and top edges
// are checked against it.
const TScreens kOneScreen = {1280, 1024, 1280, 1024};

}  // namespace

// Width and height must each be more than 200: 300 - 100 = 200 is refused and 301 - 100 = 201 is
// taken. The left edge may be 0 to 1280, and the top only needs to be above 1024. The last case is
// refused even though INT32_MIN - 1000 would wrap to a positive value in 32 bits.
TEST(PlacementRules, StoredRectangleAcceptedOrIgnored) {
  const struct {
    const char* what;
    TStoredRect rect;
    bool accepted;
  } cases[] = {
      {"ordinary window", {100, 50, 900, 650}, true},
      {"150 x 600: too narrow", {100, 50, 250, 650}, false},
      {"600 x 150: too low", {100, 50, 700, 200}, false},
      {"exactly 200 wide", {100, 50, 300, 650}, false},
      {"201 wide", {100, 50, 301, 650}, true},
      {"exactly 200 high", {100, 50, 900, 250}, false},
      {"left beyond the primary screen", {1281, 50, 1900, 650}, false},
      {"left on the primary screen's right edge", {1280, 50, 1900, 650}, true},
      {"left of the primary screen", {-1, 50, 900, 650}, false},
      {"top on the primary screen's bottom edge", {100, 1024, 900, 1624}, false},
      {"top above the screen", {100, -300, 900, 400}, true},
      {"right left of left", {900, 50, 100, 650}, false},
      {"extreme values", {0, INT32_MIN, INT32_MAX, INT32_MAX}, true},
      {"height negative, wrapping to positive in 32 bits", {0, 1000, 800, INT32_MIN}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceStoredRect(c.rect, kOneScreen).Accepted, c.accepted) << c.what;
}

// A rectangle that overhangs is pushed back and keeps its size. A bottom at 1300 with height 600
// gives top 1024 - 600 = 424. A right edge at 1800 with width 800 gives left 1280 - 800 = 480.
// INT32_MAX - INT32_MIN does not fit in an int, so the height is cut to INT_MAX.
TEST(PlacementRules, AcceptedRectangleIsMovedOntoTheDesktop) {
  const struct {
    const char* what;
    TStoredRect rect;
    TScreens screens;
    int left, top, width, height;
  } cases[] = {
      {"inside: unchanged", {100, 50, 900, 650}, kOneScreen, 100, 50, 800, 600},
      {"partly below the bottom: bottom meets the desktop's bottom", {100, 700, 900, 1300}, kOneScreen,
       100, 424, 800, 600},
      {"partly beyond the right edge", {1000, 50, 1800, 650}, kOneScreen, 480, 50, 800, 600},
      {"negative top becomes 0", {100, -300, 900, 400}, kOneScreen, 100, 0, 800, 700},
      {"larger than the desktop: top left corner", {300, 200, 2000, 1400}, kOneScreen, 0, 0, 1700, 1200},
      {"second monitor to the right holds it", {1000, 50, 1800, 650}, {1280, 1024, 2560, 1024}, 1000, 50, 800, 600},
      {"monitor left of the primary one: the desktop ends at the primary's right edge",
       {1000, 50, 1800, 650}, {1280, 1024, 1280, 1024}, 480, 50, 800, 600},
      {"taller monitor beside it", {100, 700, 900, 1300}, {1280, 1024, 2560, 1440}, 100, 700, 800, 600},
      {"sizes cut to int", {0, INT32_MIN, 1000, INT32_MAX}, kOneScreen, 0, 0, 1000, INT_MAX},
  };
  for (const auto& c : cases) {
    const TPlacedRect p = PlaceStoredRect(c.rect, c.screens);
    ASSERT_TRUE(p.Accepted) << c.what;
    EXPECT_EQ(p.Left, c.left) << c.what;
    EXPECT_EQ(p.Top, c.top) << c.what;
    EXPECT_EQ(p.Width, c.width) << c.what;
    EXPECT_EQ(p.Height, c.height) << c.what;
  }
}

// Each field is four bytes, lowest first: -2 gives FE FF FF FF, 1280 (0x500) gives 00 05 00 00 and
// INT32_MIN gives 00 00 00 80.
TEST(PlacementRules, RectangleBytesAreFourLittleEndianInt32) {
  const TStoredRect r = {-2, 0x01020304, 1280, INT32_MIN};
  const auto bytes = EncodeRect(r);
  const std::vector<uint8_t> want = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,
                                     0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), want);

  TStoredRect back;
  ASSERT_TRUE(DecodeRect(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.Left, -2);
  EXPECT_EQ(back.Top, 0x01020304);
  EXPECT_EQ(back.Right, 1280);
  EXPECT_EQ(back.Bottom, INT32_MIN);

  // A value of another size is not a rectangle; the target stays as it was.
  TStoredRect untouched = {1, 2, 3, 4};
  // Sizes 15 and 17 sit on either side of the 16 bytes a rectangle takes. The buffer is one byte
  // longer than the size passed in, so a refusal comes from the size check and not from the end of
  // the buffer.
  for (size_t size : {size_t{0}, size_t{15}, size_t{17}}) {
    std::vector<uint8_t> other(size + 1, 0xAA);
    EXPECT_FALSE(DecodeRect(other.data(), size, untouched)) << size;
  }
  // A null pointer is refused even with the right size, and none of the failed decodes changes the
  // target.
  EXPECT_FALSE(DecodeRect(nullptr, kStoredRectSize, untouched));
  EXPECT_EQ(untouched.Left, 1);
  EXPECT_EQ(untouched.Bottom, 4);
}

// Only the low byte decides the state: 0x102 is maximized, 0xFFFFFF01 is minimized and 0x100 is
// normal. Low bytes of 3 and above give normal.
TEST(PlacementRules, StateFromStoredValue) {
  const struct {
    uint32_t value;
    TWindowState state;
  } cases[] = {
      {0, wsNormal},          {1, wsMinimized},    {2, wsMaximized}, {3, wsNormal},
      {7, wsNormal},          {0xFF, wsNormal},    {0x102, wsMaximized},
      {0xFFFFFF01, wsMinimized}, {0x100, wsNormal},
  };
  for (const auto& c : cases) EXPECT_EQ(StateFromValue(c.value), c.state) << std::hex << c.value;
}

// ---------------------------------------------------------------------------------------------
// Recent files

namespace {

// The registry key in memory.
class TMapStore : public TVTValueStore {
 public:
  std::map<std::wstring, std::wstring> Values;
  // A missing name returns false and leaves Value as it was, so a missing entry can be told apart
  // from an empty one.
  bool ReadString(const std::wstring& Name, std::wstring& Value) override {
    const auto it = Values.find(Name);
    if (it == Values.end()) return false;
    Value = it->second;
    return true;
  }
  void WriteString(const std::wstring& Name, const std::wstring& Value) override { Values[Name] = Value; }
  void DeleteValue(const std::wstring& Name) override { Values.erase(Name); }
};

// Entry names are this prefix followed by the numbers 1 to 9.
const std::wstring kBase = L"TfrmMain_MRUList";

std::vector<std::wstring> Names(const TVTMRUFileNames& list) { return list.FileNames(); }

}  // namespace

// Add returns false only when the name is already at the top. A name further down moves to the top
// instead of being added twice, and once nine names are held the oldest one is dropped.
TEST(MRURules, AddMovesToTopAndKeepsNine) {
  TVTMRUFileNames list;
  EXPECT_EQ(list.MaxSize(), 9);
  EXPECT_TRUE(list.Add(L"A"));
  EXPECT_TRUE(list.Add(L"B"));
  EXPECT_TRUE(list.Add(L"C"));
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"C", L"B", L"A"}));

  EXPECT_FALSE(list.Add(L"C")) << "already at the top";
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"C", L"B", L"A"}));

  EXPECT_TRUE(list.Add(L"A")) << "further down: moves to the top";
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"A", L"C", L"B"}));
  EXPECT_FALSE(list.Add(L"A"));

  EXPECT_TRUE(list.Add(L"a")) << "comparison is case-sensitive";
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"a", L"A", L"C", L"B"}));

  TVTMRUFileNames ten;
  for (int i = 1; i <= 10; ++i) ten.Add(L"F" + std::to_wstring(i));
  ASSERT_EQ(ten.Count(), 9u);
  EXPECT_EQ(ten.FileName(0), L"F10");
  EXPECT_EQ(ten.FileName(8), L"F2") << "the oldest, F1, is dropped";
}

// The accelerator is the index plus one. Every '&' in the path is doubled so that the menu shows
// it as a literal ampersand.
TEST(MRURules, MenuCaptions) {
  const struct {
    size_t index;
    const wchar_t* path;
    const wchar_t* caption;
  } cases[] = {
      {0, L"C:\\data\\SYS1.XMI", L"&1 C:\\data\\SYS1.XMI"},
      {8, L"D:\\x.xmi", L"&9 D:\\x.xmi"},
      {2, L"C:\\Tom & Jerry\\a.xmi", L"&3 C:\\Tom && Jerry\\a.xmi"},
      {1, L"&&", L"&2 &&&&"},
      {0, L"", L"&1 "},
  };
  for (const auto& c : cases) EXPECT_EQ(MenuCaption(c.index, c.path), c.caption) << c.index;
}

// Only entries 1 to 9 under kBase are read, so entry 10 and the other prefix are ignored. Values
// are trimmed of spaces and tabs. Blank values are skipped, files that do not exist are dropped,
// and entry 7 is dropped because after trimming it repeats entry 1.
TEST(MRURules, LoadListTrimsAndDropsEmptyMissingAndRepeatedEntries) {
  TMapStore store;
  store.Values = {
      {kBase + L"1", L"  C:\\one.xmi\t"}, {kBase + L"2", L""},
      // 3 is missing
      {kBase + L"4", L"   "},              {kBase + L"5", L"C:\\deleted.xmi"},
      {kBase + L"6", L"C:\\two.xmi"},      {kBase + L"7", L"C:\\one.xmi"},
      {kBase + L"9", L"C:\\three.xmi"},    {kBase + L"10", L"C:\\beyond.xmi"},
      {L"TfrmOther_MRUList1", L"C:\\other.xmi"},
  };
  const std::set<std::wstring> existing = {L"C:\\one.xmi", L"C:\\two.xmi", L"C:\\three.xmi",
                                           L"C:\\beyond.xmi", L"C:\\other.xmi"};
  std::vector<std::wstring> asked;
  TVTMRUFileNames list;
  EXPECT_FALSE(list.Loaded());
  list.LoadList(store, kBase, [&](const std::wstring& p) {
    asked.push_back(p);
    return existing.count(p) != 0;
  });
  EXPECT_TRUE(list.Loaded());
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"C:\\one.xmi", L"C:\\two.xmi", L"C:\\three.xmi"}));
  // Existence is asked with the trimmed path, never for blank values.
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"C:\\one.xmi", L"C:\\deleted.xmi", L"C:\\two.xmi",
                                              L"C:\\three.xmi"}));

  // Loading again replaces the list.
  store.Values = {{kBase + L"1", L"C:\\two.xmi"}};
  list.LoadList(store, kBase, [](const std::wstring&) { return true; });
  EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"C:\\two.xmi"}));
}

// SaveList writes entries 1 to N in list order and deletes the old entry 3 that is now past the
// end. Names outside the prefix are left alone.
TEST(MRURules, SaveListWritesExactlyTheList) {
  // A file deleted between runs: the remaining entries are renumbered and the old last value
  // does not come back as a second copy on the next start.
  TMapStore store;
  store.Values = {{kBase + L"1", L"A"}, {kBase + L"2", L"B"}, {kBase + L"3", L"C"}, {L"Other", L"kept"}};
  TVTMRUFileNames first;
  first.LoadList(store, kBase, [](const std::wstring& p) { return p != L"B"; });
  first.SaveList(store, kBase);
  EXPECT_EQ(store.Values, (std::map<std::wstring, std::wstring>{
                              {kBase + L"1", L"A"}, {kBase + L"2", L"C"}, {L"Other", L"kept"}}));

  TVTMRUFileNames second;
  second.LoadList(store, kBase, [](const std::wstring&) { return true; });
  EXPECT_EQ(Names(second), (std::vector<std::wstring>{L"A", L"C"}));

  // A tenth distinct file: values 1 to 9 in the new order, nothing numbered 10.
  for (int i = 1; i <= 10; ++i) second.Add(L"F" + std::to_wstring(i));
  second.SaveList(store, kBase);
  // Entry i holds F(11 - i): F10, the newest, is entry 1 and F2 is entry 9.
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(store.Values[kBase + std::to_wstring(i)], L"F" + std::to_wstring(11 - i));
  EXPECT_EQ(store.Values.count(kBase + L"10"), 0u);
  // Nine list entries plus the unrelated "Other" value.
  EXPECT_EQ(store.Values.size(), 10u);
}

// Before LoadList has run, SaveList writes and deletes nothing, even after an Add. This keeps an
// unread list from wiping the stored entries.
TEST(MRURules, ListNeverReadLeavesTheStoreAlone) {
  TMapStore store;
  store.Values = {{kBase + L"1", L"A"}, {kBase + L"2", L"B"}};
  const auto before = store.Values;

  TVTMRUFileNames empty;
  empty.SaveList(store, kBase);
  EXPECT_EQ(store.Values, before);

  TVTMRUFileNames added;
  added.Add(L"C");
  added.SaveList(store, kBase);
  EXPECT_EQ(store.Values, before);
}
