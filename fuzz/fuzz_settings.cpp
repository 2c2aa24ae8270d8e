// Arbitrary bytes as the viewer's settings file: load them, read ids of every kind, write a
// few values (one taken from the input), save, load again. The lines must come back as they
// were saved, whatever the encoding; anything but a refused value is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"
#include "viewer/VTAppSettings.h"
#include "viewer/VTViewerSettings.h"

namespace {

// One scratch folder for the whole run (in memory where /dev/shm exists), removed at exit.
class TScratch {
 public:
  TScratch() {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    FPath = base / ("vt-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FPath);
  }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::wstring Path() const { return vtplatform::FromUtf8(FPath.string()); }

 private:
  std::filesystem::path FPath;
};

const wchar_t* const kIds[] = {
    L"%BackColor", L"%FontColor", L"FontName", L"%FontSize", L"@ReopenLast", L"@ShowSplash",
    L"LastFileName", L"SBCSTranslate", L"", L"%", L"@", L"$", L"[x", L"a=b", L" x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TScratch scratch;
  TVTAppSettings store(scratch.Path());
  store.SetAppName(L"Dorvex");
  store.SetOnInitialization(ApplyViewerDefaults);
  const std::wstring name = store.SettingsFileName();
  {
    vtplatform::CreateFolders(vtplatform::ExtractFileDir(name));
    vtplatform::TVTFileStream f(name, vtplatform::TVTFileStream::TMode::Create);
    f.Write(data, size);
    f.Close();
  }
  store.LoadSettings();
  for (const wchar_t* id : kIds) (void)store.GetVariantValue(id);

  // A value and a key from the input itself.
  const std::wstring text = vtplatform::FromAnsi(std::string(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
  for (const auto& [id, value] : {std::pair<std::wstring, TVTVariant>{L"LastFileName", text},
                                  {text.substr(0, 8), TVTVariant(true)},
                                  {L"%FontSize", TVTVariant::FromInt64(-static_cast<int64_t>(size))},
                                  {L"@ShowSplash", TVTVariant(size % 2 == 0)}}) {
    try {
      store.SetVariantValue(id, value);
    } catch (const EVTConvertError&) {
    }
  }
  ApplyViewerDefaults(store);
  store.SaveSettings();
  const std::vector<std::wstring> saved = store.Lines();

  TVTAppSettings again(scratch.Path());
  again.SetAppName(L"Dorvex");
  again.LoadSettings();
  if (again.Lines() != saved) __builtin_trap();
  return 0;
}
