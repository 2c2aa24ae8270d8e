#include "tests/viewer/ViewerClient.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "viewer/DorvexIds.h"

namespace viewerclient {

namespace {

// The deepest tree and the most nodes read back: a damaged tree cannot keep a test busy.
constexpr int kMaxTreeDepth = 16;
constexpr size_t kMaxTreeNodes = 200000;
// Characters read per tree caption.
constexpr int kItemTextChars = 1024;

// Memory in another process, freed with the object. Reads and writes stay inside it.
class TRemoteMemory {
 public:
  TRemoteMemory(HANDLE process, size_t size) : FProcess(process), FSize(size) {
    FAddress = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~TRemoteMemory() {
    if (FAddress) VirtualFreeEx(FProcess, FAddress, 0, MEM_RELEASE);
  }
  TRemoteMemory(const TRemoteMemory&) = delete;
  TRemoteMemory& operator=(const TRemoteMemory&) = delete;

  bool Valid() const { return FAddress != nullptr; }
  // The address, in the other process, of the byte at offset.
  void* At(size_t offset) const { return static_cast<char*>(FAddress) + offset; }
  bool Write(size_t offset, const void* data, size_t n) const {
    if (!FAddress || offset > FSize || n > FSize - offset) return false;
    SIZE_T done = 0;
    return WriteProcessMemory(FProcess, At(offset), data, n, &done) && done == n;
  }
  bool Read(size_t offset, void* data, size_t n) const {
    if (!FAddress || offset > FSize || n > FSize - offset) return false;
    SIZE_T done = 0;
    return ReadProcessMemory(FProcess, At(offset), data, n, &done) && done == n;
  }

 private:
  HANDLE FProcess;
  size_t FSize;
  void* FAddress = nullptr;
};

// SendMessage with a timeout; false when the window did not answer in time.
bool Send(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result = nullptr) {
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, kMessageTimeoutMs, &r)) return false;
  if (result) *result = static_cast<LRESULT>(r);
  return true;
}

// Reads tree items through one block of the viewer's memory: the item structure, then the
// buffer its text is copied into.
class TItemReader {
 public:
  TItemReader(HANDLE process, HWND tree)
      : FTree(tree), FMemory(process, kTextOffset + kItemTextChars * sizeof(wchar_t)) {}

  // Caption and images of item into node; false when the tree did not answer.
  bool Read(HTREEITEM item, TTreeNode& node) const {
    node.Item = item;
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item;
    tv.pszText = static_cast<LPWSTR>(FMemory.At(kTextOffset));
    tv.cchTextMax = kItemTextChars;
    const wchar_t nul = 0;
    LRESULT ok = 0;
    if (!FMemory.Write(0, &tv, sizeof(tv)) || !FMemory.Write(kTextOffset, &nul, sizeof(nul)) ||
        !Send(FTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(FMemory.At(0)), &ok) || !ok)
      return false;
    TVITEMW back{};
    std::vector<wchar_t> text(kItemTextChars, L'\0');
    if (!FMemory.Read(0, &back, sizeof(back)) ||
        !FMemory.Read(kTextOffset, text.data(), text.size() * sizeof(wchar_t)))
      return false;
    text.back() = L'\0';
    node.Caption = text.data();
    node.Image = back.iImage;
    node.SelectedImage = back.iSelectedImage;
    return true;
  }

 private:
  static constexpr size_t kTextOffset = (sizeof(TVITEMW) + 15) & ~size_t(15);
  HWND FTree;
  TRemoteMemory FMemory;
};

struct TFindControl {
  int Id;
  const wchar_t* Class;
  HWND Found;
};

BOOL CALLBACK FindControlProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<TFindControl*>(lp);
  if (GetDlgCtrlID(w) != f->Id) return TRUE;
  if (f->Class && _wcsicmp(ClassName(w).c_str(), f->Class) != 0) return TRUE;
  f->Found = w;
  return FALSE;
}

struct TFindTop {
  DWORD Pid;
  const wchar_t* Class;
  std::vector<HWND> Found;
};

BOOL CALLBACK FindTopProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<TFindTop*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == f->Pid && _wcsicmp(ClassName(w).c_str(), f->Class) == 0) f->Found.push_back(w);
  return TRUE;
}

std::wstring Utf8ToWide(const std::string& s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
  return w;
}

std::string WideToAnsi(const std::wstring& s) {
  if (s.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return std::string();
  std::string a(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.data(), int(s.size()), &a[0], n, nullptr, nullptr);
  return a;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t p = path.find_last_of(L"\\/");
  return p == std::wstring::npos ? std::wstring() : path.substr(0, p);
}

}  // namespace

bool SendTo(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  return Send(w, msg, wp, lp, result);
}

bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs, DWORD pollMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(pollMs);
  }
}

std::wstring WindowText(HWND w) {
  LRESULT n = 0;
  if (!w || !Send(w, WM_GETTEXTLENGTH, 0, 0, &n) || n <= 0) return std::wstring();
  // The text may grow between the two calls; what does not fit is cut.
  std::wstring s(size_t(n) + 1, L'\0');
  LRESULT got = 0;
  if (!Send(w, WM_GETTEXT, WPARAM(s.size()), reinterpret_cast<LPARAM>(&s[0]), &got) || got <= 0)
    return std::wstring();
  s.resize(std::min(size_t(got), size_t(n)));
  return s;
}

std::wstring ClassName(HWND w) {
  wchar_t buf[256] = {};
  const int n = GetClassNameW(w, buf, 256);
  return std::wstring(buf, n > 0 ? size_t(n) : 0);
}

HWND FindControl(HWND parent, int id, const wchar_t* cls) {
  if (!parent) return nullptr;
  TFindControl f{id, cls, nullptr};
  EnumChildWindows(parent, FindControlProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

COLORREF ScreenPixel(HWND w, std::optional<POINT> clientPoint) {
  RECT r{};
  if (!w || !GetClientRect(w, &r)) return CLR_INVALID;
  POINT p = clientPoint ? *clientPoint : POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (!ClientToScreen(w, &p)) return CLR_INVALID;
  const HDC screen = GetDC(nullptr);
  if (!screen) return CLR_INVALID;
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

// ---------------------------------------------------------------------------------------------
// TViewer

TViewer::~TViewer() { Kill(); }

void TViewer::Release() {
  if (FProcess.hThread) CloseHandle(FProcess.hThread);
  if (FProcess.hProcess) CloseHandle(FProcess.hProcess);
  FProcess = PROCESS_INFORMATION{};
  FMain = nullptr;
}

bool TViewer::Start(const std::wstring& exe, const std::wstring& args, DWORD timeoutMs) {
  Kill();
  FError.clear();
  std::wstring cmd = Quote(exe);
  if (!args.empty()) cmd += L" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &FProcess)) {
    FError = L"cannot start " + exe + L" (error " + std::to_wstring(GetLastError()) + L")";
    FProcess = PROCESS_INFORMATION{};
    return false;
  }
  bool ended = false;
  WaitUntil(
      [&] {
        const std::vector<HWND> w = TopWindows(DORVEX_MAIN_CLASS);
        if (!w.empty()) FMain = w.front();
        ended = !Running();
        return FMain != nullptr || ended;
      },
      timeoutMs);
  if (FMain) return true;
  DWORD code = 0;
  GetExitCodeProcess(FProcess.hProcess, &code);
  FError = ended ? L"the viewer ended without a main window (exit code " + std::to_wstring(code) +
                       L")"
                 : L"no main window within " + std::to_wstring(timeoutMs) + L" ms";
  Kill();
  return false;
}

bool TViewer::Running() const {
  return FProcess.hProcess && WaitForSingleObject(FProcess.hProcess, 0) == WAIT_TIMEOUT;
}

void TViewer::Settle(DWORD timeoutMs) const {
  if (!Running()) return;
  WaitForInputIdle(FProcess.hProcess, timeoutMs);
  if (FMain) Send(FMain, WM_NULL, 0, 0);
}

std::wstring TViewer::Caption() const { return WindowText(FMain); }

HWND TViewer::TreeWindow() const { return FindControl(FMain, IDC_TREE, WC_TREEVIEWW); }

void TViewer::ReadChildren(HWND tree, HTREEITEM first, std::vector<TTreeNode>& out,
                           int depth) const {
  if (depth > kMaxTreeDepth) return;
  TItemReader reader(FProcess.hProcess, tree);
  size_t guard = 0;
  for (HTREEITEM item = first; item && guard < kMaxTreeNodes; ++guard) {
    TTreeNode node;
    reader.Read(item, node);
    LRESULT child = 0;
    if (Send(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item), &child) && child)
      ReadChildren(tree, reinterpret_cast<HTREEITEM>(child), node.Children, depth + 1);
    out.push_back(std::move(node));
    LRESULT next = 0;
    if (!Send(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item), &next)) break;
    item = reinterpret_cast<HTREEITEM>(next);
  }
}

std::vector<TTreeNode> TViewer::ReadTree() const {
  std::vector<TTreeNode> roots;
  const HWND tree = TreeWindow();
  LRESULT root = 0;
  if (tree && Send(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, &root) && root)
    ReadChildren(tree, reinterpret_cast<HTREEITEM>(root), roots, 0);
  return roots;
}

HTREEITEM TViewer::SelectedItem() const {
  const HWND tree = TreeWindow();
  LRESULT sel = 0;
  if (!tree || !Send(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, &sel)) return nullptr;
  return reinterpret_cast<HTREEITEM>(sel);
}

std::wstring TViewer::ItemCaption(HTREEITEM item) const {
  const HWND tree = TreeWindow();
  TTreeNode node;
  if (tree && item) TItemReader(FProcess.hProcess, tree).Read(item, node);
  return node.Caption;
}

bool TViewer::Select(HTREEITEM item) const {
  const HWND tree = TreeWindow();
  LRESULT ok = 0;
  // The tree notifies its parent within the message, so the handler has run on return.
  if (!tree || !Send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), &ok))
    return false;
  Settle();
  return ok != 0;
}

bool TViewer::PostSelect(HTREEITEM item) const {
  const HWND tree = TreeWindow();
  return tree && PostMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

int TViewer::StatusPanelCount() const {
  const HWND bar = FindControl(FMain, IDC_STATUS, STATUSCLASSNAMEW);
  LRESULT n = 0;
  if (!bar || !Send(bar, SB_GETPARTS, 0, 0, &n)) return 0;
  return int(n);
}

std::wstring TViewer::StatusText(int panel) const {
  if (panel >= StatusPanelCount()) return std::wstring();
  return StatusBarText(FindControl(FMain, IDC_STATUS, STATUSCLASSNAMEW), panel);
}

std::wstring TViewer::StatusBarText(HWND bar, int panel) const {
  if (!bar || panel < 0) return std::wstring();
  // The text may change between the question of its length and that of its text (a search
  // reporting its progress), and wine's bar may answer a length that is not the text's: the
  // text is read as far as its terminating zero, in a buffer never smaller than 4096
  // characters (SB_GETTEXT takes no buffer size), and again when the length changed meanwhile.
  for (int attempt = 0; attempt < 5; ++attempt) {
    LRESULT info = 0, after = 0;
    if (!Send(bar, SB_GETTEXTLENGTHW, WPARAM(panel), 0, &info)) return std::wstring();
    const size_t n = LOWORD(info);
    if (n == 0) return std::wstring();
    const size_t room = std::max<size_t>(n + 1, 4096);
    TRemoteMemory mem(FProcess.hProcess, room * sizeof(wchar_t));
    const wchar_t nul = 0;
    if (!mem.Write((room - 1) * sizeof(wchar_t), &nul, sizeof(nul)) ||
        !Send(bar, SB_GETTEXTW, WPARAM(panel), reinterpret_cast<LPARAM>(mem.At(0))) ||
        !Send(bar, SB_GETTEXTLENGTHW, WPARAM(panel), 0, &after))
      return std::wstring();
    if (LOWORD(after) != n) continue;
    std::wstring s(room, L'\0');
    if (!mem.Read(0, &s[0], room * sizeof(wchar_t))) return std::wstring();
    s.resize(wcsnlen(s.c_str(), room - 1));
    return s;
  }
  return std::wstring();
}

std::vector<std::vector<std::wstring>> TViewer::ListRows(HWND list, int columns) const {
  std::vector<std::vector<std::wstring>> rows;
  LRESULT count = 0;
  if (!list || !Send(list, LVM_GETITEMCOUNT, 0, 0, &count) || count <= 0) return rows;
  constexpr size_t kTextOffset = (sizeof(LVITEMW) + 15) & ~size_t(15);
  TRemoteMemory mem(FProcess.hProcess, kTextOffset + kItemTextChars * sizeof(wchar_t));
  for (int row = 0; row < static_cast<int>(count) && rows.size() < kMaxTreeNodes; ++row) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < columns; ++c) {
      LVITEMW it{};
      it.iSubItem = c;
      it.pszText = static_cast<LPWSTR>(mem.At(kTextOffset));
      it.cchTextMax = kItemTextChars;
      const wchar_t nul = 0;
      std::vector<wchar_t> text(kItemTextChars, L'\0');
      if (!mem.Write(0, &it, sizeof(it)) || !mem.Write(kTextOffset, &nul, sizeof(nul)) ||
          !Send(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(mem.At(0))) ||
          !mem.Read(kTextOffset, text.data(), text.size() * sizeof(wchar_t)))
        return rows;
      text.back() = L'\0';
      cells.push_back(text.data());
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

int TViewer::ListSelected(HWND list) const {
  LRESULT sel = -1;
  if (!list || !Send(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED, &sel)) return -1;
  return static_cast<int>(sel);
}

bool TViewer::ListSelect(HWND list, int row) const {
  TRemoteMemory mem(FProcess.hProcess, sizeof(LVITEMW));
  LVITEMW it{};
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = LVIS_SELECTED | LVIS_FOCUSED;
  LRESULT ok = 0;
  return list && mem.Write(0, &it, sizeof(it)) &&
         Send(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(mem.At(0)), &ok) && ok;
}

std::optional<RECT> TViewer::ListItemRect(HWND list, int row) const {
  TRemoteMemory mem(FProcess.hProcess, sizeof(RECT));
  RECT r{};
  r.left = LVIR_BOUNDS;
  LRESULT ok = 0;
  if (!list || !mem.Write(0, &r, sizeof(r)) ||
      !Send(list, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(mem.At(0)), &ok) || !ok ||
      !mem.Read(0, &r, sizeof(r)))
    return std::nullopt;
  return r;
}

std::wstring TViewer::MemoText() const {
  return WindowText(FindControl(FMain, IDC_MEMO, DORVEX_MEMO_CLASS));
}

std::vector<std::wstring> TViewer::MemoLines() const { return SplitLines(MemoText()); }

TInfoPanel TViewer::InfoPanel() const {
  TInfoPanel p;
  const HWND panel = FindControl(FMain, IDC_PANEL, DORVEX_PANEL_CLASS);
  if (!panel) return p;
  p.Visible = IsWindowVisible(panel) != FALSE;
  p.Line1 = WindowText(FindControl(panel, IDC_LABPAN1));
  p.Line2 = WindowText(FindControl(panel, IDC_LABPAN2));
  const HWND launch = FindControl(panel, IDC_LAUNCH);
  const HWND save = FindControl(panel, IDC_SAVE);
  p.LaunchVisible = launch && IsWindowVisible(launch);
  p.SaveVisible = save && IsWindowVisible(save);
  const HWND open = FindControl(panel, IDC_OPENLAYER);
  p.OpenVisible = open && IsWindowVisible(open);
  return p;
}

std::vector<HWND> TViewer::TopWindows(const wchar_t* cls) const {
  TFindTop f{FProcess.dwProcessId, cls, {}};
  if (FProcess.hProcess) EnumWindows(FindTopProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

HWND TViewer::WaitTopWindow(const wchar_t* cls, DWORD timeoutMs) const {
  HWND found = nullptr;
  // A window found before it is shown may still lack its controls or their text.
  WaitUntil(
      [&] {
        for (HWND w : TopWindows(cls))
          if (IsWindowVisible(w)) {
            found = w;
            return true;
          }
        return false;
      },
      timeoutMs);
  return found;
}

bool TViewer::WaitTopWindowGone(const wchar_t* cls, DWORD timeoutMs) const {
  return WaitUntil([&] { return TopWindows(cls).empty(); }, timeoutMs);
}

std::optional<TMessageBox> TViewer::WaitMessageBox(DWORD timeoutMs) const {
  const HWND w = WaitTopWindow(L"#32770", timeoutMs);
  if (!w) return std::nullopt;
  return ReadMessageBox(w);
}

TMessageBox ReadMessageBox(HWND w) {
  TMessageBox box;
  box.Window = w;
  box.Title = WindowText(w);
  // The message is the static control with the id 0xFFFF; a box made otherwise shows it in
  // its first static control that has text and no icon.
  HWND text = FindControl(w, 0xFFFF, L"Static");
  if (text) box.Text = WindowText(text);
  for (HWND c = GetWindow(w, GW_CHILD); c && box.Text.empty(); c = GetWindow(c, GW_HWNDNEXT)) {
    if (_wcsicmp(ClassName(c).c_str(), L"Static") != 0) continue;
    if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    box.Text = WindowText(c);
  }
  return box;
}

bool TViewer::AnswerMessageBox(const TMessageBox& box, int button, DWORD timeoutMs) const {
  if (!box.Window || !IsWindow(box.Window)) return false;
  const HWND b = GetDlgItem(box.Window, button);
  PostMessageW(box.Window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(b));
  return WaitUntil([&] { return !IsWindow(box.Window); }, timeoutMs);
}

bool TViewer::FocusControl(HWND control, DWORD timeoutMs) const {
  if (!FMain || !control || GetAncestor(control, GA_ROOT) != FMain) return false;
  const DWORD thread = GetWindowThreadProcessId(control, nullptr);
  RECT r{};
  if (!GetClientRect(control, &r)) return false;
  const LPARAM centre = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return WaitUntil(
      [&] {
        if (GetForegroundWindow() != FMain) SetForegroundWindow(FMain);
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        if (GetForegroundWindow() == FMain && GetGUIThreadInfo(thread, &gui) &&
            gui.hwndFocus == control)
          return true;
        // A click where nothing is selected: down and up at the same point.
        Send(control, WM_LBUTTONDOWN, MK_LBUTTON, centre);
        Send(control, WM_LBUTTONUP, 0, centre);
        return false;
      },
      timeoutMs, 100);
}

std::vector<HWND> TViewer::OwnedDialogs(HWND owner) const {
  std::vector<HWND> out;
  // Only shown ones: a dialog is visible once its controls are made and set up.
  for (HWND w : TopWindows(L"#32770"))
    if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w)) out.push_back(w);
  return out;
}

HWND TViewer::WaitOwnedDialog(HWND owner, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        const std::vector<HWND> w = OwnedDialogs(owner);
        if (!w.empty()) found = w.front();
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

std::optional<TMessageBox> TViewer::WaitOwnedMessageBox(HWND owner, DWORD timeoutMs) const {
  const HWND w = WaitOwnedDialog(owner, timeoutMs);
  if (!w) return std::nullopt;
  return ReadMessageBox(w);
}

bool TViewer::PostCommand(UINT id) const {
  return FMain && PostMessageW(FMain, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

bool TViewer::ClickButton(HWND button) const {
  return button && PostMessageW(button, BM_CLICK, 0, 0);
}

TViewer::TExit TViewer::Close(DWORD timeoutMs) {
  TExit r;
  if (!FProcess.hProcess) return r;
  if (FMain && IsWindow(FMain)) PostMessageW(FMain, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(FProcess.hProcess, timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(FProcess.hProcess, 0xDEAD);
    WaitForSingleObject(FProcess.hProcess, 10000);
    r.Killed = true;
  } else {
    r.Exited = true;
  }
  GetExitCodeProcess(FProcess.hProcess, &r.Code);
  Release();
  return r;
}

void TViewer::Kill() {
  if (Running()) {
    TerminateProcess(FProcess.hProcess, 0xDEAD);
    WaitForSingleObject(FProcess.hProcess, 10000);
  }
  Release();
}

bool TypeChord(const std::vector<WORD>& keys) {
  std::vector<INPUT> in;
  auto add = [&](WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    const bool extended = vk == VK_END || vk == VK_HOME || vk == VK_PRIOR || vk == VK_NEXT ||
                          vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT ||
                          vk == VK_INSERT || vk == VK_DELETE;
    i.ki.dwFlags = (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
    in.push_back(i);
  };
  for (WORD k : keys) add(k, false);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) add(*k, true);
  return !in.empty() && SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

// ---------------------------------------------------------------------------------------------
// The platform's file dialogs

namespace {

struct TFindOwned {
  HWND Owner;
  HWND Found;
};

BOOL CALLBACK FindOwnedProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<TFindOwned*>(lp);
  if (GetWindow(w, GW_OWNER) != f->Owner || !IsWindowVisible(w) ||
      _wcsicmp(ClassName(w).c_str(), L"#32770") != 0)
    return TRUE;
  f->Found = w;
  return FALSE;
}

// A visible dialog (#32770) owned by owner, of any process; null when none.
HWND OwnedDialog(HWND owner) {
  TFindOwned f{owner, nullptr};
  EnumWindows(FindOwnedProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

BOOL CALLBACK FindEditProc(HWND w, LPARAM lp) {
  if (_wcsicmp(ClassName(w).c_str(), L"Edit") != 0) return TRUE;
  *reinterpret_cast<HWND*>(lp) = w;
  return FALSE;
}

}  // namespace

HWND FileDialogNameBox(HWND dialog) {
  // wine's dialogs and the older kind: an edit control of its own (edt1).
  if (const HWND e = FindControl(dialog, 1152, L"Edit")) return e;
  // The common item dialog of Windows: the edit control inside the name's combo box (cmb13).
  if (const HWND combo = FindControl(dialog, 1148)) {
    HWND e = nullptr;
    EnumChildWindows(combo, FindEditProc, reinterpret_cast<LPARAM>(&e));
    return e;
  }
  return nullptr;
}

TFileDialogResult AnswerFileDialog(HWND dialog, const std::wstring& path, bool overwrite,
                                   bool* askedOut, DWORD timeoutMs) {
  HWND name = nullptr;
  WaitUntil([&] { return (name = FileDialogNameBox(dialog)) != nullptr; }, 5000);
  if (!name) return TFileDialogResult::NoNameBox;
  // The system carries WM_SETTEXT's text across processes.
  if (!Send(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str())))
    return TFileDialogResult::StillOpen;
  const HWND ok = GetDlgItem(dialog, IDOK);
  if (ok)
    PostMessageW(ok, BM_CLICK, 0, 0);
  else
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  bool asked = false;
  WaitUntil(
      [&] {
        if (!IsWindow(dialog)) return true;
        // The question before replacing a file is a message box owned by the dialog.
        if (const HWND box = OwnedDialog(dialog)) {
          asked = true;
          const int answer = overwrite ? IDYES : IDNO;
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
          WaitUntil([&] { return !IsWindow(box); }, 5000);
          return !overwrite;
        }
        return false;
      },
      timeoutMs);
  if (askedOut) *askedOut = asked;
  if (asked && !overwrite) return TFileDialogResult::OverwriteAsked;
  return IsWindow(dialog) ? TFileDialogResult::StillOpen : TFileDialogResult::Accepted;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

namespace {

// Opens the clipboard, retrying while another program holds it; closed with the object.
class TClipboard {
 public:
  explicit TClipboard(DWORD timeoutMs) {
    FOpen = WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, timeoutMs, 20);
  }
  ~TClipboard() {
    if (FOpen) CloseClipboard();
  }
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;
  bool Open() const { return FOpen; }

 private:
  bool FOpen = false;
};

}  // namespace

std::optional<std::wstring> ClipboardText(DWORD timeoutMs) {
  TClipboard clip(timeoutMs);
  if (!clip.Open()) return std::nullopt;
  const HANDLE h = GetClipboardData(CF_UNICODETEXT);
  if (!h) return std::nullopt;
  const auto* p = static_cast<const wchar_t*>(GlobalLock(h));
  if (!p) return std::nullopt;
  // The text ends at its zero or at the end of the block, whichever comes first.
  const size_t cap = GlobalSize(h) / sizeof(wchar_t);
  std::wstring text(p, wcsnlen(p, cap));
  GlobalUnlock(h);
  return text;
}

bool SetClipboardText(const std::wstring& text, DWORD timeoutMs) {
  TClipboard clip(timeoutMs);
  if (!clip.Open() || !EmptyClipboard()) return false;
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!h) return false;
  void* p = GlobalLock(h);
  if (!p) {
    GlobalFree(h);
    return false;
  }
  std::memcpy(p, text.c_str(), bytes);
  GlobalUnlock(h);
  if (!SetClipboardData(CF_UNICODETEXT, h)) {
    GlobalFree(h);
    return false;
  }
  return true;  // the clipboard owns the block now
}

// ---------------------------------------------------------------------------------------------
// Registry

namespace {

// A key of HKEY_CURRENT_USER, closed with the object.
class TRegKey {
 public:
  TRegKey(const std::wstring& key, bool create) {
    const LONG r =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0,
                                 KEY_READ | KEY_WRITE, nullptr, &FKey, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &FKey);
    if (r != ERROR_SUCCESS) FKey = nullptr;
  }
  ~TRegKey() {
    if (FKey) RegCloseKey(FKey);
  }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  HKEY Handle() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

}  // namespace

std::optional<TRegValue> RegReadValue(const std::wstring& key, const std::wstring& name) {
  TRegKey k(key, false);
  if (!k.Handle()) return std::nullopt;
  TRegValue v;
  DWORD size = 0;
  if (RegQueryValueExW(k.Handle(), name.c_str(), nullptr, &v.Type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  v.Data.resize(size);
  if (RegQueryValueExW(k.Handle(), name.c_str(), nullptr, &v.Type,
                       reinterpret_cast<BYTE*>(&v.Data[0]), &size) != ERROR_SUCCESS)
    return std::nullopt;
  v.Data.resize(std::min<size_t>(size, v.Data.size()));
  return v;
}

std::optional<std::wstring> RegReadString(const std::wstring& key, const std::wstring& name) {
  const std::optional<TRegValue> v = RegReadValue(key, name);
  if (!v || (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ)) return std::nullopt;
  std::wstring s(v->Data.size() / sizeof(wchar_t), L'\0');
  if (!s.empty()) std::memcpy(&s[0], v->Data.data(), s.size() * sizeof(wchar_t));
  s.resize(wcsnlen(s.c_str(), s.size()));
  return s;
}

std::optional<DWORD> RegReadDword(const std::wstring& key, const std::wstring& name) {
  const std::optional<TRegValue> v = RegReadValue(key, name);
  if (!v || v->Type != REG_DWORD || v->Data.size() != sizeof(DWORD)) return std::nullopt;
  DWORD d = 0;
  std::memcpy(&d, v->Data.data(), sizeof(d));
  return d;
}

std::vector<std::wstring> RegValueNames(const std::wstring& key) {
  std::vector<std::wstring> names;
  TRegKey k(key, false);
  if (!k.Handle()) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t buf[16384];
    DWORD n = 16384;
    if (RegEnumValueW(k.Handle(), i, buf, &n, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names.emplace_back(buf, n);
  }
  return names;
}

bool RegWriteValue(const std::wstring& key, const std::wstring& name, const TRegValue& value) {
  TRegKey k(key, true);
  return k.Handle() &&
         RegSetValueExW(k.Handle(), name.c_str(), 0, value.Type,
                        reinterpret_cast<const BYTE*>(value.Data.data()),
                        DWORD(value.Data.size())) == ERROR_SUCCESS;
}

bool RegWriteString(const std::wstring& key, const std::wstring& name, const std::wstring& text) {
  TRegValue v;
  v.Type = REG_SZ;
  v.Data.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
  return RegWriteValue(key, name, v);
}

bool RegWriteDword(const std::wstring& key, const std::wstring& name, DWORD value) {
  TRegValue v;
  v.Type = REG_DWORD;
  v.Data.assign(reinterpret_cast<const char*>(&value), sizeof(value));
  return RegWriteValue(key, name, v);
}

bool RegDeleteKeyTree(const std::wstring& key) {
  const LONG r = RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return false;
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  TRegKey k(key, false);
  return k.Handle() == nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text and files

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  for (;;) {
    const size_t p = text.find(L"\r\n", start);
    if (p == std::wstring::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, p - start));
    start = p + 2;
  }
}

std::wstring WindowsPath(const std::string& path) {
  // wine names its POSIX files through kernel32's wine_get_dos_file_name; Windows has none.
  using TToDos = LPWSTR(CDECL*)(LPCSTR);
  const HMODULE k32 = GetModuleHandleW(L"kernel32.dll");
  const auto toDos = reinterpret_cast<TToDos>(
      reinterpret_cast<void (*)()>(GetProcAddress(k32, "wine_get_dos_file_name")));
  if (toDos && !path.empty() && path[0] == '/') {
    if (LPWSTR dos = toDos(path.c_str())) {
      std::wstring r = dos;
      HeapFree(GetProcessHeap(), 0, dos);
      return r;
    }
  }
  return Utf8ToWide(path);
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> ReadFileBytes(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string out;
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof(buf), &got, nullptr) != FALSE) && got > 0)
    out.append(buf, got);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return out;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  const BOOL closed = CloseHandle(h);
  return ok && closed && written == bytes.size();
}

std::optional<uint64_t> FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a)) return std::nullopt;
  return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

bool SetFileSize(const std::wstring& path, uint64_t size) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to{};
  to.QuadPart = LONGLONG(size);
  const bool ok = SetFilePointerEx(h, to, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  return CloseHandle(h) && ok;
}

bool MakeFolder(const std::wstring& path) {
  const int r = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  if (r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS || r == ERROR_FILE_EXISTS) return true;
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      const std::wstring p = path + L"\\" + n;
      // A link to a folder is removed as a link, never followed.
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveTree(p);
      else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(p.c_str());
      else
        DeleteFileW(p.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(path.c_str());
}

std::wstring FreshTempFolder(const std::wstring& name) {
  wchar_t tmp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH, tmp);
  std::wstring root(tmp, n <= MAX_PATH ? n : 0);
  if (!root.empty() && root.back() == L'\\') root.pop_back();
  const std::wstring folder =
      root + L"\\" + name + L"-" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(folder);
  MakeFolder(folder);
  return folder;
}

std::wstring SettingsFile() {
  wchar_t buf[MAX_PATH + 1] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, buf)))
    return std::wstring();
  std::wstring folder = buf;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Vantrel\\Dorvex\\settings.txt";
}

bool DeleteSettings() {
  const std::wstring f = SettingsFile();
  return !f.empty() && (DeleteFileW(f.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
                        GetLastError() == ERROR_PATH_NOT_FOUND);
}

bool WriteSettings(const std::vector<std::wstring>& lines) {
  const std::wstring f = SettingsFile();
  if (f.empty() || !MakeFolder(FolderOf(f))) return false;
  std::string bytes;
  for (const std::wstring& l : lines) bytes += WideToAnsi(l) + "\r\n";
  return WriteFileBytes(f, bytes);
}

std::string ToUtf8(const std::wstring& s) {
  if (s.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return std::string();
  std::string u(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), &u[0], n, nullptr, nullptr);
  return u;
}

std::wstring FromUtf8(const std::string& s) { return Utf8ToWide(s); }

std::wstring Quote(const std::wstring& arg) {
  // Backslashes count only before a quote: those are doubled, and the quote escaped.
  std::wstring r = L"\"";
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    r.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    r += c;
  }
  r.append(slashes * 2, L'\\');
  r += L'"';
  return r;
}

}  // namespace viewerclient
