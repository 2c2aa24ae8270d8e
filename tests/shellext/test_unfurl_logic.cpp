// The extension's rules that need no COM: accepted file names, command texts and buffers,
// which files are offered and what each command writes (on files built here), failure
// texts, the DllInstall command line and the registry entries of both registration modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "ShellextFixtures.h"
#include "layers/VTLayer.h"
#include "layers/VTLayerExtract.h"
#include "platform/TempDir.h"
#include "platform/VTPlatform.h"
#include "shellext/UnfurlLogic.h"
#include "xmit/VTXMIExtract.h"

namespace {

using namespace unfurl;

// IsAcceptedFileName judges only the text after the last dot of the last path component, in any
// letter case. "a.xmit2" and "a.xmi.txt" are refused by that last dot, and "C:\work.xmi\file"
// because its dot lies in a folder name. ".xmi" is accepted with no stem, and "a. .XMI" is
// accepted because only the final dot counts. An empty path is refused.
TEST(UnfurlLogic, AcceptsOnlyXmiAndXmitInAnyLetterCase) {
  struct {
    const wchar_t* Path;
    bool Accepted;
  } cases[] = {
      {L"C:\\work\\a.xmi", true},         {L"C:\\work\\a.XMIT", true},
      {L"C:\\work\\a.Xmit", true},        {L"a.xMi", true},
      {L"C:\\work\\a.xmit2", false},      {L"C:\\work\\a.xm", false},
      {L"C:\\work\\xmi", false},          {L"C:\\work\\a.txt", false},
      {L"C:\\work.xmi\\file", false},     {L"C:\\work\\a.xmi.txt", false},
      {L"C:\\work\\.xmi", true},          {L"C:\\work\\a.", false},
      {L"C:\\work\\a.XMI XMIT", false},   {L"C:\\work\\a. .XMI", true},
      {L"", false},                        {L"C:\\work\\a.mi", false},
      {L"a.X", false},                     {L"a.XM", false},
      {L"a.XMIT.", false},                 {L"a.MIT", false},
  };
  // The message prints the path's length before the path, which shows trailing spaces or dots that
  // the printed text alone can hide.
  for (const auto& c : cases)
    EXPECT_EQ(IsAcceptedFileName(c.Path), c.Accepted) << std::wstring(c.Path).size() << ":"
                                                      << testing::PrintToString(c.Path);
}

// A dot in a folder name never gives an extension, whichever separator is used. "C:\a.b\c" and
// "/x.y/z" give an empty string. With several dots, only the last one starts the extension:
// "c.d.e" gives ".e".
TEST(UnfurlLogic, ExtensionIsTakenFromTheLastPathComponent) {
  EXPECT_EQ(FileExtension(L"C:\\a.b\\c"), L"");
  EXPECT_EQ(FileExtension(L"C:\\a.b\\c.d.e"), L".e");
  EXPECT_EQ(FileExtension(L"/x.y/z"), L"");
  EXPECT_EQ(FileExtension(L"D:name.xmi"), L".xmi");
}

// ExtractToMenuText puts "Extract to " before the name, trimming nothing, so an empty name leaves
// the trailing space. SubfolderForCommand is false at offset 0 only and true at offsets 1 and 2.
TEST(UnfurlLogic, MenuTextsAndCommandOffsets) {
  EXPECT_EQ(ExtractToMenuText(L"A.B"), L"Extract to A.B");
  EXPECT_EQ(ExtractToMenuText(L""), L"Extract to ");
  EXPECT_FALSE(SubfolderForCommand(0));
  EXPECT_TRUE(SubfolderForCommand(1));
  EXPECT_TRUE(SubfolderForCommand(2));
}

// CopyTruncated writes at most Cch-1 characters and then a NUL, and returns the count written
// without the NUL. For example, Cch 5 gives "Expa" and returns 4. The help text needs Cch 20 to
// fit whole, so 19 cuts its last letter.
TEST(UnfurlLogic, CopyTruncatedEndsWithANulInsideTheBuffer) {
  struct {
    size_t Cch;
    const wchar_t* Want;
  } cases[] = {{1, L""}, {2, L"E"}, {5, L"Expa"}, {19, L"Expand the XMI Fil"},
               {20, L"Expand the XMI File"}, {64, L"Expand the XMI File"}};
  for (const auto& c : cases) {
    wchar_t wide[70];
    char narrow[70];
    // Both buffers are filled with '#' first, so anything written beyond the allowed size would
    // show.
    std::fill(std::begin(wide), std::end(wide), L'#');
    std::fill(std::begin(narrow), std::end(narrow), '#');
    EXPECT_EQ(CopyTruncated(kHelpText, wide, c.Cch), std::wcslen(c.Want));
    EXPECT_STREQ(wide, c.Want) << c.Cch;
    // Index Cch is the first element outside the allowed size; it must still hold '#'.
    EXPECT_EQ(wide[c.Cch], L'#') << c.Cch;
    // The narrow overload keeps the same truncation rule; its result is widened before comparing.
    CopyTruncated(kHelpText, narrow, c.Cch);
    EXPECT_EQ(std::wstring(narrow, narrow + std::strlen(narrow)), c.Want) << c.Cch;
    EXPECT_EQ(narrow[c.Cch], '#') << c.Cch;
  }
  // A size of 0 writes nothing, not even a NUL, and returns 0. A null buffer returns 0 even with a
  // nonzero size.
  wchar_t untouched = L'#';
  EXPECT_EQ(CopyTruncated(kHelpText, &untouched, 0), 0u);
  EXPECT_EQ(untouched, L'#');
  EXPECT_EQ(CopyTruncated(kHelpText, static_cast<wchar_t*>(nullptr), 10), 0u);
  char out[4];
  // In a narrow buffer each é is written as a single '?'. Three characters plus the NUL fill all 4
  // bytes.
  CopyTruncated(L"\u00e9t\u00e9", out, 4);
  EXPECT_STREQ(out, "?t?");
}

// MayReadContent accepts only the attribute values marked Read here. Each refused bit also refuses
// when it is combined with an accepted one, as in 0x400000 | 0x20, and a value with every bit set
// is refused.
TEST(UnfurlLogic, ContentIsReadOnlyOfFilesThatAreHere) {
  struct {
    uint32_t Attributes;
    bool Read;
  } cases[] = {{0x20, true},          {0x80, true},        {0x01 | 0x20, true},
               {0x10, false},         {0x1000, false},     {0x400000 | 0x20, false},
               {0x40000, false},      {0xFFFFFFFFu, false}};
  for (const auto& c : cases) EXPECT_EQ(MayReadContent(c.Attributes), c.Read) << std::hex << c.Attributes;
}

// ---- Offers and commands on files built here ----

using shellfix::Bytes;

// The name is joined under the temporary folder, and the data are written through the native form
// of that path. The joined path is returned, because that is the form TUnfurlSelection is given.
std::wstring Write(const TTempDir& tmp, const std::wstring& name, const Bytes& data) {
  const std::wstring f = vtplatform::JoinPath(tmp.Path(), name);
  vttest::WriteFile(vtplatform::NativePath(f), data);
  return f;
}

// Every file below dir: path relative to it ("/" between names) and size, sorted.
using TListing = std::vector<std::pair<std::string, uintmax_t>>;
// Only regular files are listed, with '/' separators whatever the platform. Sorting makes two
// listings comparable with == however the iterator ordered them.
TListing ListTree(const std::wstring& dir) {
  namespace fs = std::filesystem;
  const fs::path root(vtplatform::NativePath(dir));
  TListing out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.emplace_back(fs::relative(e.path(), root).generic_string(), e.file_size());
  std::sort(out.begin(), out.end());
  return out;
}

// Paths must match exactly, so a file inside a folder needs its folder prefix.
bool Has(const TListing& l, const std::string& path) {
  return std::any_of(l.begin(), l.end(), [&](const auto& e) { return e.first == path; });
}

// The listing of dir without the selected file itself.
TListing Written(const std::wstring& dir, const std::wstring& file) {
  TListing l = ListTree(dir);
  // The selected file lies at the top of dir. Its bare name, converted to UTF-8 as the listing is,
  // matches its entry, so what remains is only what a command wrote.
  const std::string name = vtplatform::ToUtf8(vtplatform::ExtractFileName(file));
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& e) { return e.first == name; }), l.end());
  return l;
}

// Each row holds a file name and a maker of its bytes, the expected result of Examine, and the
// target kind, name and all-levels flag read after it. Rows that are refused or fail to parse
// expect an empty target and no all-levels item.
struct TOfferCase {
  const char* Label;
  const wchar_t* Name;
  Bytes (*Make)();
  TUnfurlOffer Offer;
  TUnfurlTargetKind Kind;
  const wchar_t* Target;
  bool AllLevels;
};

// Offered by name (.xmi, .xmit) when a data set is inside; by content (tapes, ZIP archives
// leading to one data set) under any name; XMIT files under other names, ZIP archives of
// several data sets or none, and text never.
TEST(UnfurlSelection, OffersByNameOrByContent) {
  using K = TUnfurlTargetKind;
  using O = TUnfurlOffer;
  // The rows show that the name decides for .xmi and .xmit. The same ZIP of text is uoRefused as
  // text.zip but uoParseFailed as text.xmi. A tape is tkTape named after its volume, or after its
  // file name without the extension when it has no labels ("blank"). A tape of one data set
  // becomes tkDataSet named after that data set.
  const TOfferCase cases[] = {
      {"plain library", L"lib.xmi", shellfix::PlainLibrary, O::uoOffered, K::tkDataSet, L"PLAIN.LIB", false},
      {"library under another name", L"lib.bin", shellfix::PlainLibrary, O::uoRefused, K::tkDataSet, L"", false},
      {"nested library", L"nested.XMIT", shellfix::NestedLibrary, O::uoOffered, K::tkDataSet, L"OUTER.LIB", true},
      {"damaged nested library", L"damaged.xmi", shellfix::DamagedNestedLibrary, O::uoOffered, K::tkDataSet, L"OUTER.LIB", true},
      {"tape of two", L"two.aws", [] { return shellfix::TwoDataSetTape(); }, O::uoOffered, K::tkTape, L"TAPE01", true},
      {"compressed tape of two", L"two.het", [] { return shellfix::TwoDataSetTape(vttest::tapew::TComp::Zlib); },
       O::uoOffered, K::tkTape, L"TAPE01", true},
      {"tape without extension", L"TAPEFILE", [] { return shellfix::TwoDataSetTape(); }, O::uoOffered, K::tkTape, L"TAPE01", true},
      {"tape named as a transmission", L"tape.xmi", [] { return shellfix::TwoDataSetTape(); }, O::uoOffered, K::tkTape, L"TAPE01", true},
      {"tape of one", L"one.aws", shellfix::OneDataSetTape, O::uoOffered, K::tkDataSet, L"ONLY.TEXT", true},
      {"archive of one library and a text", L"one.zip",
       [] { return shellfix::Zip({{"lib.xmi", shellfix::PlainLibrary()}, {"readme.txt", shellfix::Text("read me")}}); },
       O::uoOffered, K::tkDataSet, L"PLAIN.LIB", false},
      {"tape without labels", L"blank.aws", shellfix::UnlabelledTape, O::uoOffered, K::tkTape, L"blank", true},
      {"archive of one tape and a text", L"tape.zip",
       [] { return shellfix::Zip({{"vol/two.het", shellfix::TwoDataSetTape()}, {"readme.txt", shellfix::Text("x")}}); },
       O::uoOffered, K::tkTape, L"TAPE01", true},
      {"archive of one unlabelled tape", L"tape.zip",
       [] { return shellfix::Zip({{"vol/blank.het", shellfix::UnlabelledTape()}}); },
       O::uoOffered, K::tkTape, L"blank", true},
      {"archive of two libraries", L"two.zip",
       [] { return shellfix::Zip({{"a.xmi", shellfix::PlainLibrary()}, {"b.xmi", shellfix::NestedLibrary()}}); },
       O::uoRefused, K::tkDataSet, L"", false},
      {"archive of text", L"text.zip", [] { return shellfix::Zip({{"a.txt", shellfix::Text("hello")}}); },
       O::uoRefused, K::tkDataSet, L"", false},
      {"archive named as a transmission", L"text.xmi", [] { return shellfix::Zip({{"a.txt", shellfix::Text("hello")}}); },
       O::uoParseFailed, K::tkDataSet, L"", false},
      {"text named as a transmission", L"notes.xmi", [] { return shellfix::Text("not a transmission\r\n"); },
       O::uoParseFailed, K::tkDataSet, L"", false},
      {"text named as a tape", L"notes.aws", [] { return shellfix::Text("not a tape\r\n"); }, O::uoRefused,
       K::tkDataSet, L"", false},
      {"cut library", L"cut.xmi",
       [] {
         // Cutting the library to half its bytes leaves a transmission that does not parse, so the
         // .xmi name gives uoParseFailed.
         Bytes b = shellfix::PlainLibrary();
         b.resize(b.size() / 2);
         return b;
       },
       O::uoParseFailed, K::tkDataSet, L"", false},
  };
  // One folder serves every row. Both "tape.zip" rows write the same file, and each is examined
  // right after it is written.
  TTempDir tmp;
  for (const TOfferCase& c : cases) {
    TUnfurlSelection s(Write(tmp, c.Name, c.Make()));
    // Examine must run first; TargetKind, TargetName and OffersAllLevels read what it found.
    EXPECT_EQ(s.Examine(), c.Offer) << c.Label;
    EXPECT_EQ(s.TargetKind(), c.Kind) << c.Label;
    EXPECT_EQ(s.TargetName(), c.Target) << c.Label;
    EXPECT_EQ(s.OffersAllLevels(), c.AllLevels) << c.Label;
  }
  // A file that is not there: the box for a transmission's name, else nothing.
  EXPECT_EQ(TUnfurlSelection(vtplatform::JoinPath(tmp.Path(), L"gone.xmi")).Examine(), TUnfurlOffer::uoParseFailed);
  EXPECT_EQ(TUnfurlSelection(vtplatform::JoinPath(tmp.Path(), L"gone.aws")).Examine(), TUnfurlOffer::uoRefused);
}

// The entries of a large archive are not looked into while the menu opens; under a
// transmission's name it is looked into all the same.
TEST(UnfurlSelection, LargeArchivesAreOfferedOnlyByName) {
  // An archive of kMaxZipEntriesExamined entries is still looked into; with one entry more,
  // lib.zip is refused. The same bytes named lib.xmi are offered at both sizes.
  TTempDir tmp;
  for (size_t entries : {kMaxZipEntriesExamined, kMaxZipEntriesExamined + 1}) {
    // One library is padded with text entries named doc1.txt, doc2.txt and so on. The archive
    // always leads to exactly one data set, and only its entry count changes.
    std::vector<std::pair<std::string, Bytes>> files = {{"lib.xmi", shellfix::PlainLibrary()}};
    while (files.size() < entries) files.push_back({"doc" + std::to_string(files.size()) + ".txt", shellfix::Text("x")});
    const Bytes zip = shellfix::Zip(files);
    const bool small = entries <= kMaxZipEntriesExamined;
    EXPECT_EQ(TUnfurlSelection(Write(tmp, L"lib.zip", zip)).Examine(),
              small ? TUnfurlOffer::uoOffered : TUnfurlOffer::uoRefused) << entries;
    EXPECT_EQ(TUnfurlSelection(Write(tmp, L"lib.xmi", zip)).Examine(), TUnfurlOffer::uoOffered) << entries;
  }
}

// The test needs the sample files under VT_TERSE_DIR and is skipped without them. The packed file
// is offered as a data set named by its whole file name, ".PACK" included, with no all-levels
// item.
TEST(UnfurlSelection, ATerseFileIsOfferedUnderItsOwnName) {
  const std::string file = std::string(VT_TERSE_DIR) + "/TERSED/FB.ALPHABET.TXT.PACK";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no TERSE files in " << VT_TERSE_DIR;
  TUnfurlSelection s(vtplatform::FromUtf8(file));
  ASSERT_EQ(s.Examine(), TUnfurlOffer::uoOffered);
  EXPECT_EQ(s.TargetKind(), TUnfurlTargetKind::tkDataSet);
  EXPECT_EQ(s.TargetName(), L"FB.ALPHABET.TXT.PACK");
  EXPECT_FALSE(s.OffersAllLevels());
}

// The plain library gets two menu texts and the tape three. In both, CommandCount is one more than
// the number of texts (3 and 4).
TEST(UnfurlSelection, MenuTextsAndCommandsFollowTheOffer) {
  TTempDir tmp;
  TUnfurlSelection plain(Write(tmp, L"lib.xmi", shellfix::PlainLibrary()));
  ASSERT_EQ(plain.Examine(), TUnfurlOffer::uoOffered);
  EXPECT_EQ(plain.MenuTexts(), (std::vector<std::wstring>{L"Extract Here", L"Extract to PLAIN.LIB"}));
  EXPECT_EQ(plain.CommandCount(), 3u);
  TUnfurlSelection tape(Write(tmp, L"two.aws", shellfix::TwoDataSetTape()));
  ASSERT_EQ(tape.Examine(), TUnfurlOffer::uoOffered);
  EXPECT_EQ(tape.MenuTexts(), (std::vector<std::wstring>{L"Extract Here", L"Extract to TAPE01",
                                                         L"Extract All Levels to TAPE01"}));
  EXPECT_EQ(tape.CommandCount(), 4u);
  using C = TUnfurlCommand;
  // CommandFor maps offset 0 to Extract Here and offset 1 to Extract To. Offset 2 gives All Levels
  // only where that item is offered, else Extract To, and offset 3 gives Extract To for both.
  const struct {
    unsigned Offset;
    C Plain, AllLevels;
  } cases[] = {{0, C::ucExtractHere, C::ucExtractHere},
               {1, C::ucExtractTo, C::ucExtractTo},
               {2, C::ucExtractTo, C::ucExtractAllLevels},
               {3, C::ucExtractTo, C::ucExtractTo}};
  for (const auto& c : cases) {
    EXPECT_EQ(plain.CommandFor(c.Offset), c.Plain) << c.Offset;
    EXPECT_EQ(tape.CommandFor(c.Offset), c.AllLevels) << c.Offset;
  }
  // Before a file is examined (or after it was refused) the menu has its two plain items.
  EXPECT_EQ(TUnfurlSelection().MenuTexts(), (std::vector<std::wstring>{L"Extract Here", L"Extract to "}));
}

// The layer extraction's own result for a node of file, into a folder of its own.
TListing ReferenceLayers(const std::wstring& file, bool tape, bool subfolder) {
  // ExtractLayers starts from the tree's root for a tape, else from DataSetNode(L""), and writes
  // into a fresh folder. The listing is taken before that folder is removed on return.
  TTempDir ref;
  TVTLayerTree tree(file);
  TVTExtractOptions o;
  o.Subfolder = subfolder;
  ExtractLayers(tape ? tree.Root() : tree.DataSetNode(L""), ref.Path(), o, nullptr);
  return ListTree(ref.Path());
}

// A tape of several data sets: each data set into its own folder, here or in the volume's.
TEST(UnfurlSelection, ATapesDataSetsGoIntoFoldersOfTheirOwn) {
  // Each offset gets its own folder, because Run writes beside the file and the results of several
  // commands would mix.
  const struct {
    unsigned Offset;
    const char* Prefix;  // where the data sets' folders go
  } cases[] = {{0, ""}, {1, "TAPE01/"}, {2, "TAPE01/"}};
  for (const auto& c : cases) {
    TTempDir tmp;
    const std::wstring file = Write(tmp, L"two.aws", shellfix::TwoDataSetTape());
    TUnfurlSelection s(file);
    ASSERT_EQ(s.Examine(), TUnfurlOffer::uoOffered);
    // Run returns the outcome; Information is true when the extraction succeeded.
    const TUnfurlOutcome out = s.Run(c.Offset);
    EXPECT_TRUE(out.Information) << c.Offset;
    // Two data sets give two lines, joined by a single '\n'.
    EXPECT_EQ(std::count(out.Text.begin(), out.Text.end(), L'\n'), 1) << "a line per data set";
    const TListing got = Written(tmp.Path(), file);
    const std::string prefix = c.Prefix;
    EXPECT_TRUE(Has(got, prefix + "FIRST.TEXT/FIRST.TEXT.txt")) << c.Offset;
    EXPECT_TRUE(Has(got, prefix + "SECOND.TEXT/SECOND.TEXT.txt")) << c.Offset;
    // The same files as the layer extraction writes for the tape.
    TListing want = ReferenceLayers(file, true, false);
    for (auto& e : want) e.first = prefix + e.first;
    EXPECT_EQ(got, want) << c.Offset;
  }
}

// A library holding a library: "Extract to" writes the inner library as a member's file,
// "Extract All Levels" unpacks it into a folder named after its data set.
TEST(UnfurlSelection, AllLevelsUnpacksNestedLibrariesAndExtractToDoesNot) {
  // Offset 1 is Extract To and offset 2 is Extract All Levels, each tried in a fresh folder.
  for (unsigned offset : {1u, 2u}) {
    TTempDir tmp;
    const std::wstring file = Write(tmp, L"nested.xmi", shellfix::NestedLibrary());
    TUnfurlSelection s(file);
    ASSERT_EQ(s.Examine(), TUnfurlOffer::uoOffered);
    const TUnfurlOutcome out = s.Run(offset);
    EXPECT_TRUE(out.Information);
    const TListing got = Written(tmp.Path(), file);
    EXPECT_TRUE(Has(got, "OUTER.LIB/README.txt")) << offset;
    // A file from the inner library exists only after offset 2; offset 1 leaves that library
    // packed as a member's file.
    EXPECT_EQ(Has(got, "OUTER.LIB/INNER.LIB/HELLO.txt"), offset == 2) << offset;
    if (offset == 2) {
      // Offset 2 equals the layer extraction from the data-set node with Subfolder set.
      EXPECT_EQ(got, ReferenceLayers(file, false, true));
      EXPECT_NE(out.Text.find(L"\n"), std::wstring::npos) << "a line per library";
    } else {
      // Offset 1 is compared with what the transmission parser itself writes for all the members.
      TTempDir ref;
      TVTXMIParser p;
      p.LoadXMIFile(file);
      EXPECT_EQ(out.Text.substr(0, 9), L"Extracted");
      ExtractAllMembers(p, ref.Path(), true);
      EXPECT_EQ(got, ListTree(ref.Path()));
    }
  }
}

// The data set of a ZIP archive's one transmission and of a tape's one file, as if the
// file were that transmission.
TEST(UnfurlSelection, TheOneDataSetInsideIsExtractedAsAFileOfItsOwn) {
  // The transmission sits in "dir/" inside the archive, yet its library's folder appears directly
  // beside the archive. The tape's single data set is written as ONLY.TEXT.txt at the top.
  const struct {
    const wchar_t* Name;
    Bytes (*Make)();
    const char* Want;
  } cases[] = {
      {L"one.zip", [] { return shellfix::Zip({{"dir/lib.xmi", shellfix::PlainLibrary()}}); }, "PLAIN.LIB/BETA.txt"},
      {L"one.aws", shellfix::OneDataSetTape, "ONLY.TEXT.txt"},
  };
  for (const auto& c : cases) {
    TTempDir tmp;
    const std::wstring file = Write(tmp, c.Name, c.Make());
    TUnfurlSelection s(file);
    ASSERT_EQ(s.Examine(), TUnfurlOffer::uoOffered);
    // Offset 1 is Extract To; success text begins with "Extracted".
    EXPECT_EQ(s.Run(1).Text.substr(0, 9), L"Extracted");
    EXPECT_TRUE(Has(Written(tmp.Path(), file), c.Want)) << testing::PrintToString(c.Name);
  }
}

// A nested library that does not load: its own member name is in the message; the levels
// above stay extractable.
TEST(UnfurlSelection, ADamagedNestedLibraryFailsNamingItsLayer) {
  TTempDir tmp;
  const std::wstring file = Write(tmp, L"damaged.xmi", shellfix::DamagedNestedLibrary());
  TUnfurlSelection s(file);
  ASSERT_EQ(s.Examine(), TUnfurlOffer::uoOffered);
  // Run reports this failure by throwing rather than through the outcome, so FAIL is reached only
  // when nothing was thrown.
  try {
    s.Run(2);
    FAIL() << "no error";
  } catch (const EVTLayerError& e) {
    // The error's path is the selected file's full path with the inner member's name after a '/'.
    EXPECT_EQ(e.Path(), file + L"/BROKEN");
    const std::wstring text = FailureText(e, file);
    // FailureText puts the file's bare name where the full path was, then ": " and the error's own
    // text.
    EXPECT_EQ(text.substr(0, 20), L"damaged.xmi/BROKEN: ") << vtplatform::ToUtf8(text);
    EXPECT_GT(text.size(), 20u);
  }
  // Extract Here does not unpack the inner library, so it still succeeds. Its members land
  // directly beside the file, as README.txt shows.
  EXPECT_EQ(s.Run(0).Text.substr(0, 9), L"Extracted");
  EXPECT_TRUE(Has(Written(tmp.Path(), file), "README.txt"));
}

// FailureText shortens only a layer path that starts with the selected file's path; "other/X" is
// left whole. A plain exception gives its message, widened.
TEST(UnfurlSelection, FailureTextsNameTheLayerByTheFilesName) {
  const std::wstring file = vtplatform::JoinPath(L"dl", L"tape.aws");
  EXPECT_EQ(FailureText(EVTLayerError(file + L"/FIRST.TEXT", "block 3 is damaged"), file),
            L"tape.aws/FIRST.TEXT: block 3 is damaged");
  EXPECT_EQ(FailureText(EVTLayerError(file, "not a tape"), file), L"tape.aws: not a tape");
  EXPECT_EQ(FailureText(EVTLayerError(L"other/X", "bad"), file), L"other/X: bad");
  EXPECT_EQ(FailureText(std::runtime_error("Cannot create C:\\x: Access is denied"), file),
            L"Cannot create C:\\x: Access is denied");
}

// A CR LF inside a message becomes a line break, and the outcome's lines are joined with '\n'.
// Past the limit the rest is counted: five with limit 3 show a, b, c and "... and 2 more". No
// messages give an empty text.
TEST(UnfurlSelection, OutcomeTextShowsTheFirstLinesAndCountsTheRest) {
  const struct {
    std::vector<std::wstring> Messages;
    size_t Max;
    std::wstring Want;
  } cases[] = {
      {{L"one"}, 3, L"one"},
      {{L"one\r\ntwo", L"three"}, 3, L"one\ntwo\nthree"},
      {{L"a", L"b", L"c", L"d", L"e"}, 3, L"a\nb\nc\n... and 2 more"},
      {{}, 3, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(OutcomeText(c.Messages, c.Max), c.Want);
}

// IsPerUserCommandLine is true only for the whole word "user" in any letter case. A leading space,
// a longer word or a prefix gives false, and so does a null pointer.
TEST(UnfurlLogic, PerUserOnlyForTheWordUser) {
  struct {
    const wchar_t* CmdLine;
    bool PerUser;
  } cases[] = {{L"user", true},  {L"USER", true},  {L"uSeR", true},   {L"", false},
               {L"users", false}, {L"use", false}, {L" user", false}, {nullptr, false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsPerUserCommandLine(c.CmdLine), c.PerUser)
        << (c.CmdLine ? testing::PrintToString(c.CmdLine) : "null");
}

// Entries are compared by position, so their order is part of the rules. Per user, the class key
// moves under "Software\Classes\" in the current user's root. The approval entry always goes to
// the local machine and is marked optional in both modes. The server path is written exactly as
// given.
TEST(UnfurlLogic, RegistrationEntriesOfBothModes) {
  const std::wstring server = L"C:\\PROGRA~1\\Unfurl.dll";
  for (bool perUser : {false, true}) {
    const std::wstring cls = std::wstring(perUser ? L"Software\\Classes\\" : L"") +
                             L"CLSID\\{CE81C6AB-D4D8-4994-8785-1195BCCE634F}";
    const TRegRoot root = perUser ? TRegRoot::rrCurrentUser : TRegRoot::rrClassesRoot;
    const std::vector<TRegEntry> want = {
        {root, cls, L"", L"UnfurlContextMenu Object"},
        {root, cls + L"\\InprocServer32", L"", server},
        {root, cls + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {root, cls + L"\\Version", L"", L"1.0"},
        {root, cls + L"\\TypeLib", L"", L"{66BD0502-2648-4B17-B1B7-60D7E3E0624C}"},
        {TRegRoot::rrLocalMachine,
         L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved",
         L"{CE81C6AB-D4D8-4994-8785-1195BCCE634F}", L"UnfurlContextMenu Object", true},
        // Per user the handler goes with the class to the user's own classes: a user without
        // administrator rights cannot create keys in the machine's classes.
        {root,
         std::wstring(perUser ? L"Software\\Classes\\" : L"") +
             L"*\\shellex\\ContextMenuHandlers\\UnfurlContextMenu",
         L"", L"{CE81C6AB-D4D8-4994-8785-1195BCCE634F}"},
    };
    const std::vector<TRegEntry> got = RegistrationEntries(perUser, server);
    // Sizes are checked first so the loop below stays in range.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].Root, want[i].Root) << perUser << " " << i;
      EXPECT_EQ(got[i].Key, want[i].Key) << perUser << " " << i;
      EXPECT_EQ(got[i].ValueName, want[i].ValueName) << perUser << " " << i;
      EXPECT_EQ(got[i].Data, want[i].Data) << perUser << " " << i;
      EXPECT_EQ(got[i].Optional, want[i].Optional) << perUser << " " << i;
    }
  }
}

// Unregistration removes what registration wrote, each key after its subkeys.
TEST(UnfurlLogic, UnregistrationRemovesEveryWrittenKeyChildrenFirst) {
  // Every registered entry needs a removal step with its root and key. A value step must also
  // match the value name; a key step covers every value under its key.
  for (bool perUser : {false, true}) {
    const std::vector<TRegRemoval> steps = UnregistrationSteps(perUser);
    for (const TRegEntry& e : RegistrationEntries(perUser, L"x")) {
      bool removed = false;
      for (const TRegRemoval& r : steps)
        if (r.Root == e.Root && r.Key == e.Key && (!r.IsValue || r.ValueName == e.ValueName))
          removed = true;
      EXPECT_TRUE(removed) << perUser << " " << testing::PrintToString(e.Key);
    }
    // For each pair of steps i before j: if i removes a key, j must not remove a key under it. For
    // example, removing cls before "cls\InprocServer32" fails. The test adds "\" to the key so
    // that a sibling that merely starts with the same letters is not taken for a subkey.
    for (size_t i = 0; i < steps.size(); ++i)
      for (size_t j = i + 1; j < steps.size(); ++j)
        EXPECT_FALSE(!steps[i].IsValue && steps[j].Root == steps[i].Root &&
                     steps[j].Key.compare(0, steps[i].Key.size() + 1, steps[i].Key + L"\\") == 0)
            << "a key is deleted before its subkey " << i << " " << j;
  }
}

}  // namespace
