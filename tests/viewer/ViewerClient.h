// Drives the viewer from another process, as a user meets it: starts Dorvex.exe, finds its
// windows, reads the tree, the status bar, the text pane and the information panel, selects
// tree nodes, sends commands, answers message boxes and closes it. Controls of the comctl32
// classes answer with pointers into their own process, so their structures and text buffers
// are placed in the viewer's memory; WM_GETTEXT is carried across by the system.
//
// Every call that waits has a timeout: a viewer that hangs makes a test fail, never stall.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewerclient {

// How long a single message to the viewer may take before the call gives up.
constexpr DWORD kMessageTimeoutMs = 15000;

// One node of the viewer's tree as read back.
struct TTreeNode {
  HTREEITEM Item = nullptr;
  std::wstring Caption;
  int Image = -1;
  int SelectedImage = -1;
  std::vector<TTreeNode> Children;
};

// The information panel above the text pane.
struct TInfoPanel {
  bool Visible = false;
  std::wstring Line1;  // labPan1
  std::wstring Line2;  // labPan2
  bool LaunchVisible = false;
  bool SaveVisible = false;
  bool OpenVisible = false;  // "Open": the member's layer opened in place below it
};

// A message box of the viewer.
struct TMessageBox {
  HWND Window = nullptr;
  std::wstring Title;
  std::wstring Text;
};

// A message box's title and text as they are shown now.
TMessageBox ReadMessageBox(HWND box);

// Calls pred until it holds or timeoutMs passed; true when it held. pred runs at least once.
bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD pollMs = 25);

// SendMessage with a timeout (kMessageTimeoutMs); false when the window did not answer in
// time. Only for messages whose parameters hold no pointers, or pointers the system carries.
bool SendTo(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr);

// Window helpers that work on windows of any process.
std::wstring WindowText(HWND w);  // WM_GETTEXT; empty when the window does not answer
std::wstring ClassName(HWND w);
// The descendant of parent with this control id (and class, when given); null when none.
HWND FindControl(HWND parent, int id, const wchar_t* cls = nullptr);

// The colour the screen shows at a point of the window's client area (the centre when no
// point is given); CLR_INVALID when it cannot be read.
COLORREF ScreenPixel(HWND w, std::optional<POINT> clientPoint = std::nullopt);

// One running viewer. The destructor kills a viewer that is still running.
class TViewer {
 public:
  TViewer() = default;
  ~TViewer();
  TViewer(const TViewer&) = delete;
  TViewer& operator=(const TViewer&) = delete;

  // Starts exe with the argument text (quoted by the caller as needed; may be empty) and
  // waits until the process has its main window. False, with Error() saying why, when the
  // program cannot start or shows no main window in time (it is then killed).
  bool Start(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs = 60000);
  const std::wstring& Error() const { return FError; }
  bool Running() const;
  DWORD ProcessId() const { return FProcess.dwProcessId; }
  HWND Main() const { return FMain; }

  // Waits until the viewer's thread waits for input and has answered a message sent now,
  // so that whatever it was doing (start-up, a command) has run.
  void Settle(DWORD timeoutMs = kMessageTimeoutMs) const;

  // The main window's caption.
  std::wstring Caption() const;

  // The tree: its roots with their descendants; the selected node; selecting a node (the
  // call returns after the viewer's selection handler has run).
  HWND TreeWindow() const;
  std::vector<TTreeNode> ReadTree() const;
  HTREEITEM SelectedItem() const;
  std::wstring ItemCaption(HTREEITEM item) const;
  bool Select(HTREEITEM item) const;
  // Selects a node without waiting for the viewer's handler: one that shows a modal box holds
  // a waiting call until the box is answered.
  bool PostSelect(HTREEITEM item) const;

  // Status bar panel text; empty for a panel that does not exist.
  int StatusPanelCount() const;
  std::wstring StatusText(int panel) const;
  // The same for any status bar of the viewer's.
  std::wstring StatusBarText(HWND bar, int panel) const;

  // The text pane: its text (lines joined by CR LF) and the same split into lines.
  std::wstring MemoText() const;
  std::vector<std::wstring> MemoLines() const;

  TInfoPanel InfoPanel() const;

  // A report-style list view of the viewer (a virtual one too): its rows' texts, columns as
  // given; the selected row (-1: none); selecting a row (focused too); a row's rectangle in
  // the list's client area.
  std::vector<std::vector<std::wstring>> ListRows(HWND list, int columns) const;
  int ListSelected(HWND list) const;
  bool ListSelect(HWND list, int row) const;
  std::optional<RECT> ListItemRect(HWND list, int row) const;

  // Top-level windows of the viewer's process with this class (visible or not).
  std::vector<HWND> TopWindows(const wchar_t* cls) const;
  // The first such window that is shown, waited for; null after the timeout. The viewer's
  // forms, dialogs and message boxes are made hidden and shown once their controls are made
  // and filled, so a window found here may be read at once.
  HWND WaitTopWindow(const wchar_t* cls, DWORD timeoutMs) const;
  // True when no such window is left within the timeout.
  bool WaitTopWindowGone(const wchar_t* cls, DWORD timeoutMs) const;

  // A message box of the viewer, waited for; none after the timeout.
  std::optional<TMessageBox> WaitMessageBox(DWORD timeoutMs) const;
  // Presses the box's button (IDOK by default) and waits until the box is gone.
  bool AnswerMessageBox(const TMessageBox& box, int button = IDOK, DWORD timeoutMs = 10000) const;

  // Brings the main window to the foreground and clicks the control (a child of it) at its
  // centre, so that it takes the keyboard focus; true when both hold within the timeout.
  bool FocusControl(HWND control, DWORD timeoutMs = 10000) const;

  // Shown top-level dialogs (#32770) of the viewer's process whose owner is owner: the platform's
  // file, colour and font dialogs and message boxes are owned by the window that opened them.
  std::vector<HWND> OwnedDialogs(HWND owner) const;
  // The first such dialog, waited for; null after the timeout.
  HWND WaitOwnedDialog(HWND owner, DWORD timeoutMs) const;
  // A message box owned by owner, waited for; none after the timeout.
  std::optional<TMessageBox> WaitOwnedMessageBox(HWND owner, DWORD timeoutMs) const;

  // Posts a command (menu item or tool bar button id) to the main window.
  bool PostCommand(UINT id) const;
  // Clicks a button as the mouse would (BM_CLICK), not waiting for what it starts.
  bool ClickButton(HWND button) const;

  // Asks the main window to close and waits for the process to end. When it does not end in
  // time it is killed and Killed is true. Code is the process's exit code.
  struct TExit {
    bool Exited = false;
    bool Killed = false;
    DWORD Code = 0;
  };
  TExit Close(DWORD timeoutMs = 30000);
  // Kills the process if it is still running and forgets it.
  void Kill();

 private:
  void ReadChildren(HWND tree, HTREEITEM first, std::vector<TTreeNode>& out, int depth) const;
  void Release();

  PROCESS_INFORMATION FProcess{};
  HWND FMain = nullptr;
  std::wstring FError;
};

// What a file dialog was answered with.
enum class TFileDialogResult {
  Accepted,         // the dialog closed after OK
  NoNameBox,        // the dialog has no file-name box that could be found
  StillOpen,        // the dialog stayed open after OK (a name it refused)
  OverwriteAsked,   // it asked before overwriting and overwrite was false (it was answered No)
};
// Types path into the name box of one of the platform's file dialogs (open, save or folder
// picking, of the common item kind or the older kind), presses its OK button and, when the
// dialog asks before replacing a file, answers Yes when overwrite is true, else No (asked, when
// given, tells whether it asked). Returns once the dialog is gone or the timeout passed.
TFileDialogResult AnswerFileDialog(HWND dialog, const std::wstring& path, bool overwrite = true,
                                   bool* asked = nullptr, DWORD timeoutMs = 15000);
// The file dialog's name box: the "Edit" control of the name (inside the combo box of the
// name where the dialog has one); null when none.
HWND FileDialogNameBox(HWND dialog);

// The clipboard's text (CF_UNICODETEXT); none when the clipboard cannot be opened in the time
// or holds no text.
std::optional<std::wstring> ClipboardText(DWORD timeoutMs = 5000);
// Puts text on the clipboard (so that a test sees whether a command replaced it).
bool SetClipboardText(const std::wstring& text, DWORD timeoutMs = 5000);

// The current user's part of the registry (HKEY_CURRENT_USER), as the viewer in the same wine
// prefix sees it.
struct TRegValue {
  DWORD Type = REG_NONE;
  std::string Data;  // the value's bytes as stored
};
// The value; none when the key or the value does not exist.
std::optional<TRegValue> RegReadValue(const std::wstring& key, const std::wstring& name);
// A REG_SZ value's text (without the terminating zero); none when missing or of another type.
std::optional<std::wstring> RegReadString(const std::wstring& key, const std::wstring& name);
// A REG_DWORD value; none when missing or of another type.
std::optional<DWORD> RegReadDword(const std::wstring& key, const std::wstring& name);
// The names of the key's values; empty when the key does not exist.
std::vector<std::wstring> RegValueNames(const std::wstring& key);
// Writes a value, creating the key.
bool RegWriteValue(const std::wstring& key, const std::wstring& name, const TRegValue& value);
bool RegWriteString(const std::wstring& key, const std::wstring& name, const std::wstring& text);
bool RegWriteDword(const std::wstring& key, const std::wstring& name, DWORD value);
// Deletes the key with its values and subkeys; true when it is gone.
bool RegDeleteKeyTree(const std::wstring& key);

// Presses the virtual keys in order and releases them in reverse through the system's input
// queue, as a user types a chord (Ctrl+End): the foreground window's focus gets them, and the
// key state its thread reads holds the keys that are down.
bool TypeChord(const std::vector<WORD>& keys);

// Text split at CR LF (the form the text pane answers in); an empty text has no lines.
std::vector<std::wstring> SplitLines(const std::wstring& text);

// Files. Paths are Windows paths; under wine a POSIX path becomes its Z: drive form.
std::wstring WindowsPath(const std::string& path);
bool FileExists(const std::wstring& path);
std::optional<std::string> ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool MakeFolder(const std::wstring& path);  // with its parents
// The file's size; none when it cannot be read.
std::optional<uint64_t> FileSize(const std::wstring& path);
// Cuts (or extends) the file to size bytes while other processes hold it open; they must share
// writing, as the viewer does.
bool SetFileSize(const std::wstring& path, uint64_t size);
void RemoveTree(const std::wstring& path);
// A fresh, empty folder under the temporary folder, named after this process.
std::wstring FreshTempFolder(const std::wstring& name);

// The viewer's settings file (local application data folder\Vantrel\Dorvex\settings.txt), as
// the viewer finds it in the same wine prefix.
std::wstring SettingsFile();
bool DeleteSettings();
// Writes the lines (ANSI code page, CR LF after each), creating the folder.
bool WriteSettings(const std::vector<std::wstring>& lines);

// UTF-8 of a text, and back.
std::string ToUtf8(const std::wstring& s);
std::wstring FromUtf8(const std::string& s);

// An argument quoted for a command line.
std::wstring Quote(const std::wstring& arg);

}  // namespace viewerclient
