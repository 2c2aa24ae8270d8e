// Checks an installed Dorvex as the Windows shell uses it (run by packaging/test-windows under
// wine, after the installer):
//
//   check_installed open [--user-classes] FILE
//     Opens FILE with the shell's "open" verb, as a double click in Explorer does, waits for
//     Dorvex's main window, checks that its caption names the file and closes it.
//     --user-classes resolves the association in the user's own classes
//     (HKEY_CURRENT_USER\Software\Classes), which Windows merges into HKEY_CLASSES_ROOT and
//     wine does not.
//   check_installed menu DLL FILE
//     Finds the context-menu handlers registered for every file type (the user's classes first,
//     then the machine's), checks that the Unfurl handler's server is DLL, opens its menu on
//     FILE as Explorer does, checks "Expand XMI File" with its two commands, and runs "Extract
//     Here" on a copy of FILE in a scratch folder.
//
// Exits with 0 when every check holds; otherwise prints what failed and exits with 1.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "ExplorerClient.h"

namespace {

using namespace explorer;

const wchar_t kMainClass[] = L"TfrmMain";
const wchar_t kHandlerName[] = L"UnfurlContextMenu";
const wchar_t kHandlers[] = L"*\\shellex\\ContextMenuHandlers\\";
const wchar_t kUserClasses[] = L"Software\\Classes\\";

int gFailures = 0;

void Fail(const std::wstring& what) {
  std::fwprintf(stderr, L"check_installed: FAILED: %ls\n", what.c_str());
  ++gFailures;
}

void Note(const std::wstring& what) { std::wprintf(L"check_installed: %ls\n", what.c_str()); }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

std::wstring BaseName(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

// ---- open ----

struct TFindMain {
  DWORD Pid;
  HWND Found;
};

BOOL CALLBACK FindMainProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<TFindMain*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[64] = {};
  if (pid == f->Pid && GetClassNameW(w, cls, 64) && std::wcscmp(cls, kMainClass) == 0) {
    f->Found = w;
    return FALSE;
  }
  return TRUE;
}

std::wstring Caption(HWND w) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return L"";
  std::vector<wchar_t> buf(len + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, 5000, &got))
    return L"";
  return std::wstring(buf.data());
}

// The class key the user's own association names for the file's extension; null when none.
HKEY UserClassKey(const std::wstring& file) {
  const size_t dot = file.rfind(L'.');
  if (dot == std::wstring::npos) return nullptr;
  const std::optional<std::wstring> progId =
      RegString(HKEY_CURRENT_USER, kUserClasses + file.substr(dot));
  if (!progId || progId->empty()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (kUserClasses + *progId).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return nullptr;
  return key;
}

int Open(const std::wstring& file, bool userClasses) {
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof(sei);
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  sei.lpVerb = L"open";
  sei.lpFile = file.c_str();
  sei.nShow = SW_SHOWNORMAL;
  HKEY classKey = nullptr;
  if (userClasses) {
    classKey = UserClassKey(file);
    if (!classKey) {
      Fail(L"no association of the file's extension in HKEY_CURRENT_USER\\Software\\Classes");
      return 1;
    }
    sei.fMask |= SEE_MASK_CLASSKEY;
    sei.hkeyClass = classKey;
  }
  const BOOL ok = ShellExecuteExW(&sei);
  const DWORD err = GetLastError();
  if (classKey) RegCloseKey(classKey);
  if (!ok || !sei.hProcess) {
    Fail(L"the shell could not open " + file + L" (error " + std::to_wstring(err) + L")");
    if (sei.hProcess) CloseHandle(sei.hProcess);
    return 1;
  }
  TFindMain f{GetProcessId(sei.hProcess), nullptr};
  const std::wstring want = Lower(BaseName(file));
  std::wstring caption;
  bool named = false;
  for (int i = 0; i < 1200 && !named; ++i) {  // up to 60 s
    if (WaitForSingleObject(sei.hProcess, 0) == WAIT_OBJECT_0) break;
    if (!f.Found) EnumWindows(FindMainProc, reinterpret_cast<LPARAM>(&f));
    if (f.Found) {
      caption = Caption(f.Found);
      named = Lower(caption).find(want) != std::wstring::npos;
    }
    if (!named) Sleep(50);
  }
  if (!f.Found)
    Fail(L"Dorvex showed no main window for " + file);
  else if (!named)
    Fail(L"the caption \"" + caption + L"\" does not name " + BaseName(file));
  else
    Note(L"Dorvex opened through the association: \"" + caption + L"\"");
  if (f.Found) PostMessageW(f.Found, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(sei.hProcess, 30000) != WAIT_OBJECT_0) {
    Fail(L"Dorvex did not end after WM_CLOSE");
    TerminateProcess(sei.hProcess, 1);
    WaitForSingleObject(sei.hProcess, 5000);
  }
  CloseHandle(sei.hProcess);
  return gFailures ? 1 : 0;
}

// ---- menu ----

// The handler's class identifier as Explorer finds it: HKEY_CLASSES_ROOT is the user's classes
// over the machine's.
std::optional<std::wstring> HandlerClsid(bool& perUser) {
  perUser = true;
  if (auto v = RegString(HKEY_CURRENT_USER, std::wstring(kUserClasses) + kHandlers + kHandlerName))
    return v;
  perUser = false;
  for (const auto& h : RegisteredFileHandlers())
    if (h.first == kHandlerName) return h.second;
  return std::nullopt;
}

std::optional<std::wstring> ServerPath(const std::wstring& clsid, bool perUser) {
  const std::wstring key = L"CLSID\\" + clsid + L"\\InprocServer32";
  if (perUser) return RegString(HKEY_CURRENT_USER, kUserClasses + key);
  return RegString(HKEY_CLASSES_ROOT, key);
}

std::wstring LongPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 2] = {};
  const DWORD n = GetLongPathNameW(path.c_str(), buf, MAX_PATH * 2);
  return (n > 0 && n < MAX_PATH * 2) ? std::wstring(buf, n) : path;
}

// The handler created through its registration. When the class is registered for the user
// only and COM does not look in the user's classes (wine), the server named there is loaded
// as COM would load it on Windows.
HRESULT CreateHandler(const std::wstring& clsidText, const std::wstring& server,
                      TComPtr<IShellExtInit>& out, HMODULE& loaded) {
  CLSID clsid;
  HRESULT hr = CLSIDFromString(clsidText.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit, out.PutVoid());
  if (hr != REGDB_E_CLASSNOTREG) return hr;
  Note(L"the class is not in the machine's classes: loading the server the user's classes name");
  loaded = LoadLibraryW(server.c_str());
  if (!loaded) return HRESULT_FROM_WIN32(GetLastError());
  using TGetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<TGetClassObject>(
      reinterpret_cast<void (*)()>(GetProcAddress(loaded, "DllGetClassObject")));
  if (!get) return E_NOINTERFACE;
  TComPtr<IClassFactory> factory;
  hr = get(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_IShellExtInit, out.PutVoid());
}

int Menu(const std::wstring& dll, const std::wstring& file) {
  bool perUser = false;
  const std::optional<std::wstring> clsid = HandlerClsid(perUser);
  if (!clsid) {
    Fail(L"no UnfurlContextMenu handler is registered for every file type");
    return 1;
  }
  const std::optional<std::wstring> server = ServerPath(*clsid, perUser);
  if (!server) {
    Fail(L"the handler's class " + *clsid + L" has no InprocServer32");
    return 1;
  }
  if (_wcsicmp(LongPath(*server).c_str(), LongPath(dll).c_str()) != 0)
    Fail(L"the handler's server is " + *server + L", not " + dll);
  Note(std::wstring(L"handler ") + *clsid + (perUser ? L" (for the user)" : L" (for the machine)") +
       L", server " + *server);

  // A scratch folder with a copy of the file, so that "Extract Here" writes there.
  const std::wstring folder = TempRoot();
  const std::wstring copy = folder + L"\\" + BaseName(file);
  if (!CopyOneFile(file, copy)) {
    Fail(L"cannot copy " + file + L" to " + copy);
    RemoveTree(folder);
    return 1;
  }

  HMODULE loaded = nullptr;
  {
    TBoxRecorder boxes;
    TComPtr<IShellExtInit> init;
    HRESULT hr = CreateHandler(*clsid, *server, init, loaded);
    TComPtr<IDataObject> data;
    TComPtr<IContextMenu> menu;
    if (FAILED(hr)) {
      Fail(L"the handler cannot be created (hr " + std::to_wstring(unsigned(hr)) + L")");
    } else if (FAILED(hr = ShellDataObject({copy}, data))) {
      Fail(L"no shell data object for " + copy);
    } else if (FAILED(hr = init->Initialize(nullptr, data.Get(), nullptr))) {
      Fail(L"Initialize refused " + copy);
    } else if (FAILED(hr = init->QueryInterface(IID_IContextMenu, menu.PutVoid()))) {
      Fail(L"the handler has no IContextMenu");
    } else {
      HMENU popup = CreatePopupMenu();
      const UINT first = 100;
      hr = menu->QueryContextMenu(popup, 0, first, first + 50, CMF_NORMAL);
      const std::vector<TMenuItem> items = ReadMenu(popup);
      if (FAILED(hr) || items.size() != 1 || items[0].Text != L"Expand XMI File" ||
          !items[0].SubMenu) {
        Fail(L"the menu has no \"Expand XMI File\" popup");
      } else {
        const std::vector<TMenuItem> sub = ReadMenu(items[0].SubMenu);
        if (sub.size() != 2 || sub[0].Text != L"Extract Here" ||
            sub[1].Text.rfind(L"Extract to ", 0) != 0 || sub[1].Text.size() <= 11) {
          Fail(L"the popup does not hold \"Extract Here\" and \"Extract to DSNAME\"");
        } else {
          Note(L"menu: \"" + items[0].Text + L"\" > \"" + sub[0].Text + L"\", \"" + sub[1].Text +
               L"\"");
          hr = InvokeCommandOffset(menu.Get(), 0);
          const size_t written = ListTree(folder).size() - 1;  // without the copy itself
          if (FAILED(hr) || written == 0)
            Fail(L"\"Extract Here\" wrote nothing into " + folder);
          else
            Note(L"\"Extract Here\" wrote " + std::to_wstring(written) + L" file(s)");
        }
      }
      DestroyMenu(popup);
    }
    boxes.Take();
  }
  if (loaded) FreeLibrary(loaded);
  RemoveTree(folder);
  return gFailures ? 1 : 0;
}

int Usage() {
  std::fwprintf(stderr,
                L"usage: check_installed open [--user-classes] FILE\n"
                L"       check_installed menu DLL FILE\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring cmd = argv[1];
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int rc = 2;
  if (cmd == L"open" && argc == 3) {
    rc = Open(argv[2], false);
  } else if (cmd == L"open" && argc == 4 && std::wstring(argv[2]) == L"--user-classes") {
    rc = Open(argv[3], true);
  } else if (cmd == L"menu" && argc == 4) {
    rc = Menu(argv[2], argv[3]);
  } else {
    rc = Usage();
  }
  CoUninitialize();
  return rc;
}
