// Arbitrary bytes as an extraction's manifest: ParseManifest either refuses them with an
// EVTFormatError or gives a manifest that is written and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/VTFormatError.h"
#include "xmit/VTManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TVTManifest m;
  try {
    m = ParseManifest(text);
  } catch (const EVTFormatError&) {
    return 0;
  }
  const std::string json = ManifestJson(m);
  if (ManifestJson(ParseManifest(json)) != json) std::abort();
  return 0;
}
