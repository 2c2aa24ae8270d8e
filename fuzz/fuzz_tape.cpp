// Arbitrary bytes as an AWS/HET tape image: the walk, then every record of every file.
// Only EVTFormatError (or a platform error) may come out of a damaged image.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "tape/VTTapeImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)TVTTapeImage::Bid(data, size);
  try {
    TVTTapeImage tape(std::make_shared<vtplatform::TVTMemorySource>(std::vector<uint8_t>(data, data + size)));
    for (const TVTTapeFile& f : tape.Files()) {
      try {
        tape.ForEachRecord(f, [](const uint8_t* p, size_t n) {
          if (n && p[n - 1] == 0xA5 && p[0] == 0x5A) return n < 3;  // sometimes stop early
          return true;
        });
      } catch (const EVTFormatError&) {
      }
    }
  } catch (const EVTFormatError&) {
  } catch (const vtplatform::EVTPlatformError&) {
  }
  return 0;
}
