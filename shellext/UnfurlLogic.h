// The parts of the Unfurl shell extension that need no COM: its identifiers, the menu and
// message texts, which files it accepts and what its commands do with them, and the registry
// entries it writes and removes. Kept free of <windows.h> so that the rules are tested on
// their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace unfurl {

// Identifiers in their registry form (braces, upper-case hexadecimal).
inline const wchar_t kCLSIDText[] = L"{CE81C6AB-D4D8-4994-8785-1195BCCE634F}";
inline const wchar_t kIIDText[] = L"{EB207E93-EC34-4B23-9C53-5687D43B5D40}";
inline const wchar_t kLIBIDText[] = L"{66BD0502-2648-4B17-B1B7-60D7E3E0624C}";
constexpr unsigned short kTypeLibMajor = 1;
constexpr unsigned short kTypeLibMinor = 0;

// Class name and description, as the type library's coclass entry holds them.
inline const wchar_t kClassName[] = L"UnfurlContextMenu";
inline const wchar_t kClassDescription[] = L"UnfurlContextMenu Object";

// Menu, help and message texts.
inline const wchar_t kMenuText[] = L"Expand XMI File";
inline const wchar_t kExtractHereText[] = L"Extract Here";
inline const wchar_t kExtractToText[] = L"Extract to ";
inline const wchar_t kExtractAllLevelsText[] = L"Extract All Levels to ";
inline const wchar_t kHelpText[] = L"Expand the XMI File";
inline const wchar_t kParseFailedText[] = L"Parse Failed";
inline const wchar_t kCaption[] = L"Unfurl";
inline const char kRegistryErrorText[] = "Error creating system registry entry";

// Command identifiers claimed in the shell's menu: "Extract Here", "Extract to ", and the
// popup item itself; one more where "Extract All Levels to " is offered.
constexpr unsigned kCommandCount = 3;

// The extension of path with its dot ("" when the file name has none): the part from the
// last dot of the last path component.
std::wstring FileExtension(const std::wstring& path);
// True when the file's extension is .xmi or .xmit in any letter case.
bool IsAcceptedFileName(const std::wstring& path);
// The text of the second command: "Extract to " and the data set name.
std::wstring ExtractToMenuText(const std::wstring& dsName);
// Command offset 0 extracts into the file's folder; every other one into the data set's
// subfolder.
inline bool SubfolderForCommand(unsigned offset) { return offset != 0; }

// Copies text into buf of cch elements, cut so that it ends with a NUL within them; writes
// nothing when buf is null or cch is 0. Returns the characters copied without the NUL.
size_t CopyTruncated(const std::wstring& text, wchar_t* buf, size_t cch);
// The same for a narrow buffer: characters above 0x7F become '?' (the texts are ASCII).
size_t CopyTruncated(const std::wstring& text, char* buf, size_t cch);

// True when a file with these attributes (GetFileAttributes) may be read to learn what it is:
// not a folder, and not a file held elsewhere (offline, or a cloud placeholder that reading
// would download).
bool MayReadContent(uint32_t attributes);

// ---- What a selected file offers and what its commands do ----

// How the handler answers for one selected file: no menu; the "Parse Failed" box and no
// menu (a file named .xmi or .xmit that holds no data set); the menu.
enum class TUnfurlOffer { uoRefused, uoParseFailed, uoOffered };

// What the commands work on, found down the one path through layers that hold one layer (a
// ZIP archive of one transmission or tape, a TERSE file, a tape with one file): one data
// set, or every data set of a tape that holds several.
enum class TUnfurlTargetKind { tkDataSet, tkTape };

// The commands of the popup, by command offset.
enum class TUnfurlCommand { ucExtractHere, ucExtractTo, ucExtractAllLevels };

// What a command reports: the text of its box, and whether it is the information box of a
// completed extraction (else a plain box, as for "Unknown Extract Type").
struct TUnfurlOutcome {
  std::wstring Text;
  bool Information = true;
};

// The outcome lines shown at most in one box; the rest are counted.
constexpr size_t kMaxOutcomeLines = 20;
// A ZIP archive with more entries than this is not looked into when the menu opens (each
// entry's first bytes are inflated to see what it is).
constexpr size_t kMaxZipEntriesExamined = 100;

// One selected file: what it offers (Examine), the menu's texts, and the commands. Files
// named .xmi or .xmit are offered when they hold a data set, as before; other files by their
// content alone when they are an AWS or HET tape image, a TERSE file, or a ZIP archive whose
// one layer is a transmission or a tape. An XMIT file under another name is not offered. The
// file is not held open between the calls: every call opens it again.
class TUnfurlSelection {
 public:
  TUnfurlSelection() = default;
  explicit TUnfurlSelection(std::wstring file) : FFileName(std::move(file)) {}

  // Reads what the menu needs and says what the file offers.
  TUnfurlOffer Examine();

  const std::wstring& FileName() const { return FFileName; }
  TUnfurlTargetKind TargetKind() const { return FKind; }
  // The data set's name; for a tape of several data sets its volume serial (the tape file's
  // or ZIP entry's name without its extension when the tape has none).
  const std::wstring& TargetName() const { return FTargetName; }
  // "Extract All Levels to " is offered: always for a tape (its data sets are not read before
  // a command runs), else when the data set holds layers (a member that is an XMIT file...).
  bool OffersAllLevels() const { return FAllLevels; }

  // The popup's item texts, in order: command offset 0, 1 (and 2).
  std::vector<std::wstring> MenuTexts() const;
  // Identifiers claimed, what QueryContextMenu returns in its code.
  unsigned CommandCount() const { return FAllLevels ? kCommandCount + 1 : kCommandCount; }
  // The command an offset runs: 0 extracts into the file's folder, 2 all levels where that
  // is offered, every other one into the target's subfolder.
  TUnfurlCommand CommandFor(unsigned offset) const;

  // Runs the command of offset next to the file. A failure inside a layer raises
  // EVTLayerError naming the layer; a file system failure its own error.
  TUnfurlOutcome Run(unsigned offset) const;

 private:
  std::wstring FFileName;
  TUnfurlTargetKind FKind = TUnfurlTargetKind::tkDataSet;
  std::wstring FTargetName;
  bool FAllLevels = false;
};

// The text of a failure for its box: for a failure inside a layer, the layer's path with
// the file named by its name alone, then the message ("lib.xmi/NEST: ..."); else the
// exception's own message.
std::wstring FailureText(const std::exception& e, const std::wstring& file);
// Outcome messages (each of one or more lines) as the text of one box: a line each, at most
// maxLines of them, then "... and N more".
std::wstring OutcomeText(const std::vector<std::wstring>& messages, size_t maxLines);

// True when the command line of DllInstall asks for per-user registration ("user", any case).
bool IsPerUserCommandLine(const wchar_t* cmdLine);

// The registry hives the entries go to.
enum class TRegRoot { rrClassesRoot, rrCurrentUser, rrLocalMachine };

// One string value to write: Root\Key, value ValueName ("" for the default value) = Data.
// Optional entries that cannot be written are skipped; the others end the registration.
struct TRegEntry {
  TRegRoot Root;
  std::wstring Key;
  std::wstring ValueName;
  std::wstring Data;
  bool Optional = false;
};

// The class key: "CLSID\{...}" under HKEY_CLASSES_ROOT, or under
// HKEY_CURRENT_USER\Software\Classes\ for a per-user registration.
TRegRoot ClassRoot(bool perUser);
std::wstring ClassKey(bool perUser);
// The handler key for every file type: under HKEY_CLASSES_ROOT per machine; under
// HKEY_CURRENT_USER\Software\Classes\ per user, where a user without administrator rights can
// write it (a new key made through HKEY_CLASSES_ROOT goes to the machine's hive).
TRegRoot HandlerRoot(bool perUser);
std::wstring HandlerKey(bool perUser);
// The key of approved shell extensions under HKEY_LOCAL_MACHINE.
std::wstring ApprovedKey();

// Every value of a registration, in the order they are written. serverPath is the path
// written under InprocServer32 (the caller shortens it when it holds a blank).
std::vector<TRegEntry> RegistrationEntries(bool perUser, const std::wstring& serverPath);

// One key to delete (Root\Key) or, with ValueName set, one value of it.
struct TRegRemoval {
  TRegRoot Root;
  std::wstring Key;
  std::wstring ValueName;
  bool IsValue = false;
};
// What an unregistration removes, in order (subkeys before their parents).
std::vector<TRegRemoval> UnregistrationSteps(bool perUser);

}  // namespace unfurl
