/*
 * Checks the vtplatform layer: conversion between wide text and both the system ANSI code page and
 * UTF-8, path joining and splitting, folder creation and existence checks, temporary files, the
 * per-user and shared data folders taken from the environment, and whole-file replacement. Inputs
 * are built from explicit UTF-16 units, and results are compared as hex or number strings so that
 * a failure shows the exact bytes or units. Tests tied to Windows-1252 skip on other code pages.
 * Tests that change environment variables put back the old value or unset it at the end. File
 * tests work inside a TTempDir.
 */
#include "platform/VTPlatform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#ifdef _WIN32
#include <windows.h>

#include "platform/VTPlatformWin.h"
#else
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <set>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/VTFileStream.h"

namespace vp = vtplatform;

namespace {

// Text from UTF-16 code units, written out so that the tests mean the same on every
// platform (a wide literal above the BMP is one unit on Linux, two on Windows).
std::wstring Units(std::initializer_list<unsigned> units) {
  // Each value becomes exactly one wchar_t, so code points above U+FFFF must be passed as two
  // surrogate values.
  std::wstring s;
  for (unsigned u : units) s += static_cast<wchar_t>(u);
  return s;
}

// Renders bytes as uppercase hex pairs separated by spaces, e.g. "\xC3\xA9" gives "C3 A9", so a
// mismatch shows the bytes instead of raw text.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // Reading as unsigned char keeps bytes above 0x7F from going negative when shifted and used as
  // an index.
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    // The high nibble comes first: 0xA9 gives 'A', then the low nibble gives '9'.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Writes each unit as a decimal number separated by spaces, e.g. {0xE9, 'b'} gives "233 98".
std::string HexUnits(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += (out.empty() ? "" : " ") + std::to_string(static_cast<unsigned long>(c));
  return out;
}

bool Is1252() { return vp::AnsiCodePage() == 1252; }

}  // namespace

// All 256 byte values must decode to 256 units and encode back to the same bytes, so the mapping
// loses nothing in either direction.
TEST(VTPlatformAnsi, EveryByteSurvivesTheRoundTrip) {
  if (!Is1252()) GTEST_SKIP() << "system code page " << vp::AnsiCodePage();
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::wstring text = vp::FromAnsi(all);
  // ASSERT stops here on a size mismatch, before the per-byte comparison runs on text of the wrong
  // length.
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(Hex(vp::ToAnsi(text)), Hex(all));
  // Distinct bytes give distinct characters.
  EXPECT_EQ(std::set<wchar_t>(text.begin(), text.end()).size(), 256u);
}

// The five bytes Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) are expected to map to the C1
// control with the same number, and NUL must survive as a real character.
TEST(VTPlatformAnsi, Windows1252Cases) {
  if (!Is1252()) GTEST_SKIP() << "system code page " << vp::AnsiCodePage();
  struct TCase {
    unsigned ch;
    unsigned char byte;
  };
  // Both directions.
  const TCase both[] = {
      {0x20AC, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008F, 0x8F}, {0x0090, 0x90},
      {0x009D, 0x9D}, {0x201A, 0x82}, {0x0178, 0x9F}, {0x017E, 0x9E}, {0x00A0, 0xA0},
      {0x00E9, 0xE9}, {0x00FF, 0xFF}, {0x0041, 0x41}, {0x0000, 0x00},
  };
  for (const TCase& c : both) {
    SCOPED_TRACE(c.ch);
    EXPECT_EQ(vp::ToAnsi(Units({c.ch})), std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(vp::FromAnsi(std::string(1, static_cast<char>(c.byte))), Units({c.ch}));
  }
  // Characters the code page cannot hold.
  for (unsigned ch : {0x4E00u, 0x0100u, 0x2603u, 0xFFFDu}) {
    SCOPED_TRACE(ch);
    // The unmappable character is replaced by '?' in place, and the letters around it are kept.
    EXPECT_EQ(vp::ToAnsi(Units({'a', ch, 'b'})), "a?b");
  }
  EXPECT_EQ(vp::ToAnsi(std::wstring()), "");
  EXPECT_EQ(vp::FromAnsi(std::string()), L"");
}

#ifndef _WIN32
// On this platform wchar_t holds one UTF-16 unit per element here, so ToAnsi must pair surrogates
// itself.
TEST(VTPlatformAnsi, CharactersAboveTheBmpBecomeOneQuestionMark) {
  EXPECT_EQ(vp::ToAnsi(Units({'x', 0xD83D, 0xDE00, 'y'})), "x?y");
  // The high surrogate is followed by 'y', not a low surrogate, so both surrogates stay unpaired
  // and each becomes its own '?'.
  EXPECT_EQ(vp::ToAnsi(Units({0xD83D, 'y', 0xDE00})), "?y?");
  // Byte 0x81 maps to U+0081, but U+0080 still has no byte, so ToAnsi is not a plain cut to the
  // low 8 bits.
  EXPECT_EQ(vp::ToAnsi(Units({0x80})), "?");  // not a character of Windows-1252
}

// The C library's own Windows-1252 table is an independent reference for the defined
// bytes of 80..9F (it rejects the five undefined ones).
TEST(VTPlatformAnsi, AgreesWithTheCLibraryCp1252) {
  // iconv_open reports failure as (iconv_t)-1, which is checked next.
  iconv_t cd = ::iconv_open("UTF-8", "CP1252");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1252 converter";
  for (int b = 0x80; b < 0x100; ++b) {
    // These five bytes are undefined in Windows-1252, and the C library rejects them, so they have
    // no reference value.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* inp = in;
    char* outp = out;
    // Every Windows-1252 character lies in the BMP, so one input byte needs at most three UTF-8
    // bytes; eight is enough.
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(::iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
    const std::string expect(out, static_cast<size_t>(outp - out));
    SCOPED_TRACE(b);
    // Both directions go through the UTF-8 functions too, so this test also relies on ToUtf8 and
    // FromUtf8 being right.
    EXPECT_EQ(Hex(vp::ToUtf8(vp::FromAnsi(std::string(in, 1)))), Hex(expect));
    EXPECT_EQ(Hex(vp::ToAnsi(vp::FromUtf8(expect))), Hex(std::string(in, 1)));
  }
  ::iconv_close(cd);
}
#endif

TEST(VTPlatformUtf8, EncodesAndDecodes) {
  struct TCase {
    std::wstring text;
    std::string utf8;
  };
  // The cases sit on encoding-length boundaries: 7FF/800 is the switch from two to three bytes,
  // FFFF is the last BMP unit, and surrogate pairs give four bytes.
  const TCase cases[] = {
      {L"", ""},
      {L"plain ASCII", "plain ASCII"},
      {Units({0x00E9}), "\xC3\xA9"},
      {Units({0x07FF, 0x0800}), "\xDF\xBF\xE0\xA0\x80"},
      {Units({0x20AC}), "\xE2\x82\xAC"},
      {Units({0xFFFF}), "\xEF\xBF\xBF"},
      {Units({0xD800, 0xDC00}), "\xF0\x90\x80\x80"},              // U+10000
      {Units({'a', 0xD83D, 0xDE00, 'b'}), "a\xF0\x9F\x98\x80" "b"},  // U+1F600
      {Units({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF"},              // U+10FFFF
      {Units({0x0000, 'z'}), std::string("\0z", 2)},
  };
  for (const TCase& c : cases) {
    // A failure shows which case failed by its expected bytes.
    SCOPED_TRACE(Hex(c.utf8));
    EXPECT_EQ(Hex(vp::ToUtf8(c.text)), Hex(c.utf8));
    EXPECT_EQ(HexUnits(vp::FromUtf8(c.utf8)), HexUnits(c.text));
  }
}

TEST(VTPlatformUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(vp::ToUtf8(Units({0xD800})), fffd);
  EXPECT_EQ(vp::ToUtf8(Units({0xDC00, 'x'})), fffd + "x");
  EXPECT_EQ(vp::ToUtf8(Units({0xD800, 'x'})), fffd + "x");
  // A low surrogate before a high one is not a pair, so each unit becomes one replacement
  // character.
  EXPECT_EQ(vp::ToUtf8(Units({0xDE00, 0xD83D})), fffd + fffd);  // the wrong order
}

TEST(VTPlatformUtf8, InvalidBytesBecomeReplacementCharacters) {
  const unsigned R = 0xFFFD;
  struct TCase {
    std::string utf8;
    std::wstring text;
  };
  // A lead byte cut short by a later byte gives one replacement, while overlong, surrogate and
  // out-of-range forms give one per byte. For "\xF0\x9F\x98\xC3\xA9", the first three bytes become
  // one R and C3 A9 still decodes to U+00E9.
  const TCase cases[] = {
      {"\xFF", Units({R})},
      {"a\x80" "b", Units({'a', R, 'b'})},                    // stray continuation byte
      {"\xC3", Units({R})},                                  // cut short at the end
      {"\xE2\x82" "b", Units({R, 'b'})},                      // cut short before text
      {"\xC0\xAF", Units({R, R})},                             // overlong
      {"\xE0\x80\xAF", Units({R, R, R})},                       // overlong
      {"\xED\xA0\x80", Units({R, R, R})},                       // an encoded surrogate
      {"\xF4\x90\x80\x80", Units({R, R, R, R})},                 // above U+10FFFF
      {"\xF0\x9F\x98", Units({R})},                            // three of four bytes
      {"\xF0\x9F\x98\xC3\xA9", Units({R, 0xE9})},
      {"\xF8\x88\x80\x80\x80", Units({R, R, R, R, R})},           // five-byte form
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Hex(c.utf8));
    EXPECT_EQ(HexUnits(vp::FromUtf8(c.utf8)), HexUnits(c.text));
  }
}

// Builds every BMP scalar value except the surrogate range D800..DFFF, which is 63,487 units.
TEST(VTPlatformUtf8, EveryCodePointSurvivesTheRoundTrip) {
  std::wstring all;
  for (unsigned u = 1; u < 0x10000; ++u)
    if (u < 0xD800 || u > 0xDFFF) all += static_cast<wchar_t>(u);
  // Steps of 0x3FF land exactly on U+10FFFF, since 0xFFFFF = 1023 * 1025. For U+1F600, 0xF600 >>
  // 10 = 0x3D gives D83D and 0xF600 & 0x3FF = 0x200 gives DE00.
  for (unsigned cp = 0x10000; cp <= 0x10FFFF; cp += 0x3FF)
    all += Units({0xD800 + ((cp - 0x10000) >> 10), 0xDC00 + ((cp - 0x10000) & 0x3FF)});
  // The check uses == inside EXPECT_TRUE, so a failure reports the expression instead of printing
  // the whole string.
  EXPECT_TRUE(vp::FromUtf8(vp::ToUtf8(all)) == all);
}

TEST(VTPlatformPath, JoinPath) {
  const wchar_t d = vp::PathDelimiter();
  const std::wstring sep(1, d);
  struct TCase {
    std::wstring a, b, expect;
  };
  // Exactly one separator is left between the parts, whether either side brought one. An empty
  // first part gives the second unchanged, and an empty second part leaves a trailing separator.
  const TCase cases[] = {
      {L"dir", L"file", L"dir" + sep + L"file"},
      {L"dir" + sep, L"file", L"dir" + sep + L"file"},
      {L"dir" + sep, sep + L"file", L"dir" + sep + L"file"},
      {L"dir", sep + L"file", L"dir" + sep + L"file"},
      {L"", L"file", L"file"},
      {L"dir", L"", L"dir" + sep},
      {sep, L"file", sep + L"file"},
      {L"a" + sep + L"b", L"c" + sep + L"d", L"a" + sep + L"b" + sep + L"c" + sep + L"d"},
#ifdef _WIN32
      {L"C:\\", L"file", L"C:\\file"},
      {L"dir/", L"file", L"dir/file"},
      {L"dir", L"/file", L"dir\\file"},
#endif
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE needs narrow text, so the wide parts are converted to UTF-8.
    SCOPED_TRACE(vp::ToUtf8(c.a + L" + " + c.b));
    EXPECT_EQ(vp::JoinPath(c.a, c.b), c.expect);
  }
  EXPECT_TRUE(d == L'/' || d == L'\\');
}

TEST(VTPlatformPath, ExtractFileDirAndName) {
  struct TCase {
    std::wstring path, dir, name;
  };
  // The folder part drops the trailing separator except at a root such as "/" or "C:\\". A path
  // ending in a separator has an empty name. On Windows both slash kinds and the drive colon split
  // the path.
  const TCase cases[] = {
      {L"/a/b/c.txt", L"/a/b", L"c.txt"},
      {L"/c.txt", L"/", L"c.txt"},
      {L"c.txt", L"", L"c.txt"},
      {L"a/b/", L"a/b", L""},
      {L"", L"", L""},
      {L"rel/x.xmi", L"rel", L"x.xmi"},
#ifdef _WIN32
      {L"C:\\dir\\file.xmi", L"C:\\dir", L"file.xmi"},
      {L"C:\\file.xmi", L"C:\\", L"file.xmi"},
      {L"C:file.xmi", L"C:", L"file.xmi"},
      {L"C:/dir/sub\\file.xmi", L"C:/dir/sub", L"file.xmi"},
      {L"dir\\file", L"dir", L"file"},
      {L"\\\\server\\share\\f", L"\\\\server\\share", L"f"},
#else
      {L"dir\\file", L"", L"dir\\file"},  // a backslash is an ordinary character here
      {L"/a/C:b", L"/a", L"C:b"},
#endif
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vp::ToUtf8(c.path));
    EXPECT_EQ(vp::ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(vp::ExtractFileName(c.path), c.name);
  }
}

TEST(VTPlatformFiles, ForceDirectoriesAndExistence) {
  TTempDir tmp;
  const std::wstring sep(1, vp::PathDelimiter());
  // The middle level has a non-ASCII name, so creation must handle characters outside ASCII.
  const std::wstring nested = tmp.File(L"one" + sep + L"tw\u00f6" + sep + L"three");
  EXPECT_FALSE(vp::DirectoryExists(nested));
  EXPECT_TRUE(vp::ForceDirectories(nested));
  EXPECT_TRUE(vp::DirectoryExists(nested));
  EXPECT_TRUE(vp::DirectoryExists(vp::ExtractFileDir(nested)));
  // FileExists is false for a folder, just as DirectoryExists is false for a file below.
  EXPECT_FALSE(vp::FileExists(nested));
  // Existing folders, with and without a trailing separator.
  EXPECT_TRUE(vp::ForceDirectories(nested));
  EXPECT_TRUE(vp::ForceDirectories(nested + sep));
  // A doubled trailing separator must still create the single folder "four".
  EXPECT_TRUE(vp::ForceDirectories(tmp.File(L"four" + sep + sep)));
  EXPECT_TRUE(vp::DirectoryExists(tmp.File(L"four")));
#ifdef _WIN32
  EXPECT_TRUE(vp::ForceDirectories(tmp.Path() + L"/five/six/"));
  EXPECT_TRUE(vp::DirectoryExists(tmp.File(L"five\\six")));
#endif
  // An empty path is a failure, not the current folder.
  EXPECT_FALSE(vp::ForceDirectories(L""));

  // A file in the way.
  const std::wstring file = tmp.File(L"plain.txt");
  { vp::TVTFileStream f(file, vp::TVTFileStream::TMode::Create); }
  EXPECT_TRUE(vp::FileExists(file));
  EXPECT_FALSE(vp::DirectoryExists(file));
  // A file in place of a parent folder makes ForceDirectories fail.
  EXPECT_FALSE(vp::ForceDirectories(vp::JoinPath(file, L"sub")));

  EXPECT_TRUE(vp::RemoveFile(file));
  EXPECT_FALSE(vp::FileExists(file));
  // Removing a file that is already gone returns false.
  EXPECT_FALSE(vp::RemoveFile(file));
  EXPECT_FALSE(vp::FileExists(L""));
  EXPECT_FALSE(vp::DirectoryExists(L""));
}

// CreateFolders names the folder it could not make and the system's reason; ForceDirectories
// reports the same failures as false.
TEST(VTPlatformFiles, CreateFoldersGivesTheReason) {
  TTempDir tmp;
  const std::wstring plain = tmp.File(L"plain.txt");
  { vp::TVTFileStream f(plain, vp::TVTFileStream::TMode::Create); }
  struct TCase {
    const char* what;
    std::wstring path;
    std::wstring named;  // the folder the message names
    std::string reason;
  };
  // Each message must read "Cannot create folder <named>: <reason>", where named is the folder
  // reported for that case, not always the full path.
  std::vector<TCase> cases = {
#ifdef _WIN32
      // Windows reports the missing path for the deeper folder and names the file itself.
      // The texts are the system's own (wine's differ from Windows').
      {"a parent that is a file", vp::JoinPath(plain, L"sub\\deeper"), plain,
       vp::LastErrorText(ERROR_ALREADY_EXISTS)},
      {"the folder is a file", plain + L"\\", plain, vp::LastErrorText(ERROR_ALREADY_EXISTS)},
      {"a name Windows refuses", tmp.File(L"a<b"), tmp.File(L"a<b"), vp::LastErrorText(ERROR_INVALID_NAME)},
#else
      {"a parent that is a file", vp::JoinPath(plain, L"sub/deeper"), vp::JoinPath(plain, L"sub/deeper"),
       "Not a directory"},
      {"the folder is a file", plain + L"/", plain, "Not a directory"},
#endif
  };
#ifndef _WIN32
  // Permission checks do not apply to root.
  const std::wstring locked = tmp.File(L"locked");
  ASSERT_TRUE(vp::ForceDirectories(locked));
  ::chmod(vp::NativePath(locked).c_str(), 0555);
  if (::geteuid() != 0)
    cases.push_back({"a read-only parent", vp::JoinPath(locked, L"new/sub"), vp::JoinPath(locked, L"new"),
                     "Permission denied"});
#endif
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      vp::CreateFolders(c.path);
      ADD_FAILURE() << "created";
    } catch (const vp::EVTPlatformError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot create folder " + vp::ToUtf8(c.named) + ": " + c.reason);
    }
    // ForceDirectories must turn the same failure into false without throwing.
    EXPECT_FALSE(vp::ForceDirectories(c.path));
  }
  // The failed attempts must not have removed or replaced the file in the way.
  EXPECT_TRUE(vp::FileExists(plain));
}

TEST(VTPlatformFiles, TempFileNamesAreNewDistinctEmptyFiles) {
  const std::wstring folder = vp::TempFolder();
  ASSERT_FALSE(folder.empty());
  // TempFolder ends with a separator, so names can be appended directly.
  EXPECT_TRUE(folder.back() == L'/' || folder.back() == L'\\');
  EXPECT_TRUE(vp::DirectoryExists(folder));

  std::set<std::wstring> names;
  for (int i = 0; i < 5; ++i) {
    const std::wstring name = vp::TempFileName(L"vtq");
    SCOPED_TRACE(vp::ToUtf8(name));
    // insert returns false for a name already seen, so five calls must give five distinct names.
    EXPECT_TRUE(names.insert(name).second);
    EXPECT_TRUE(vp::FileExists(name));
    EXPECT_EQ(vp::ExtractFileName(name).substr(0, 3), L"vtq");
    // Splitting and rejoining gives the name back, so there is no doubled separator between folder
    // and file.
    EXPECT_EQ(vp::JoinPath(vp::ExtractFileDir(name), vp::ExtractFileName(name)), name);
    vp::TVTFileStream f(name, vp::TVTFileStream::TMode::Read);
    // Each name is already a file of zero bytes, not just a free name.
    EXPECT_EQ(f.Size(), 0);
  }
  // The files made by TempFileName are left to the caller, so the test removes them.
  for (const std::wstring& name : names) EXPECT_TRUE(vp::RemoveFile(name));
}

TEST(VTPlatformFiles, LocalAppDataFolder) {
  const std::wstring dir = vp::LocalAppDataFolder();
  EXPECT_FALSE(dir.empty());
#ifndef _WIN32
  // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // The value is copied because a later setenv may overwrite the string getenv returned.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";

  ::setenv("XDG_DATA_HOME", "/x/data/", 1);
  // A trailing slash on XDG_DATA_HOME is dropped.
  EXPECT_EQ(vp::LocalAppDataFolder(), L"/x/data");
  ::setenv("HOME", "/home/u", 1);
  ::setenv("XDG_DATA_HOME", "relative", 1);
  // A relative XDG_DATA_HOME is ignored and the folder falls back to HOME.
  EXPECT_EQ(vp::LocalAppDataFolder(), L"/home/u/.local/share");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/u/", 1);
  // HOME's trailing slash does not become a doubled separator.
  EXPECT_EQ(vp::LocalAppDataFolder(), L"/home/u/.local/share");

  // Restores or unsets each variable, so later tests see the environment as it was.
  if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
#endif
}

TEST(VTPlatformFiles, CommonAppDataFolder) {
  const std::wstring dir = vp::CommonAppDataFolder();
  ASSERT_FALSE(dir.empty());
#ifndef _WIN32
  // The first absolute entry of $XDG_DATA_DIRS, else /usr/local/share.
  const char* old = std::getenv("XDG_DATA_DIRS");
  const std::string saved = old ? old : "";
  // Empty and relative entries are skipped, and a trailing slash is trimmed except for the root
  // "/" itself.
  const struct {
    const char* Value;  // nullptr: unset
    const wchar_t* Expected;
  } cases[] = {
      {nullptr, L"/usr/local/share"},
      {"", L"/usr/local/share"},
      {"/opt/share/:/usr/share", L"/opt/share"},
      {"rel/dir::/srv/data", L"/srv/data"},
      {"rel:other", L"/usr/local/share"},
      {"/", L"/"},
  };
  for (const auto& c : cases) {
    if (c.Value) ::setenv("XDG_DATA_DIRS", c.Value, 1); else ::unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(vp::CommonAppDataFolder(), c.Expected) << (c.Value ? c.Value : "(unset)");
  }
  if (old) ::setenv("XDG_DATA_DIRS", saved.c_str(), 1); else ::unsetenv("XDG_DATA_DIRS");
#else
  // The folder for all users, not the user's own.
  EXPECT_NE(dir.back(), L'\\');
  EXPECT_TRUE(vp::DirectoryExists(dir));
  // It must differ from the per-user folder.
  EXPECT_NE(dir, vp::LocalAppDataFolder());
#endif
}

#ifndef _WIN32
TEST(VTPlatformFiles, TempFolderFollowsTmpdir) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", "/var/tmp", 1);
  // The folder from TMPDIR gets a trailing separator added.
  EXPECT_EQ(vp::TempFolder(), L"/var/tmp/");
  ::setenv("TMPDIR", "", 1);
  // An empty TMPDIR counts as unset and gives /tmp/.
  EXPECT_EQ(vp::TempFolder(), L"/tmp/");
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
}
#endif

namespace {

std::string ReadAll(const std::wstring& path) {
  vp::TVTFileStream f(path, vp::TVTFileStream::TMode::Read);
  // The buffer is sized from Size and then cut to the count Read returns, so a short read yields a
  // shorter string.
  std::string bytes(static_cast<size_t>(f.Size()), '\0');
  bytes.resize(f.Read(&bytes[0], bytes.size()));
  return bytes;
}

}  // namespace

// A file is replaced whole through a temporary file beside it that does not outlive the call.
TEST(VTPlatformFiles, WriteFileReplacingReplacesTheWholeFile) {
  TTempDir tmp;
  const std::wstring file = tmp.File(L"s\u00e9ttings.txt");
  vp::WriteFileReplacing(file, std::string("first, longer content\r\n"));
  EXPECT_EQ(ReadAll(file), "first, longer content\r\n");
  // The shorter content must leave no tail of the longer one, and the embedded NUL must be kept.
  vp::WriteFileReplacing(file, std::string("new\0x", 5));
  EXPECT_EQ(ReadAll(file), std::string("new\0x", 5));
  vp::WriteFileReplacing(file, std::string());
  EXPECT_EQ(ReadAll(file), "");
  // Only the target name is left in the folder, so no temporary file outlives a call.
  EXPECT_EQ(TTempDir::Names(tmp.Path()), std::set<std::string>{vp::ToUtf8(vp::ExtractFileName(file))});
#ifndef _WIN32
  // Permission bits: owner-only for a new file, kept for a replaced one.
  struct stat st;
  const std::string native = vp::NativePath(file);
  ::unlink(native.c_str());
  // The old file was unlinked, so this write creates a new one, which must get mode 0600.
  vp::WriteFileReplacing(file, "x");
  ASSERT_EQ(::stat(native.c_str(), &st), 0);
  // Masking with 07777 drops the file-type bits and keeps only the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ::chmod(native.c_str(), 0640);
  vp::WriteFileReplacing(file, "y");
  ASSERT_EQ(::stat(native.c_str(), &st), 0);
  // A replaced file keeps the mode it had, 0640, instead of getting 0600.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

// Failures name the file and the reason, leave what was at the path, and remove the
// temporary file.
TEST(VTPlatformFiles, WriteFileReplacingFailsCleanly) {
  TTempDir tmp;
  const std::wstring folder = tmp.File(L"taken");
  ASSERT_TRUE(vp::ForceDirectories(folder));
  const std::wstring missing = vp::JoinPath(tmp.File(L"missing"), L"f.txt");
  struct TCase {
    const char* what;
    std::wstring path;
    std::string prefix;
  };
  // A folder at the path gives a "replace" message, while a missing parent folder gives a "write"
  // message.
  const TCase cases[] = {
      {"a folder at the path", folder, "Cannot replace file " + vp::ToUtf8(folder) + ": "},
      {"a missing folder", missing, "Cannot write file " + vp::ToUtf8(missing) + ": "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      vp::WriteFileReplacing(c.path, "data");
      ADD_FAILURE() << "written";
    } catch (const vp::EVTPlatformError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.substr(0, c.prefix.size()), c.prefix);
      // There must be text after the prefix, which is the reason.
      EXPECT_GT(msg.size(), c.prefix.size()) << "no reason given";
    }
  }
  EXPECT_TRUE(vp::DirectoryExists(folder));
  // A failed write does not create the missing parent folder.
  EXPECT_FALSE(vp::DirectoryExists(tmp.File(L"missing")));
  // Only "taken" remains, so no temporary file is left after either failure.
  EXPECT_EQ(TTempDir::Names(tmp.Path()), std::set<std::string>{"taken"});
  // An empty path throws instead of writing anywhere.
  EXPECT_THROW(vp::WriteFileReplacing(L"", "x"), vp::EVTPlatformError);
}

#ifndef _WIN32
// A link at the path is replaced by the file; what it pointed to stays as it was.
TEST(VTPlatformFiles, WriteFileReplacingReplacesALinkNotItsTarget) {
  TTempDir tmp;
  const std::wstring target = tmp.File(L"target.txt"), link = tmp.File(L"link.txt");
  vp::WriteFileReplacing(target, "target");
  ASSERT_EQ(::symlink(vp::NativePath(target).c_str(), vp::NativePath(link).c_str()), 0);
  vp::WriteFileReplacing(link, "new");
  // After the write the path holds a regular file, not the link.
  EXPECT_FALSE(vp::IsLink(link));
  EXPECT_EQ(ReadAll(link), "new");
  // The file the link pointed to keeps its old content.
  EXPECT_EQ(ReadAll(target), "target");
}
#endif
