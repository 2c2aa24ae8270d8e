// The shell extension driven as Explorer drives it: registered with regsvr32, created through
// the registry, initialised with the shell's data object for the selected files, its menu
// items read back from a real popup menu and its commands invoked. Runs under wine; the
// message boxes are checked where a display shows them (xvfb-run), else only the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ExplorerClient.h"
#include "ShellextFixtures.h"
#include "layers/VTLayer.h"
#include "layers/VTLayerExtract.h"
#include "support/XmitWriter.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMIParser.h"

namespace {

using namespace explorer;

// The handler's class identifier as text and its key below the classes root; kClsid below holds
// the same identifier in binary form for COM calls.
const wchar_t kCLSID[] = L"{CE81C6AB-D4D8-4994-8785-1195BCCE634F}";
const wchar_t kClassKey[] = L"CLSID\\{CE81C6AB-D4D8-4994-8785-1195BCCE634F}";
// The handler's entry under the key for all files, whose default value names the class (see
// ClassValues).
const wchar_t kHandlerKey[] = L"*\\shellex\\ContextMenuHandlers\\UnfurlContextMenu";
// The per-user handler key (under HKEY_CURRENT_USER) and the machine's own classes, which wine's
// HKEY_CLASSES_ROOT shows and where a per-user registration must write nothing.
const wchar_t kUserHandlerKey[] =
    L"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\UnfurlContextMenu";
// Joined with kClassKey or kHandlerKey and read under HKEY_LOCAL_MACHINE, to show that a per-user
// registration wrote nothing there.
const wchar_t kMachineClasses[] = L"Software\\Classes\\";
// The class identifier is a value name in this key, read only under HKEY_LOCAL_MACHINE whether
// registration was per machine or per user.
const wchar_t kApprovedKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
// The type library's version 1.0 key and the dual interface's key; registration writes both and
// unregistration must remove both.
const wchar_t kTypeLibKey[] = L"TypeLib\\{66BD0502-2648-4B17-B1B7-60D7E3E0624C}\\1.0";
const wchar_t kInterfaceKey[] = L"Interface\\{EB207E93-EC34-4B23-9C53-5687D43B5D40}";
// Binary forms of the class, interface and library identifiers, for the COM and type library calls
// that take GUID structures.
const CLSID kClsid = {0xCE81C6AB, 0xD4D8, 0x4994, {0x87, 0x85, 0x11, 0x95, 0xBC, 0xCE, 0x63, 0x4F}};
const IID kIID = {0xEB207E93, 0xEC34, 0x4B23, {0x9C, 0x53, 0x56, 0x87, 0xD4, 0x3B, 0x5D, 0x40}};
const GUID kLIBID = {0x66BD0502, 0x2648, 0x4B17, {0xB1, 0xB7, 0x60, 0xD7, 0xE3, 0xE0, 0x62, 0x4C}};
// Compared with the library that holds IDispatch, the base of the dual interface, in the type
// library test.
const GUID kStdOle = {0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// State of the whole run: COM, the box recorder, the DLL's path, a scratch folder, and the
// handler registered per machine (tests that change the registration restore it).
struct TRun {
  // Dll is the Windows form of the built DLL's path, Root the run's scratch folder, Boxes the
  // recorder of message boxes, and BoxesShown whether a display lets the boxes, and so their
  // texts, be checked.
  std::wstring Dll;
  std::wstring Root;
  std::unique_ptr<TBoxRecorder> Boxes;
  bool BoxesShown = false;
};
// Made in SetUp and deleted in TearDown; every test reads it, so tests only run between the two.
TRun* gRun = nullptr;

// Runs regsvr32 quietly with the options and the DLL's path in quotes, so a path with blanks stays
// one argument, and returns its exit code, 0 when it succeeded.
int RegSvr(const std::wstring& options, const std::wstring& dll) {
  return RunAndWait(L"regsvr32.exe /s " + options + L" \"" + dll + L"\"");
}

class TRunEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // COM is initialised first, apartment-threaded, since the tests create the handler on this
    // thread and it is registered with the Apartment model. Registration comes last, so a failure
    // before it leaves the registry untouched.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    gRun = new TRun();
    gRun->Dll = WindowsPath(UNFURL_DLL_PATH);
    gRun->Root = TempRoot();
    gRun->Boxes = std::make_unique<TBoxRecorder>();
    // Decided once per run; every box check afterwards consults this flag instead of the display.
    gRun->BoxesShown = BoxesAreShown(*gRun->Boxes);
    if (!gRun->BoxesShown)
      std::printf("note: no display, so message boxes are not shown and their texts are not "
                  "checked (scripts/test runs this under xvfb-run)\n");
    ASSERT_EQ(RegSvr(L"", gRun->Dll), 0) << "regsvr32 could not register the DLL";
  }
  void TearDown() override {
    // The result of unregistering is ignored; TearDown then undoes the rest of SetUp in reverse:
    // scratch folder, run state, COM.
    RegSvr(L"/u", gRun->Dll);
    RemoveTree(gRun->Root);
    delete gRun;
    gRun = nullptr;
    CoUninitialize();
  }
};
// Added at namespace scope so the test framework runs SetUp before the first test and TearDown
// after the last.
testing::Environment* const gEnv = testing::AddGlobalTestEnvironment(new TRunEnvironment);

// A file of the samples folder, its path turned into the Windows form the handler sees.
std::wstring Sample(const char* name) {
  return WindowsPath(std::string(VT_SAMPLES_DIR) + "/" + name);
}

// A fresh folder for one test case, under the run's folder.
std::wstring CaseFolder(const std::wstring& name) {
  // A folder left by an earlier run under the same name is removed first, so each case starts
  // empty.
  const std::wstring f = gRun->Root + L"\\" + name;
  RemoveTree(f);
  EXPECT_TRUE(MakeFolder(f));
  return f;
}

std::wstring CaseFolderForTest() {
  // The folder is named suite_test; parameterised names such as Names/AcceptedFile carry slashes,
  // which become underscores so the name stays one folder. The characters are widened one by one,
  // which keeps plain ASCII names intact.
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  std::string n = std::string(t->test_suite_name()) + "_" + t->name();
  for (char& c : n)
    if (c == '/') c = '_';
  return CaseFolder(std::wstring(n.begin(), n.end()));
}

// The boxes shown since the last call; checks them against want when they can be seen.
void ExpectBoxes(const std::vector<TMessageBox>& want) {
  // The boxes are taken even when they cannot be checked, so boxes from this step never reach the
  // next check.
  const std::vector<TMessageBox> got = gRun->Boxes->Take();
  if (!gRun->BoxesShown) return;
  // The count is asserted first, so a missing box stops the check before got is indexed past its
  // end.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].Text, want[i].Text) << "box " << i;
    EXPECT_EQ(got[i].Caption, want[i].Caption) << "box " << i;
    EXPECT_EQ(int(got[i].Icon), int(want[i].Icon)) << "box " << i;
  }
}

std::string Narrow(const std::wstring& w) {
  // For failure messages only: every character from 0x80 up becomes a question mark, so wide
  // registry paths and names can be streamed into a test message.
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? char(c) : '?';
  return s;
}

// ---- Registration ----

struct TExpectedValue {
  // One registry string to check; an empty Name stands for the key's default value, as with
  // InprocServer32's server path.
  HKEY Root;
  std::wstring Key, Name, Data;
};

// Lists what a registration must write below root with prefix: the class with its server,
// threading model, version and type library, the handler key for that root, and the approval,
// which stays under HKEY_LOCAL_MACHINE either way. Per machine the prefix is empty and root is
// HKEY_CLASSES_ROOT; per user root is HKEY_CURRENT_USER and the prefix Software\Classes\.
std::vector<TExpectedValue> ClassValues(HKEY root, const std::wstring& prefix,
                                        const std::wstring& server) {
  const std::wstring k = prefix + kClassKey;
  const bool perUser = root == HKEY_CURRENT_USER;
  return {
      {root, k, L"", L"UnfurlContextMenu Object"},
      {root, k + L"\\InprocServer32", L"", server},
      {root, k + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {root, k + L"\\Version", L"", L"1.0"},
      {root, k + L"\\TypeLib", L"", L"{66BD0502-2648-4B17-B1B7-60D7E3E0624C}"},
      {HKEY_LOCAL_MACHINE, kApprovedKey, kCLSID, L"UnfurlContextMenu Object"},
      {root, perUser ? kUserHandlerKey : kHandlerKey, L"", kCLSID},
  };
}

void ExpectValues(const std::vector<TExpectedValue>& values) {
  for (const TExpectedValue& v : values) {
    const std::optional<std::wstring> got = RegString(v.Root, v.Key, v.Name);
    // Asserted so a missing value ends the check before the empty optional is read.
    ASSERT_TRUE(got.has_value()) << Narrow(v.Key) << " " << Narrow(v.Name);
    EXPECT_EQ(*got, v.Data) << Narrow(v.Key) << " " << Narrow(v.Name);
  }
}

void ExpectNothingRegistered() {
  // Checked through the merged classes root and through the user's own classes, so neither a
  // per-machine nor a per-user registration may leave a class, handler, type library, interface
  // key or approval value.
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + kClassKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kHandlerKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kUserHandlerKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kTypeLibKey));
  EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kInterfaceKey));
  EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kApprovedKey, kCLSID).has_value());
}

TEST(Registration, PerMachineWritesTheClassHandlerApprovalAndTypeLibraryAndIsRepeatable) {
  // Registering twice in a row must write the same values both times, and unregistering twice must
  // succeed even when the second round finds nothing to remove. The last registration restores
  // what SetUp set up for the tests that follow.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
    ExpectValues(ClassValues(HKEY_CLASSES_ROOT, L"", gRun->Dll));
    // The win32 type library of locale 0 is the DLL itself.
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, std::wstring(kTypeLibKey) + L"\\0\\win32"), gRun->Dll);
    // The help folder is the DLL's folder; the dual interface is known by its library.
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, std::wstring(kTypeLibKey) + L"\\HELPDIR"),
              gRun->Dll.substr(0, gRun->Dll.rfind(L'\\')));
    EXPECT_EQ(RegString(HKEY_CLASSES_ROOT, std::wstring(kInterfaceKey) + L"\\TypeLib"),
              L"{66BD0502-2648-4B17-B1B7-60D7E3E0624C}");
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\ProgID"));
  }
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(RegSvr(L"/u", gRun->Dll), 0) << "unregistration " << round;
    ExpectNothingRegistered();
  }
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
}

// Parts removed by hand (the type library's registration, the approval, the class's
// subkeys) do not keep unregistration from removing the rest.
TEST(Registration, UnregistrationRemovesTheRestWhenPartsAreAlreadyGone) {
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
  // Each removal is asserted, so the pieces are surely gone before unregistration runs; it must
  // still return 0 and leave nothing behind.
  ASSERT_EQ(UnRegisterTypeLib(kLIBID, 1, 0, 0, SYS_WIN32), S_OK);
  HKEY approved = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApprovedKey, 0, KEY_SET_VALUE, &approved),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(approved, kCLSID), ERROR_SUCCESS);
  RegCloseKey(approved);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(kClassKey) + L"\\Version").c_str()),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSvr(L"/u", gRun->Dll), 0);
  ExpectNothingRegistered();
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
}

// Per user, the class and the handler both go to the user's own classes and nothing to the
// machine's (which a user without administrator rights cannot write).
TEST(Registration, PerUserPutsTheClassAndTheHandlerUnderTheUsersClasses) {
  // The per-machine registration from SetUp is removed first, so the checks below cannot mistake
  // it for per-user keys. /n skips DllRegisterServer and /i:user hands the command line user to
  // DllInstall.
  ASSERT_EQ(RegSvr(L"/u", gRun->Dll), 0);
  ASSERT_EQ(RegSvr(L"/n /i:user", gRun->Dll), 0);
  ExpectValues(ClassValues(HKEY_CURRENT_USER, L"Software\\Classes\\", gRun->Dll));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kMachineClasses) + kClassKey));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kMachineClasses) + kHandlerKey));
  EXPECT_EQ(RegSvr(L"/u /n /i:user", gRun->Dll), 0);
  ExpectNothingRegistered();
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
}

// DllInstall called directly: the command line "user" in any letter case means per user.
TEST(Registration, DllInstallTakesUserInAnyLetterCase) {
  // Each case uninstalls with a null command line, installs with the case's line, checks which
  // hive holds the class and the handler, then uninstalls with the same line. The line is compared
  // whole with letter case ignored: USER and User mean per user, while users and the empty line
  // mean per machine.
  HMODULE dll = LoadLibraryW(gRun->Dll.c_str());
  ASSERT_NE(dll, nullptr);
  using TInstall = HRESULT(WINAPI*)(BOOL, LPCWSTR);
  // GetProcAddress returns a generic procedure pointer; the cast goes through void(*)() to reach
  // the DllInstall signature.
  auto install = reinterpret_cast<TInstall>(
      reinterpret_cast<void (*)()>(GetProcAddress(dll, "DllInstall")));
  ASSERT_NE(install, nullptr);
  const std::wstring userKey = std::wstring(L"Software\\Classes\\") + kClassKey;
  struct {
    const wchar_t* CmdLine;
    bool PerUser;
  } cases[] = {{L"USER", true}, {L"User", true}, {L"", false}, {L"users", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(install(FALSE, nullptr), S_OK);
    ASSERT_EQ(install(TRUE, c.CmdLine), S_OK) << Narrow(c.CmdLine);
    EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, userKey), c.PerUser) << Narrow(c.CmdLine);
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Classes\\") + kClassKey),
              !c.PerUser)
        << Narrow(c.CmdLine);
    EXPECT_EQ(RegKeyExists(HKEY_CURRENT_USER, kUserHandlerKey), c.PerUser) << Narrow(c.CmdLine);
    EXPECT_EQ(RegKeyExists(HKEY_LOCAL_MACHINE, std::wstring(kMachineClasses) + kHandlerKey),
              !c.PerUser)
        << Narrow(c.CmdLine);
    ASSERT_EQ(install(FALSE, c.CmdLine), S_OK);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, userKey)) << Narrow(c.CmdLine);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kUserHandlerKey)) << Narrow(c.CmdLine);
    // After uninstalling, the handler must be gone from the merged classes root too, whichever
    // hive it was written to.
    EXPECT_FALSE(RegKeyExists(HKEY_CLASSES_ROOT, kHandlerKey)) << Narrow(c.CmdLine);
  }
  FreeLibrary(dll);
  // Restores the per-machine registration the other tests expect.
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
}

TEST(Registration, APathWithABlankIsRegisteredInItsShortForm) {
  // The DLL is copied into a folder whose name has a blank, and the copy registered; its
  // InprocServer32 value must hold no blank, and GetLongPathNameW must turn it back into the
  // copy's path, compared with letter case ignored.
  const std::wstring folder = CaseFolderForTest() + L"\\with blank";
  ASSERT_TRUE(MakeFolder(folder));
  const std::wstring copy = folder + L"\\Unfurl.dll";
  ASSERT_TRUE(CopyOneFile(gRun->Dll, copy));
  ASSERT_EQ(RegSvr(L"", copy), 0);
  const std::optional<std::wstring> server =
      RegString(HKEY_CLASSES_ROOT, std::wstring(kClassKey) + L"\\InprocServer32");
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(server->find(L' '), std::wstring::npos) << Narrow(*server);
  wchar_t longPath[MAX_PATH] = {};
  ASSERT_GT(GetLongPathNameW(server->c_str(), longPath, MAX_PATH), 0u);
  EXPECT_EQ(_wcsicmp(longPath, copy.c_str()), 0) << Narrow(longPath);
  EXPECT_EQ(RegSvr(L"/u", copy), 0);
  // Registers the original DLL again after unregistering the copy.
  ASSERT_EQ(RegSvr(L"", gRun->Dll), 0);
}

// ---- The type library and the class factory ----

TEST(TypeLibrary, TheDllCarriesTheLibraryItsDualInterfaceAndTheCreatableClass) {
  ITypeLib* lib = nullptr;
  // REGKIND_NONE loads the library embedded in the DLL without registering it, so the checks read
  // the DLL's own resource rather than the registry.
  ASSERT_EQ(LoadTypeLibEx(gRun->Dll.c_str(), REGKIND_NONE, &lib), S_OK);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
  EXPECT_TRUE(IsEqualGUID(la->guid, kLIBID));
  EXPECT_EQ(la->wMajorVerNum, 1);
  EXPECT_EQ(la->wMinorVerNum, 0);
  EXPECT_EQ(la->syskind, SYS_WIN32);
  lib->ReleaseTLibAttr(la);

  ITypeInfo* cls = nullptr;
  // The class must be a creatable coclass with exactly one implemented interface, marked as its
  // default.
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kClsid, &cls), S_OK);
  TYPEATTR* ca = nullptr;
  ASSERT_EQ(cls->GetTypeAttr(&ca), S_OK);
  EXPECT_EQ(ca->typekind, TKIND_COCLASS);
  EXPECT_TRUE(ca->wTypeFlags & TYPEFLAG_FCANCREATE);
  ASSERT_EQ(ca->cImplTypes, 1);
  cls->ReleaseTypeAttr(ca);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(cls->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"UnfurlContextMenu");
  EXPECT_STREQ(doc, L"UnfurlContextMenu Object");
  SysFreeString(name);
  SysFreeString(doc);
  INT implFlags = 0;
  ASSERT_EQ(cls->GetImplTypeFlags(0, &implFlags), S_OK);
  EXPECT_TRUE(implFlags & IMPLTYPEFLAG_FDEFAULT);
  HREFTYPE ref = 0;
  ASSERT_EQ(cls->GetRefTypeOfImplType(0, &ref), S_OK);
  ITypeInfo* itf = nullptr;
  ASSERT_EQ(cls->GetRefTypeInfo(ref, &itf), S_OK);
  TYPEATTR* ia = nullptr;
  ASSERT_EQ(itf->GetTypeAttr(&ia), S_OK);
  EXPECT_TRUE(IsEqualGUID(ia->guid, kIID));
  EXPECT_TRUE(ia->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_TRUE(ia->wTypeFlags & TYPEFLAG_FDISPATCHABLE);
  // The interface part of the dual interface is the OLE-automation one.
  HREFTYPE vtblRef = 0;
  ITypeInfo* vtbl = nullptr;
  // The index -1 asks a dual dispatch description for its interface (vtable) half.
  ASSERT_EQ(itf->GetRefTypeOfImplType(UINT(-1), &vtblRef), S_OK);
  ASSERT_EQ(itf->GetRefTypeInfo(vtblRef, &vtbl), S_OK);
  TYPEATTR* va = nullptr;
  ASSERT_EQ(vtbl->GetTypeAttr(&va), S_OK);
  EXPECT_EQ(va->typekind, TKIND_INTERFACE);
  EXPECT_TRUE(va->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  EXPECT_TRUE(va->wTypeFlags & TYPEFLAG_FDUAL);
  vtbl->ReleaseTypeAttr(va);
  vtbl->Release();
  itf->ReleaseTypeAttr(ia);
  ASSERT_EQ(itf->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_STREQ(name, L"IUnfurlContextMenu");
  EXPECT_STREQ(doc, L"Dispatch interface for UnfurlContextMenu Object");
  SysFreeString(name);
  SysFreeString(doc);

  // Its base is IDispatch from the standard OLE library it imports.
  ITypeInfo* dual = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kIID, &dual), S_OK);
  HREFTYPE baseRef = 0;
  if (SUCCEEDED(dual->GetRefTypeOfImplType(UINT(-1), &baseRef))) {
    // A dispatch view: its interface part carries the base.
    ITypeInfo* vt = nullptr;
    ASSERT_EQ(dual->GetRefTypeInfo(baseRef, &vt), S_OK);
    dual->Release();
    dual = vt;
  }
  // Index 0 of the interface half's implemented types is its base.
  ASSERT_EQ(dual->GetRefTypeOfImplType(0, &baseRef), S_OK);
  ITypeInfo* base = nullptr;
  ASSERT_EQ(dual->GetRefTypeInfo(baseRef, &base), S_OK);
  ITypeLib* baseLib = nullptr;
  UINT index = 0;
  // The library containing the base shows where IDispatch was taken from.
  ASSERT_EQ(base->GetContainingTypeLib(&baseLib, &index), S_OK);
  ASSERT_EQ(baseLib->GetLibAttr(&la), S_OK);
  EXPECT_TRUE(IsEqualGUID(la->guid, kStdOle));
  baseLib->ReleaseTLibAttr(la);
  baseLib->Release();
  // Every type description and library obtained above is released before the test ends.
  base->Release();
  dual->Release();
  itf->Release();
  cls->Release();
  lib->Release();
}

// The DLL's module handle and two entry points, left null when loading or lookup fails.
struct TDllExports {
  HMODULE Module = nullptr;
  HRESULT(WINAPI* GetClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;
  HRESULT(WINAPI* CanUnloadNow)() = nullptr;
};

// Returns early with null entry points if the DLL cannot be loaded, so callers check the pointers
// before calling.
TDllExports LoadExports() {
  TDllExports e;
  e.Module = LoadLibraryW(gRun->Dll.c_str());
  if (!e.Module) return e;
  e.GetClassObject = reinterpret_cast<decltype(e.GetClassObject)>(
      reinterpret_cast<void (*)()>(GetProcAddress(e.Module, "DllGetClassObject")));
  e.CanUnloadNow = reinterpret_cast<decltype(e.CanUnloadNow)>(
      reinterpret_cast<void (*)()>(GetProcAddress(e.Module, "DllCanUnloadNow")));
  return e;
}

TEST(ClassFactory, ForeignClassIsNotAvailableAndTheOutPointerIsNull) {
  TDllExports e = LoadExports();
  ASSERT_TRUE(e.GetClassObject);
  const CLSID foreign = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // The out pointer is primed with a non-null value, so the check shows the DLL itself set it to
  // null on failure. A foreign class gives CLASS_E_CLASSNOTAVAILABLE; the right class asked for
  // something other than a class factory gives E_NOINTERFACE.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(e.GetClassObject(foreign, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(p, nullptr);
  p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(e.GetClassObject(kClsid, IID_IShellExtInit, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  FreeLibrary(e.Module);
}

// Unloading is allowed only while no object lives and no lock is held: a factory alone leaves
// CanUnloadNow at S_OK, two objects keep it at S_FALSE until both are released, and
// LockServer(TRUE) does the same until unlocked. Aggregation is refused with the out pointer
// cleared, and the refused attempt leaves no count behind.
TEST(ClassFactory, CanUnloadOnlyWithoutLiveObjectsAndLocks) {
  CoFreeUnusedLibraries();
  TDllExports e = LoadExports();
  ASSERT_TRUE(e.GetClassObject && e.CanUnloadNow);
  TComPtr<IClassFactory> factory;
  ASSERT_EQ(e.GetClassObject(kClsid, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(e.CanUnloadNow(), S_OK);

  TComPtr<IContextMenu> menu;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.PutVoid()), S_OK);
  TComPtr<IContextMenu> second;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, second.PutVoid()), S_OK);
  EXPECT_NE(menu.Get(), second.Get()) << "one object per request";
  EXPECT_EQ(e.CanUnloadNow(), S_FALSE);
  menu.Reset();
  EXPECT_EQ(e.CanUnloadNow(), S_FALSE);
  second.Reset();
  EXPECT_EQ(e.CanUnloadNow(), S_OK);

  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(e.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(e.CanUnloadNow(), S_OK);

  TComPtr<IUnknown> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.PutVoid()), S_OK);
  void* agg = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &agg), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(agg, nullptr);
  outer.Reset();
  EXPECT_EQ(e.CanUnloadNow(), S_OK);
  factory.Reset();
  FreeLibrary(e.Module);
}

TEST(ClassFactory, TheHandlerAnswersItsInterfacesAndDispatchFromTheTypeLibrary) {
  TComPtr<IDispatch> disp;
  // Created through the registry by class and asked for the dual interface directly; the same
  // object then answers IShellExtInit and IContextMenu, and both give back one IUnknown.
  ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, kIID, disp.PutVoid()), S_OK);
  TComPtr<IShellExtInit> init;
  EXPECT_EQ(disp->QueryInterface(IID_IShellExtInit, init.PutVoid()), S_OK);
  TComPtr<IContextMenu> menu;
  EXPECT_EQ(disp->QueryInterface(IID_IContextMenu, menu.PutVoid()), S_OK);
  TComPtr<IUnknown> a, b;
  ASSERT_EQ(init->QueryInterface(IID_IUnknown, a.PutVoid()), S_OK);
  ASSERT_EQ(menu->QueryInterface(IID_IUnknown, b.PutVoid()), S_OK);
  EXPECT_EQ(a.Get(), b.Get()) << "one identity";
  UINT count = 0;
  ASSERT_EQ(disp->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  TComPtr<ITypeInfo> ti;
  ASSERT_EQ(disp->GetTypeInfo(0, 0, ti.Put()), S_OK);
  TYPEATTR* ta = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&ta), S_OK);
  EXPECT_TRUE(IsEqualGUID(ta->guid, kIID));
  ti->ReleaseTypeAttr(ta);
  // IDispatch's own members come from the library too; the interface adds none.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"GetTypeInfoCount")};
  DISPID id = 0;
  // GetTypeInfoCount is an IDispatch member known through the library; Extract is no member at
  // all, so it gives DISP_E_UNKNOWNNAME.
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Extract")};
  EXPECT_EQ(disp->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

// ---- Explorer's context menu ----

// The registered handlers for every file type include this one, found by its class.
TEST(ContextMenu, TheHandlerIsRegisteredForEveryFileType) {
  bool found = false;
  // RegisteredFileHandlers yields pairs of handler name and class; the class is compared ignoring
  // letter case, and the entry of this class must carry the name UnfurlContextMenu.
  for (const auto& h : RegisteredFileHandlers())
    if (_wcsicmp(h.second.c_str(), kCLSID) == 0) found = h.first == L"UnfurlContextMenu";
  EXPECT_TRUE(found);
}

struct TMenuRead {
  // QueryResult stays E_FAIL until QueryContextMenu has been called.
  HRESULT QueryResult = E_FAIL;
  std::vector<TMenuItem> Items;     // the shell's menu after the call
  std::vector<TMenuItem> SubItems;  // the handler's popup
};

// Explorer's menu with two items of its own; the handler inserts at position 1.
TMenuRead QueryMenu(IContextMenu* menu, UINT first, HMENU* keep = nullptr) {
  // The handler is called with index 1, first as its lowest identifier and first + 99 as its
  // highest. The menu is read back afterwards, and the popup at index 1 is read only if the item
  // there has one. Given keep, the caller takes the menu and must destroy it; otherwise it is
  // destroyed here.
  TMenuRead r;
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, 1, L"&Open");
  AppendMenuW(m, MF_STRING, 2, L"P&roperties");
  r.QueryResult = menu->QueryContextMenu(m, 1, first, first + 99, CMF_NORMAL);
  r.Items = ReadMenu(m);
  if (r.Items.size() > 1 && r.Items[1].SubMenu) r.SubItems = ReadMenu(r.Items[1].SubMenu);
  if (keep)
    *keep = m;
  else
    DestroyMenu(m);
  return r;
}

// A sample file, the name it is copied under, and the data set name the Extract to item must show.
struct TAcceptCase {
  const char* Sample;
  const wchar_t* Name;
  const wchar_t* DSName;
};

class AcceptedFile : public testing::TestWithParam<TAcceptCase> {};

TEST_P(AcceptedFile, GetsExpandWithItsTwoCommands) {
  // The result code is 3 for these two-command menus and 4 where a third command is offered (see
  // LayerCommand). The popup item's identifier is the position 1 it was inserted at, and the two
  // commands take first and first + 1, here 100 and 101.
  const TAcceptCase& c = GetParam();
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\" + c.Name;
  ASSERT_TRUE(CopyOneFile(Sample(c.Sample), file));
  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
  EXPECT_EQ(s.InitResult, S_OK);
  const TMenuRead r = QueryMenu(s.Menu.Get(), 100);
  EXPECT_EQ(r.QueryResult, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 3));
  ASSERT_EQ(r.Items.size(), 3u);
  EXPECT_EQ(r.Items[0].Text, L"&Open");
  EXPECT_EQ(r.Items[1].Text, L"Expand XMI File");
  EXPECT_EQ(r.Items[1].Id, 1u) << "the item's identifier is the position it was given";
  EXPECT_EQ(r.Items[2].Text, L"P&roperties");
  ASSERT_EQ(r.SubItems.size(), 2u);
  EXPECT_EQ(r.SubItems[0].Text, L"Extract Here");
  EXPECT_EQ(r.SubItems[0].Id, 100u);
  EXPECT_EQ(r.SubItems[1].Text, std::wstring(L"Extract to ") + c.DSName);
  EXPECT_EQ(r.SubItems[1].Id, 101u);
  ExpectBoxes({});

  // The help text, whatever the command, cut to the caller's buffer.
  wchar_t wide[64];
  // Buffers are primed with # so writes past cchMax show. For wide strings cchMax counts
  // characters: 5 leaves room for four, Expa, and the terminator at index 4, so index 5 stays #.
  // The narrow help text with 8 bytes keeps seven, Expand and its blank, then the terminator.
  wmemset(wide, L'#', 64);
  EXPECT_EQ(s.Menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<CHAR*>(wide), 64),
            S_OK);
  EXPECT_STREQ(wide, L"Expand the XMI File");
  wmemset(wide, L'#', 64);
  EXPECT_EQ(s.Menu->GetCommandString(1, GCS_VERBW, nullptr, reinterpret_cast<CHAR*>(wide), 5),
            S_OK);
  EXPECT_STREQ(wide, L"Expa");
  EXPECT_EQ(wide[5], L'#') << "nothing written past cchMax";
  char narrow[16];
  std::memset(narrow, '#', sizeof narrow);
  EXPECT_EQ(s.Menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 8), S_OK);
  EXPECT_STREQ(narrow, "Expand ");
  EXPECT_EQ(narrow[8], '#') << "nothing written past cchMax bytes";

  // The file is not kept open: it can be removed while the menu is up.
  EXPECT_TRUE(DeleteFileW(file.c_str())) << "the file is still open";
}

// The names vary the extension's letter case and use both .xmi and .Xmit; each must be accepted.
INSTANTIATE_TEST_SUITE_P(
    Names, AcceptedFile,
    testing::Values(TAcceptCase{"sample_pds_fb80.xmi", L"lib.xmi", L"VANTREL.SAMPLE.JCL"},
                    TAcceptCase{"sample_seq_fb80.xmi", L"data.Xmit", L"VANTREL.SAMPLE.DATA"},
                    TAcceptCase{"sample_pdse.xmi", L"PDSE.XMI", L"VANTREL.SAMPLE.PDSE.JCL"}));

struct TRefuseCase {
  const char* Label;
  std::vector<const wchar_t*> Names;  // files made from the PDS sample, all selected
};

class RefusedSelection : public testing::TestWithParam<TRefuseCase> {};

TEST_P(RefusedSelection, GetsNoItemAndNoMessage) {
  // Every file holds a real PDS transmission, so only the selection decides: two files, a file of
  // another extension, .xmit2, or a file named just xmi with no dot. Each is refused by Initialize
  // with E_FAIL and no box.
  const std::wstring dir = CaseFolderForTest();
  std::vector<std::wstring> files;
  for (const wchar_t* n : GetParam().Names) {
    files.push_back(dir + L"\\" + n);
    ASSERT_TRUE(CopyOneFile(Sample("sample_pds_fb80.xmi"), files.back()));
  }
  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, files, s), S_OK);
  EXPECT_EQ(s.InitResult, E_FAIL);
  ExpectBoxes({});
}

INSTANTIATE_TEST_SUITE_P(
    Selections, RefusedSelection,
    testing::Values(TRefuseCase{"TwoFiles", {L"a.xmi", L"b.xmi"}},
                    TRefuseCase{"XmiAndOther", {L"a.xmi", L"b.txt"}},
                    TRefuseCase{"OtherExtension", {L"a.txt"}},
                    TRefuseCase{"LongerExtension", {L"a.xmit2"}},
                    TRefuseCase{"NoExtension", {L"xmi"}}),
    [](const testing::TestParamInfo<TRefuseCase>& i) { return std::string(i.param.Label); });

TEST(ContextMenu, NoDataObjectIsRefused) {
  TComPtr<IShellExtInit> init;
  ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                             init.PutVoid()),
            S_OK);
  // A null data object is refused with E_FAIL.
  EXPECT_EQ(init->Initialize(nullptr, nullptr, nullptr), E_FAIL);
}

// Files with an accepted name that do not load: plain text, nothing at all, and a real
// transmission cut off in its middle or just before its last record.
std::vector<uint8_t> SampleBytes(const char* name) {
  // Reads the whole sample in 4 KB pieces; a sample that cannot be opened gives an empty vector
  // rather than a failure.
  const std::string path = std::string(VT_SAMPLES_DIR) + "/" + name;
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// Make builds the file's bytes; Label names the instance.
struct TUnparsableCase {
  const char* Label;
  std::vector<uint8_t> (*Make)();
};

class UnparsableFile : public testing::TestWithParam<TUnparsableCase> {};

TEST_P(UnparsableFile, ShowsParseFailedIsRefusedAndIsNotHeldOpen) {
  // Content that does not parse under an accepted name gives one Parse Failed box without an icon
  // and E_FAIL, and the file can be deleted straight after.
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\notes.xmi";
  const std::vector<uint8_t> bytes = GetParam().Make();
  WriteBytes(file, bytes);
  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
  EXPECT_EQ(s.InitResult, E_FAIL);
  ExpectBoxes({{L"Unfurl", L"Parse Failed", TBoxIcon::biNone}});
  EXPECT_TRUE(DeleteFileW(file.c_str())) << "the file is still open";
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnparsableFile,
    testing::Values(
        TUnparsableCase{"Text",
                        [] {
                          const std::string t = "This is a text file, not a transmission.\r\n";
                          return std::vector<uint8_t>(t.begin(), t.end());
                        }},
        TUnparsableCase{"Empty", [] { return std::vector<uint8_t>(); }},
        TUnparsableCase{"CutInTheMiddle",
                        [] {
                          std::vector<uint8_t> b = SampleBytes("sample_pds_fb80.xmi");
                          // Half of a real PDS transmission: it starts well but stops in the
                          // middle.
                          b.resize(b.size() / 2);
                          return b;
                        }},
        TUnparsableCase{"CutBeforeTheEnd",
                        [] {
                          std::vector<uint8_t> b = SampleBytes("sample_seq_fb80.xmi");
                          // Drops the last 100 bytes; a file of 100 bytes or fewer becomes empty
                          // instead of the subtraction wrapping around.
                          b.resize(b.size() > 100 ? b.size() - 100 : 0);
                          return b;
                        }}),
    [](const testing::TestParamInfo<TUnparsableCase>& i) { return std::string(i.param.Label); });

// ---- The commands ----

// Opens the menu for file and invokes the command offset; returns InvokeCommand's result.
HRESULT RunCommand(const std::wstring& file, unsigned offset) {
  // E_UNEXPECTED is returned when the menu cannot be opened or Initialize refuses the file. The
  // menu is queried first, so the handler has its first identifier, 100, before the command offset
  // is invoked.
  TContextMenuSession s;
  if (OpenContextMenu(kCLSID, {file}, s) != S_OK || s.InitResult != S_OK) return E_UNEXPECTED;
  QueryMenu(s.Menu.Get(), 100);
  return InvokeCommandOffset(s.Menu.Get(), offset);
}

// What the extraction library itself writes for the file into a folder of its own.
std::vector<std::pair<std::wstring, uint64_t>> ReferenceExtraction(const std::wstring& file,
                                                                   bool subfolder) {
  // The reference folder lies under the run's folder, not the case folder, so it never shows in a
  // case's listing; it is removed once listed, leaving only the returned pairs.
  const std::wstring ref = CaseFolder(L"reference");
  TVTXMIParser p;
  p.LoadXMIFile(file);
  ExtractAllMembers(p, ref, subfolder);
  auto list = ListTree(ref);
  RemoveTree(ref);
  return list;
}

// Offset chooses the command: 0 is Extract Here, 1 Extract to, and 2 a third identifier.
struct TCommandCase {
  const char* Label;
  const char* Sample;
  unsigned Offset;
  const wchar_t* Message;  // after the case folder and "\"
  const wchar_t* Target;   // a file or folder the command makes, relative to the case folder
};

class Command : public testing::TestWithParam<TCommandCase> {};

TEST_P(Command, ExtractsNextToTheFileAndReportsIt) {
  const TCommandCase& c = GetParam();
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\input.xmi";
  ASSERT_TRUE(CopyOneFile(Sample(c.Sample), file));
  // The reference uses a subfolder for every offset but 0, so offsets 1 and 2 are both compared
  // with the subfolder extraction.
  const auto want = ReferenceExtraction(file, c.Offset != 0);
  ASSERT_FALSE(want.empty());
  // Boxes raised while the reference ran are dropped, so only the command's box is checked.
  gRun->Boxes->Take();

  EXPECT_EQ(RunCommand(file, c.Offset), S_OK);
  std::wstring message = c.Message;
  const size_t at = message.find(L"%s");
  if (at != std::wstring::npos) message.replace(at, 2, dir + L"\\");
  ExpectBoxes({{L"Unfurl", message, TBoxIcon::biInformation}});
  EXPECT_NE(GetFileAttributesW((dir + L"\\" + c.Target).c_str()), INVALID_FILE_ATTRIBUTES);

  // Paths in both listings are relative to their folders, so the case folder and the reference
  // folder compare equal despite lying in different places.
  auto got = ListTree(dir);
  got.erase(std::remove_if(got.begin(), got.end(),
                           [](const auto& e) { return e.first == L"input.xmi"; }),
            got.end());
  EXPECT_EQ(got, want) << "the same files as the extraction library writes";
  EXPECT_TRUE(DeleteFileW(file.c_str())) << "the file is still open after the command";
}

// For the sequential sample both offsets write the one file VANTREL.SAMPLE.DATA.txt directly in
// the case folder, and the box names that file; only the PDS gets a subfolder.
INSTANTIATE_TEST_SUITE_P(
    Samples, Command,
    testing::Values(
        TCommandCase{"PdsHere", "sample_pds_fb80.xmi", 0, L"Extracted 6 member(s) to %s",
                     L"PAYROLL.txt"},
        TCommandCase{"PdsToSubfolder", "sample_pds_fb80.xmi", 1,
                     L"Extracted 6 member(s) to %sVANTREL.SAMPLE.JCL\\",
                     L"VANTREL.SAMPLE.JCL\\PAYROLL.txt"},
        TCommandCase{"ThirdIdentifierAsSubfolder", "sample_pds_fb80.xmi", 2,
                     L"Extracted 6 member(s) to %sVANTREL.SAMPLE.JCL\\", L"VANTREL.SAMPLE.JCL"},
        TCommandCase{"SequentialHere", "sample_seq_fb80.xmi", 0,
                     L"Extracted %sVANTREL.SAMPLE.DATA.txt", L"VANTREL.SAMPLE.DATA.txt"},
        TCommandCase{"SequentialToSubfolder", "sample_seq_fb80.xmi", 1,
                     L"Extracted %sVANTREL.SAMPLE.DATA.txt", L"VANTREL.SAMPLE.DATA.txt"}),
    [](const testing::TestParamInfo<TCommandCase>& i) { return std::string(i.param.Label); });

TEST(Commands, AVerbStringDoesNothing) {
  // A command given as the verb string open instead of an offset is refused with E_FAIL: the
  // folder keeps only input.xmi and no box appears.
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\input.xmi";
  ASSERT_TRUE(CopyOneFile(Sample("sample_pds_fb80.xmi"), file));
  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
  QueryMenu(s.Menu.Get(), 100);
  EXPECT_EQ(InvokeVerb(s.Menu.Get(), "open"), E_FAIL);
  EXPECT_EQ(ListTree(dir).size(), 1u);
  ExpectBoxes({});
}

TEST(Commands, AFailingExtractionShowsTheErrorAndStillSucceeds) {
  // The file is deleted after the menu is built, so the extraction itself fails; InvokeCommand
  // still returns S_OK, one error box with some text reports it, and nothing is written.
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\input.xmi";
  ASSERT_TRUE(CopyOneFile(Sample("sample_pds_fb80.xmi"), file));
  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
  ASSERT_EQ(s.InitResult, S_OK);
  QueryMenu(s.Menu.Get(), 100);
  ASSERT_TRUE(DeleteFileW(file.c_str()));  // gone before the command runs
  EXPECT_EQ(InvokeCommandOffset(s.Menu.Get(), 0), S_OK);
  const std::vector<TMessageBox> boxes = gRun->Boxes->Take();
  if (gRun->BoxesShown) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, L"Unfurl");
    EXPECT_EQ(int(boxes[0].Icon), int(TBoxIcon::biError));
    EXPECT_FALSE(boxes[0].Text.empty());
  }
  EXPECT_TRUE(ListTree(dir).empty());
}

// A data set name that names a parent folder or a path cannot lead "Extract to" out of the
// file's folder: the name is made safe before it becomes a folder.
struct THostileCase {
  // DSName is the name put in the transmission; Sequential picks a sequential data set over a PDS
  // with one member.
  const char* Label;
  const char* DSName;
  bool Sequential;
};

class HostileName : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileName, ExtractToStaysInTheFilesFolder) {
  // The file sits in an inner folder of the case folder, so a name leading out by .. would write
  // into the outer one. The whole outer folder must then list exactly two entries, each starting
  // with inner and a backslash.
  const THostileCase& c = GetParam();
  const std::wstring outer = CaseFolderForTest();
  const std::wstring dir = outer + L"\\inner";
  ASSERT_TRUE(MakeFolder(dir));
  const std::wstring file = dir + L"\\hostile.xmi";
  vttest::TXmitBuilder b;
  if (c.Sequential) {
    vttest::TSeqDataSet ds;
    ds.DSName = c.DSName;
    ds.Records = vttest::FixedRecords({"ONE", "TWO"}, 80);
    WriteBytes(file, b.Sequential(ds));
  } else {
    vttest::TPDSDataSet ds;
    ds.DSName = c.DSName;
    vttest::TPDSMember m;
    m.Name = "MEMBER";
    m.Blocks = vttest::BlockFixed(vttest::FixedRecords({"HELLO"}, 80), 80, 27920);
    ds.Members.push_back(m);
    WriteBytes(file, b.PDS(ds));
  }
  {
    // The parser must read back the name unchanged, so the transmission really carries it into the
    // command.
    TVTXMIParser p;
    p.LoadXMIFile(file);
    ASSERT_EQ(p.DSName(), std::wstring(c.DSName, c.DSName + std::strlen(c.DSName)));
  }
  EXPECT_EQ(RunCommand(file, 1), S_OK);
  // The box is dropped unchecked; only where the files went matters here.
  gRun->Boxes->Take();
  // Everything written lies in the file's folder, below a folder of a safe name.
  const auto all = ListTree(outer);
  ASSERT_EQ(all.size(), 2u);
  for (const auto& e : all) EXPECT_EQ(e.first.compare(0, 6, L"inner\\"), 0) << Narrow(e.first);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    testing::Values(THostileCase{"ParentPds", "..", false},
                    THostileCase{"ParentSequential", "..", true},
                    THostileCase{"ParentPathPds", "..\\..\\EVIL", false},
                    THostileCase{"DrivePathSequential", "C:\\EVIL", true}),
    [](const testing::TestParamInfo<THostileCase>& i) { return std::string(i.param.Label); });

// ---- Layers: tape images, nested libraries, archives ----

// A file of the shared corpus as wine names it; empty when the corpus lacks it.
std::wstring Corpus(const char* name) {
  // An empty path makes the corpus cases skip rather than fail.
  const std::wstring f = WindowsPath(std::string(VT_CORPUS_DIR) + "/" + name);
  return GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES ? std::wstring() : f;
}

// What the layer extraction writes for the node of file that path names (its one data set
// when path is null) into a folder of its own, each path with prefix before it.
std::vector<std::pair<std::wstring, uint64_t>> LayersReference(const std::wstring& file, const wchar_t* path,
                                                               bool subfolder, const std::wstring& prefix) {
  // A null path takes the data set node named by the empty string; otherwise the path is resolved
  // in the tree, whose scope ends before the folder is listed. prefix then places each entry where
  // the command writes it, as TAPE01 and a backslash for a command that writes into the volume's
  // folder.
  const std::wstring ref = CaseFolder(L"reference");
  {
    TVTLayerTree tree(file);
    TVTExtractOptions o;
    o.Subfolder = subfolder;
    ExtractLayers(path ? tree.Resolve(path) : tree.DataSetNode(L""), ref, o, nullptr);
  }
  auto list = ListTree(ref);
  RemoveTree(ref);
  for (auto& e : list) e.first = prefix + e.first;
  return list;
}

// The one box a command showed, where boxes are seen: caption and icon checked, text returned.
std::wstring OneBox(TBoxIcon icon) {
  // Returns empty text when boxes cannot be seen or their count is not one, so callers read the
  // text only when BoxesShown.
  const std::vector<TMessageBox> got = gRun->Boxes->Take();
  if (!gRun->BoxesShown) return std::wstring();
  EXPECT_EQ(got.size(), 1u);
  if (got.size() != 1) return std::wstring();
  EXPECT_EQ(got[0].Caption, L"Unfurl");
  EXPECT_EQ(int(got[0].Icon), int(icon));
  return got[0].Text;
}

size_t LineCount(const std::wstring& text) {
  // A text with two newline characters counts 3 lines; an empty text counts 0.
  return text.empty() ? 0 : size_t(std::count(text.begin(), text.end(), L'\n')) + 1;
}

// One file and command: how the file is made, the reference extraction that predicts the result,
// and the box's least number of lines.
struct TLayerCase {
  const char* Label;
  const wchar_t* Name;                 // the selected file's name
  std::vector<uint8_t> (*Make)();      // its bytes, or null for the corpus file
  const char* CorpusName;
  const wchar_t* Target;               // the name the commands show
  unsigned Offset;                     // the command run
  const wchar_t* Node;                 // the reference extraction's node (null: the data set)
  bool Subfolder;                      // and its option
  const wchar_t* Prefix;               // where the command puts what the reference writes
  const wchar_t* Made;                 // a file or folder the command makes
  size_t Lines;                        // outcome lines at least
};

class LayerCommand : public testing::TestWithParam<TLayerCase> {};

// The menu has the third command, and each command writes what the layer extraction writes.
TEST_P(LayerCommand, OffersAllLevelsAndExtractsAsTheLayerExtraction) {
  const TLayerCase& c = GetParam();
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\" + c.Name;
  if (c.Make) {
    WriteBytes(file, c.Make());
  } else {
    const std::wstring from = Corpus(c.CorpusName);
    if (from.empty()) GTEST_SKIP() << "the shared corpus has no " << c.CorpusName;
    ASSERT_TRUE(CopyOneFile(from, file));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);  // the corpus is read-only
  }
  // The reference is made before the menu opens, and its boxes dropped, so only the command's box
  // is seen below.
  const auto want = LayersReference(file, c.Node, c.Subfolder, c.Prefix);
  ASSERT_FALSE(want.empty());
  gRun->Boxes->Take();

  TContextMenuSession s;
  ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
  ASSERT_EQ(s.InitResult, S_OK);
  const TMenuRead r = QueryMenu(s.Menu.Get(), 100);
  // Three commands give the result code 4, and the third takes identifier 102.
  EXPECT_EQ(r.QueryResult, MAKE_HRESULT(SEVERITY_SUCCESS, 0, 4));
  ASSERT_EQ(r.Items.size(), 3u);
  EXPECT_EQ(r.Items[1].Text, L"Expand XMI File");
  ASSERT_EQ(r.SubItems.size(), 3u);
  EXPECT_EQ(r.SubItems[0].Text, L"Extract Here");
  EXPECT_EQ(r.SubItems[1].Text, std::wstring(L"Extract to ") + c.Target);
  EXPECT_EQ(r.SubItems[2].Text, std::wstring(L"Extract All Levels to ") + c.Target);
  EXPECT_EQ(r.SubItems[2].Id, 102u);
  ExpectBoxes({});

  EXPECT_EQ(InvokeCommandOffset(s.Menu.Get(), c.Offset), S_OK);
  const std::wstring text = OneBox(TBoxIcon::biInformation);
  if (gRun->BoxesShown) {
    // The box text starts with Extracted, 9 characters, and has at least the case's number of
    // lines.
    EXPECT_EQ(text.compare(0, 9, L"Extracted"), 0) << Narrow(text);
    EXPECT_GE(LineCount(text), c.Lines) << Narrow(text);
  }
  EXPECT_NE(GetFileAttributesW((dir + L"\\" + c.Made).c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(c.Made);
  auto got = ListTree(dir);
  // The selected file is left out of the listing; everything else came from the command.
  got.erase(std::remove_if(got.begin(), got.end(), [&](const auto& e) { return e.first == c.Name; }), got.end());
  EXPECT_EQ(got, want);
  EXPECT_TRUE(DeleteFileW(file.c_str())) << "the file is still open after the command";
}

// TAPEFILE has no extension, so the compressed tape is accepted by its content. The nested library
// is compared with a subfolder extraction of its data set and no prefix, since that already writes
// into OUTER.LIB. In the archive case the node is the tape fsi120.aws inside the ZIP.
INSTANTIATE_TEST_SUITE_P(
    Files, LayerCommand,
    testing::Values(
        TLayerCase{"TapeHere", L"two.aws", [] { return shellfix::TwoDataSetTape(); }, nullptr, L"TAPE01", 0, L"",
                   false, L"", L"SECOND.TEXT\\SECOND.TEXT.txt", 2},
        TLayerCase{"TapeToItsVolume", L"two.aws", [] { return shellfix::TwoDataSetTape(); }, nullptr, L"TAPE01", 1,
                   L"", false, L"TAPE01\\", L"TAPE01\\FIRST.TEXT\\FIRST.TEXT.txt", 2},
        TLayerCase{"CompressedTapeAllLevels", L"TAPEFILE", [] { return shellfix::TwoDataSetTape(vttest::tapew::TComp::Zlib); },
                   nullptr, L"TAPE01", 2, L"", false, L"TAPE01\\", L"TAPE01\\SECOND.TEXT", 2},
        TLayerCase{"NestedLibraryAllLevels", L"nested.xmi", shellfix::NestedLibrary, nullptr, L"OUTER.LIB", 2, nullptr,
                   true, L"", L"OUTER.LIB\\INNER.LIB\\HELLO.txt", 2},
        TLayerCase{"CorpusTapeToItsVolume", L"ALGOLF.het", nullptr, "tk4__TK4-.TOM.ALGOLF21__ALGOLF.het", L"ALGOLF",
                   1, L"", false, L"ALGOLF\\", L"ALGOLF\\ALGOLF.LVL210.JCL\\ALGOLF.LVL210.JCL.txt", 5},
        TLayerCase{"CorpusTapeAllLevels", L"ALGOLF.het", nullptr, "tk4__TK4-.TOM.ALGOLF21__ALGOLF.het", L"ALGOLF", 2,
                   L"", false, L"ALGOLF\\", L"ALGOLF\\ALGOLF.LVL210.IVP", 5},
        TLayerCase{"CorpusTapeInAnArchive", L"FSI120.ZIP", nullptr, "tk4__TK4-.TOMMY.FSI120.ZIP", L"FSI120", 1,
                   L"fsi120.aws", false, L"FSI120\\", L"FSI120\\FSI.V1R2M0.MLIBT", 5},
        TLayerCase{"CorpusNestedLibrariesAllLevels", L"kicks-source.xmi", nullptr,
                   "kicks__kicks-source.zip__kicks-source.xmi", L"K.KICKSTS.BIGPDS", 2, nullptr, true, L"",
                   L"K.KICKSTS.BIGPDS\\K.X.JCL", 17}),
    [](const testing::TestParamInfo<TLayerCase>& i) { return std::string(i.param.Label); });

// The one data set behind a tape's one file or an archive's one transmission: the two
// commands of a transmission, named after it.
TEST(Layers, TheOneDataSetOfATapeOrArchiveIsOfferedByItsName) {
  // A tape holding one data set offers all three commands named after ONLY.TEXT; a ZIP holding one
  // transmission beside a text file offers two, named after the library PLAIN.LIB inside.
  const struct {
    const wchar_t* Name;
    std::vector<uint8_t> (*Make)();
    std::vector<std::wstring> Items;
  } cases[] = {
      {L"one.het", shellfix::OneDataSetTape,
       {L"Extract Here", L"Extract to ONLY.TEXT", L"Extract All Levels to ONLY.TEXT"}},
      {L"FILE850.zip",
       [] { return shellfix::Zip({{"FILE850.XMI", shellfix::PlainLibrary()}, {"readme.txt", shellfix::Text("x")}}); },
       {L"Extract Here", L"Extract to PLAIN.LIB"}},
  };
  const std::wstring dir = CaseFolderForTest();
  for (const auto& c : cases) {
    const std::wstring file = dir + L"\\" + c.Name;
    WriteBytes(file, c.Make());
    TContextMenuSession s;
    ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
    ASSERT_EQ(s.InitResult, S_OK) << Narrow(c.Name);
    const TMenuRead r = QueryMenu(s.Menu.Get(), 100);
    std::vector<std::wstring> items;
    for (const TMenuItem& i : r.SubItems) items.push_back(i.Text);
    EXPECT_EQ(items, c.Items) << Narrow(c.Name);
    ExpectBoxes({});
  }
}

// Files whose content is no tape, TERSE file or archive of one data set get no menu and no
// box whatever their names, and an XMIT file needs its own name.
TEST(Layers, OtherContentIsRefusedWithoutABox) {
  // A text file under a tape name, a ZIP of two transmissions, and a transmission under a tape
  // name: each gets E_FAIL from Initialize, no box, and can be deleted straight after.
  const struct {
    const wchar_t* Name;
    std::vector<uint8_t> (*Make)();
  } cases[] = {
      {L"notes.aws", [] { return shellfix::Text("not a tape\r\n"); }},
      {L"two.zip", [] { return shellfix::Zip({{"a.xmi", shellfix::PlainLibrary()}, {"b.xmi", shellfix::PlainLibrary()}}); }},
      {L"lib.het", shellfix::PlainLibrary},
  };
  const std::wstring dir = CaseFolderForTest();
  for (const auto& c : cases) {
    const std::wstring file = dir + L"\\" + c.Name;
    WriteBytes(file, c.Make());
    TContextMenuSession s;
    ASSERT_EQ(OpenContextMenu(kCLSID, {file}, s), S_OK);
    EXPECT_EQ(s.InitResult, E_FAIL) << Narrow(c.Name);
    ExpectBoxes({});
    EXPECT_TRUE(DeleteFileW(file.c_str())) << "still open: " << Narrow(c.Name);
  }
}

// A nested library that does not load: the box names it; the level above is written.
TEST(Layers, ADamagedNestedLibraryIsNamedInTheBox) {
  // All levels are extracted from a library whose member BROKEN is a transmission cut in half. The
  // command still returns S_OK with one error box whose text begins with the file name, the member
  // and a colon, 20 characters, then more; README is still written in OUTER.LIB.
  const std::wstring dir = CaseFolderForTest();
  const std::wstring file = dir + L"\\damaged.xmi";
  WriteBytes(file, shellfix::DamagedNestedLibrary());
  gRun->Boxes->Take();
  EXPECT_EQ(RunCommand(file, 2), S_OK);
  const std::wstring text = OneBox(TBoxIcon::biError);
  if (gRun->BoxesShown) {
    EXPECT_EQ(text.compare(0, 20, L"damaged.xmi/BROKEN: "), 0) << Narrow(text);
    EXPECT_GT(text.size(), 20u);
  }
  EXPECT_NE(GetFileAttributesW((dir + L"\\OUTER.LIB\\README.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
