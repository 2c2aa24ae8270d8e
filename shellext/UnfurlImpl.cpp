/*
 * Implements the COM side of a shell context-menu handler for one selected file. The shell gets a
 * TUnfurlContextMenu from the static factory, and Initialize reads the single dropped file name
 * and asks TUnfurlSelection whether the file offers commands. QueryContextMenu then inserts a
 * submenu of the selection's command texts, and InvokeCommand runs the chosen command and shows
 * its outcome in a message box. IDispatch calls are answered from the type library carried by the
 * DLL, which is loaded on first use and cached per object. Two interlocked counters, for live
 * objects and factory locks, are the only shared state, and registration writes or removes the
 * entries built in UnfurlLogic and registers the type library, per user when asked.
 */
#include "shellext/UnfurlImpl.h"

#include <shellapi.h>

#include <exception>
#include <new>
#include <vector>

#include "platform/VTPlatform.h"
#include "shellext/UnfurlLogic.h"

namespace unfurl {

const CLSID CLSID_UnfurlContextMenu = {
    0xCE81C6AB, 0xD4D8, 0x4994, {0x87, 0x85, 0x11, 0x95, 0xBC, 0xCE, 0x63, 0x4F}};
// LoadTypeInfo looks this identifier up in the embedded type library, and QueryInterface answers
// it with the dual interface pointer.
const IID IID_IUnfurlContextMenu = {
    0xEB207E93, 0xEC34, 0x4B23, {0x9C, 0x53, 0x56, 0x87, 0xD4, 0x3B, 0x5D, 0x40}};
// Unregistration removes the type library by this identifier together with kTypeLibMajor and
// kTypeLibMinor.
const GUID LIBID_Unfurl = {
    0x66BD0502, 0x2648, 0x4B17, {0xB1, 0xB7, 0x60, 0xD7, 0xE3, 0xE0, 0x62, 0x4C}};

namespace {

// The COM server's counters: the only state shared between objects.
LONG gObjectCount = 0;
// Changed only through Interlocked increments and decrements, and read without locking by
// ServerObjectCount and ServerLockCount.
LONG gLockCount = 0;

// The type library the DLL carries (resource TYPELIB 1), not registered by loading.
HRESULT LoadOwnTypeLib(ITypeLib** lib) {
  *lib = nullptr;
  std::wstring path;
  // ModulePath throws ERegistrationError, which is turned into E_FAIL here so the COM methods that
  // call this never let an exception escape.
  try {
    path = ModulePath();
  } catch (...) {
    return E_FAIL;
  }
  // REGKIND_NONE loads the library from the DLL without writing to the registry; registering it is
  // left to UpdateTypeLibRegistration.
  return LoadTypeLibEx(path.c_str(), REGKIND_NONE, lib);
}

// rrClassesRoot, and any value outside the three named ones, falls through to HKEY_CLASSES_ROOT.
HKEY RootKey(TRegRoot r) {
  switch (r) {
    case TRegRoot::rrCurrentUser: return HKEY_CURRENT_USER;
    case TRegRoot::rrLocalMachine: return HKEY_LOCAL_MACHINE;
    case TRegRoot::rrClassesRoot: break;
  }
  return HKEY_CLASSES_ROOT;
}

// Writes one string value; false when the key cannot be created or the value not written.
bool WriteRegString(const TRegEntry& e) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(RootKey(e.Root), e.Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The byte count includes the terminating null, as REG_SZ expects: a 5-character string gives (5
  // + 1) * 2 = 12 bytes.
  const DWORD bytes = static_cast<DWORD>((e.Data.size() + 1) * sizeof(wchar_t));
  // An empty ValueName is passed as null, which writes the key's default value.
  const LONG rc = RegSetValueExW(key, e.ValueName.empty() ? nullptr : e.ValueName.c_str(), 0,
                                 REG_SZ, reinterpret_cast<const BYTE*>(e.Data.c_str()), bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Every failure is ignored, so a key or value that is already gone, or cannot be removed, does not
// stop the remaining steps.
void RemoveRegEntry(const TRegRemoval& r) {
  if (!r.IsValue) {
    // RegDeleteKeyW removes only a key without subkeys, which is why the removal steps list child
    // keys before the class key.
    RegDeleteKeyW(RootKey(r.Root), r.Key.c_str());
    return;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootKey(r.Root), r.Key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, r.ValueName.c_str());
  RegCloseKey(key);
}

// The path for InprocServer32: the long path, or its short form when it holds a blank.
std::wstring ServerPath() {
  std::wstring path = ModulePath();
  // A path without blanks is used as is; otherwise the short form is tried.
  if (path.find(L' ') == std::wstring::npos) return path;
  std::vector<wchar_t> buf(path.size() + 1);
  for (;;) {
    // On success GetShortPathNameW returns the length without the null, and when the buffer is too
    // small it returns the size needed including the null; so n below the size means done, and
    // otherwise the buffer grows to n and the call repeats.
    const DWORD n = GetShortPathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return path;  // no short form on this volume
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n);
  }
}

using TRegisterForUser = HRESULT(WINAPI*)(ITypeLib*, OLECHAR*, OLECHAR*);
using TUnregisterForUser = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Null when oleaut32 is not loaded or lacks the export; callers then fall back to the machine-wide
// functions.
FARPROC OleAutProc(const char* name) {
  HMODULE oleaut = GetModuleHandleW(L"oleaut32.dll");
  return oleaut ? GetProcAddress(oleaut, name) : nullptr;
}

}  // namespace

LONG ServerObjectCount() { return gObjectCount; }
LONG ServerLockCount() { return gLockCount; }

std::wstring ModulePath() {
  HMODULE self = nullptr;
  // FROM_ADDRESS with this function's address finds the DLL that contains it rather than the host
  // executable, and UNCHANGED_REFCOUNT leaves the load count alone, so no FreeLibrary is needed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ModulePath), &self))
    throw ERegistrationError("Cannot find the module's own path");
  // Starts at MAX_PATH and doubles while GetModuleFileNameW fills the whole buffer, which is how
  // it reports truncation (n equal to the size).
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(self, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) throw ERegistrationError("Cannot find the module's own path");
    if (n < buf.size()) {
      std::wstring path(buf.data(), n);
      // The long form, whatever form the loader was given.
      const DWORD len = GetLongPathNameW(path.c_str(), nullptr, 0);
      // Zero means no long form could be found, and the loader's path is returned unchanged.
      if (len == 0) return path;
      std::vector<wchar_t> lng(len);
      const DWORD got = GetLongPathNameW(path.c_str(), lng.data(), len);
      // The first call returned the size including the null; a result that is zero or not below it
      // keeps the loader's path.
      return (got > 0 && got < len) ? std::wstring(lng.data(), got) : path;
    }
    buf.resize(buf.size() * 2);
  }
}

// ---- TUnfurlContextMenu ----

TUnfurlContextMenu::TUnfurlContextMenu() { InterlockedIncrement(&gObjectCount); }

// Releases the cached type information and lowers the live-object count read through
// ServerObjectCount.
TUnfurlContextMenu::~TUnfurlContextMenu() {
  if (FTypeInfo) FTypeInfo->Release();
  InterlockedDecrement(&gObjectCount);
}

STDMETHODIMP TUnfurlContextMenu::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown and IDispatch are both answered with the IUnfurlContextMenu pointer, so every query
  // for IUnknown yields the same address.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, IID_IUnfurlContextMenu))
    *ppv = static_cast<IUnfurlContextMenu*>(this);
  else if (IsEqualIID(riid, IID_IShellExtInit))
    *ppv = static_cast<IShellExtInit*>(this);
  else if (IsEqualIID(riid, IID_IContextMenu))
    *ppv = static_cast<IContextMenu*>(this);
  else
    return E_NOINTERFACE;
  // The pointer handed out is counted before returning.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) TUnfurlContextMenu::AddRef() { return InterlockedIncrement(&FRefCount); }

// The count is copied into n before a possible delete, so the return value never reads freed
// memory.
STDMETHODIMP_(ULONG) TUnfurlContextMenu::Release() {
  const LONG n = InterlockedDecrement(&FRefCount);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

// The type information is loaded once per object and kept until the destructor; when the library
// cannot be loaded FTypeInfo stays null and the next call tries again.
HRESULT TUnfurlContextMenu::LoadTypeInfo() {
  if (FTypeInfo) return S_OK;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadOwnTypeLib(&lib);
  if (FAILED(hr)) return hr;
  hr = lib->GetTypeInfoOfGuid(IID_IUnfurlContextMenu, &FTypeInfo);
  lib->Release();
  return hr;
}

STDMETHODIMP TUnfurlContextMenu::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 1;
  return S_OK;
}

STDMETHODIMP TUnfurlContextMenu::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) {
  if (!ppTInfo) return E_POINTER;
  *ppTInfo = nullptr;
  // Only index 0 exists, matching the count of 1 that GetTypeInfoCount reports.
  if (iTInfo != 0) return DISP_E_BADINDEX;
  const HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  FTypeInfo->AddRef();
  *ppTInfo = FTypeInfo;
  return S_OK;
}

STDMETHODIMP TUnfurlContextMenu::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                               LCID, DISPID* rgDispId) {
  // IDispatch callers must pass IID_NULL; anything else is rejected before the type library is
  // loaded.
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(FTypeInfo, rgszNames, cNames, rgDispId);
}

STDMETHODIMP TUnfurlContextMenu::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                        DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                        EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  const HRESULT hr = LoadTypeInfo();
  if (FAILED(hr)) return hr;
  // DispInvoke calls through the interface the type info describes, so it must receive the
  // IUnfurlContextMenu pointer.
  return DispInvoke(static_cast<IUnfurlContextMenu*>(this), FTypeInfo, dispIdMember, wFlags,
                    pDispParams, pVarResult, pExcepInfo, puArgErr);
}

// Steps 2 to 6 of Initialize: the selection from the data object, then what the file is.
HRESULT TUnfurlContextMenu::AcceptSelection(IDataObject* lpdobj) {
  // Asks for the selection as a CF_HDROP file list in global memory.
  FORMATETC fmt = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium = {};
  if (FAILED(lpdobj->GetData(&fmt, &medium))) return E_FAIL;
  // Stays E_FAIL unless the selection offers commands, so a refused or failing file gets no menu.
  HRESULT hr = E_FAIL;
  try {
    // A data object may answer with another medium than the one asked for.
    HDROP drop = medium.tymed == TYMED_HGLOBAL ? static_cast<HDROP>(medium.hGlobal) : nullptr;
    // With 0xFFFFFFFF as the index DragQueryFileW returns the number of files; only exactly one
    // selected file is kept, and any other count clears the name.
    if (drop && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
      // With a null buffer DragQueryFileW returns the length without the null, so the buffer gets
      // one extra character for it.
      const UINT len = DragQueryFileW(drop, 0, nullptr, 0);
      std::vector<wchar_t> name(size_t(len) + 1, L'\0');
      DragQueryFileW(drop, 0, name.data(), len + 1);
      FFileName.assign(name.data());
    } else {
      FFileName.clear();
    }
    // A file of another name is judged by its first bytes: never one that reading would
    // fetch from elsewhere.
    if (!FFileName.empty() && !IsAcceptedFileName(FFileName) &&
        !MayReadContent(GetFileAttributesW(FFileName.c_str())))
      FFileName.clear();
    // Reset first, so a refused or failed examination leaves an empty selection rather than an
    // earlier one.
    FSelection = TUnfurlSelection();
    if (!FFileName.empty()) {
      TUnfurlSelection selection(FFileName);
      // Only uoOffered keeps the examined selection and returns S_OK; the other outcomes leave hr
      // at E_FAIL.
      switch (selection.Examine()) {
        case TUnfurlOffer::uoOffered:
          FSelection = selection;
          hr = S_OK;
          break;
        case TUnfurlOffer::uoParseFailed:
          // A file named as a transmission that does not load (damaged, unreadable, other).
          MessageBoxW(nullptr, kParseFailedText, kCaption, MB_OK);
          break;
        case TUnfurlOffer::uoRefused:
          break;
      }
    }
  } catch (...) {
    // Any exception while examining the file becomes E_FAIL, and the medium is still released
    // below.
    hr = E_FAIL;
  }
  // Released on every path once GetData has succeeded.
  ReleaseStgMedium(&medium);
  return hr;
}

// The folder and ProgID key are ignored, and a null data object fails, leaving no menu.
STDMETHODIMP TUnfurlContextMenu::Initialize(PCIDLIST_ABSOLUTE, IDataObject* lpdobj, HKEY) {
  if (!lpdobj) return E_FAIL;
  return AcceptSelection(lpdobj);
}

STDMETHODIMP TUnfurlContextMenu::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst,
                                                  UINT, UINT) {
  FMenuItemIndex = indexMenu;
  try {
    HMENU popup = CreatePopupMenu();
    if (!popup) return E_FAIL;
    // Item i gets the id idCmdFirst + i, so the offset InvokeCommand receives for it is i again.
    const std::vector<std::wstring> texts = FSelection.MenuTexts();
    for (UINT i = 0; i < texts.size(); ++i)
      InsertMenuW(popup, i, MF_BYPOSITION | MF_STRING, idCmdFirst + i, texts[i].c_str());

    std::wstring text = kMenuText;
    MENUITEMINFOW item = {};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_ID;
    item.wID = indexMenu;
    item.hSubMenu = popup;
    // dwTypeData takes a non-const pointer, hence the local copy of kMenuText.
    item.dwTypeData = &text[0];
    // Until it is inserted the popup belongs to no menu and is destroyed here; once inserted, the
    // parent menu owns it.
    if (!InsertMenuItemW(hmenu, indexMenu, TRUE, &item)) {
      DestroyMenu(popup);
      return E_FAIL;
    }
  } catch (...) {
    return E_FAIL;
  }
  // The code part tells the shell how many command ids were used: three commands give 0x00000003.
  return MAKE_HRESULT(SEVERITY_SUCCESS, 0, FSelection.CommandCount());
}

// Gives the same help text whatever the command id.
STDMETHODIMP TUnfurlContextMenu::GetCommandString(UINT_PTR, UINT uType, UINT*, CHAR* pszName,
                                                  UINT cchMax) {
  // The ANSI requests get the same (ASCII) text, within cchMax bytes.
  if (uType & GCS_UNICODE)
    CopyTruncated(kHelpText, reinterpret_cast<wchar_t*>(pszName), cchMax);
  else
    CopyTruncated(kHelpText, pszName, cchMax);
  return S_OK;
}

// offset is the position of the chosen item in the submenu, as QueryContextMenu numbered them.
void TUnfurlContextMenu::Extract(HWND owner, unsigned offset) {
  // The file is opened again for the command and closed before the box shows.
  const TUnfurlOutcome outcome = FSelection.Run(offset);
  // The completion message is information; "Unknown Extract Type" a plain box.
  MessageBoxW(owner, outcome.Text.c_str(), kCaption,
              outcome.Information ? MB_OK | MB_ICONINFORMATION : MB_OK);
}

STDMETHODIMP TUnfurlContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* lpici) {
  if (!lpici) return E_INVALIDARG;
  // A verb given as a string is refused; for a numeric verb the low word is the offset from
  // idCmdFirst.
  if (!IS_INTRESOURCE(lpici->lpVerb)) return E_FAIL;
  const unsigned offset = LOWORD(reinterpret_cast<UINT_PTR>(lpici->lpVerb));
  try {
    Extract(lpici->hwnd, offset);
  } catch (const std::exception& e) {
    // A failure inside a layer names the layer.
    MessageBoxW(lpici->hwnd, FailureText(e, FFileName).c_str(), kCaption, MB_OK | MB_ICONERROR);
  } catch (...) {
    // Both failure paths show a box and still return S_OK.
    MessageBoxW(lpici->hwnd, L"Unexpected error", kCaption, MB_OK | MB_ICONERROR);
  }
  return S_OK;
}

// ---- TUnfurlObjectFactory ----

TUnfurlObjectFactory& ObjectFactory() {
  // A function-local static, built on the first call and kept until the DLL unloads; its AddRef
  // and Release never delete it.
  static TUnfurlObjectFactory factory;
  return factory;
}

STDMETHODIMP TUnfurlObjectFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // No AddRef here, since the factory's references are not counted.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP TUnfurlObjectFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  // nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception crossing
  // the COM boundary.
  TUnfurlContextMenu* obj = new (std::nothrow) TUnfurlContextMenu();
  if (!obj) return E_OUTOFMEMORY;
  // The object starts with one reference and QueryInterface adds one for the caller, so after
  // Release it lives with a count of 1 on success and is deleted on failure.
  const HRESULT hr = obj->QueryInterface(riid, ppv);
  obj->Release();
  return hr;
}

STDMETHODIMP TUnfurlObjectFactory::LockServer(BOOL fLock) {
  if (fLock)
    InterlockedIncrement(&gLockCount);
  else
    InterlockedDecrement(&gLockCount);
  return S_OK;
}

void TUnfurlObjectFactory::UpdateRegistry(bool Register, bool perUser) {
  if (Register) {
    // ServerPath is computed once for all entries and may itself throw; an entry marked Optional
    // may fail to be written without stopping registration, while any other failure throws.
    for (const TRegEntry& e : RegistrationEntries(perUser, ServerPath()))
      if (!WriteRegString(e) && !e.Optional) throw ERegistrationError(kRegistryErrorText);
  } else {
    // Removal steps run in list order, each ignoring its own failure.
    for (const TRegRemoval& r : UnregistrationSteps(perUser)) RemoveRegEntry(r);
  }
}

void TUnfurlObjectFactory::UpdateTypeLibRegistration(bool Register, bool perUser) {
  ITypeLib* lib = nullptr;
  if (Register) {
    // ModulePath throws ERegistrationError when the DLL's path cannot be found.
    const std::wstring path = ModulePath();
    if (FAILED(LoadOwnTypeLib(&lib))) throw ERegistrationError("Cannot load the type library");
    // Copied because both register functions take non-const OLECHAR pointers.
    std::wstring file = path;
    std::wstring dir = vtplatform::ExtractFileDir(path);
    HRESULT hr;
    // The cast through a plain function-pointer type converts the FARPROC to the exact signature.
    auto forUser = reinterpret_cast<TRegisterForUser>(
        reinterpret_cast<void (*)()>(OleAutProc("RegisterTypeLibForUser")));
    // Per-user registration uses RegisterTypeLibForUser when oleaut32 exports it; otherwise, and
    // for machine-wide registration, RegisterTypeLib is used.
    if (perUser && forUser)
      hr = forUser(lib, &file[0], &dir[0]);
    else
      hr = RegisterTypeLib(lib, &file[0], &dir[0]);
    lib->Release();
    if (FAILED(hr)) throw ERegistrationError("Cannot register the type library");
    return;
  }
  // Identified by the library's own attributes when it loads; by the known ones otherwise.
  LCID lcid = 0;
  // These defaults are used when the embedded library or its attributes cannot be read.
  SYSKIND kind = SYS_WIN32;
  if (SUCCEEDED(LoadOwnTypeLib(&lib))) {
    TLIBATTR* attr = nullptr;
    if (SUCCEEDED(lib->GetLibAttr(&attr))) {
      lcid = attr->lcid;
      kind = attr->syskind;
      lib->ReleaseTLibAttr(attr);
    }
    lib->Release();
  }
  auto forUser = reinterpret_cast<TUnregisterForUser>(
      reinterpret_cast<void (*)()>(OleAutProc("UnRegisterTypeLibForUser")));
  // The result is ignored, so a library that was never registered does not fail unregistration.
  if (perUser && forUser)
    forUser(LIBID_Unfurl, kTypeLibMajor, kTypeLibMinor, lcid, kind);
  else
    UnRegisterTypeLib(LIBID_Unfurl, kTypeLibMajor, kTypeLibMinor, lcid, kind);
}

// The type library is registered first, then the registry entries; any exception stops the later
// steps and becomes E_FAIL.
HRESULT RegisterServer(bool perUser) {
  try {
    TUnfurlObjectFactory& f = ObjectFactory();
    f.UpdateTypeLibRegistration(true, perUser);
    f.UpdateRegistry(true, perUser);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT UnregisterServer(bool perUser) {
  // What is already gone or cannot be removed does not fail the unregistration, and a step
  // that fails does not keep the next one from running.
  TUnfurlObjectFactory& f = ObjectFactory();
  try {
    f.UpdateTypeLibRegistration(false, perUser);
  } catch (...) {
  }
  try {
    f.UpdateRegistry(false, perUser);
  } catch (...) {
  }
  return S_OK;
}

}  // namespace unfurl
