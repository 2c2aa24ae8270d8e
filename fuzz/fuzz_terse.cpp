// Reads arbitrary bytes as a TERSE file and unpacks them to nowhere. Only EVTFormatError (or
// EVTPlatformError from the source) may come out of damaged input; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "terse/VTTerse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)TVTTerseReader::Bid(data, size);
  try {
    auto src = std::make_shared<vtplatform::TVTMemorySource>(std::vector<uint8_t>(data, data + size));
    TVTTerseReader reader(src);
    reader.UnpackBinary([](const uint8_t*, size_t) {}, uint64_t(4) << 20);
    // Record by record, stopping early half of the time.
    size_t records = 0;
    reader.Unpack([&](const uint8_t*, size_t) { return (size & 1) == 0 || ++records < 16; }, uint64_t(4) << 20);
  } catch (const EVTFormatError&) {
  } catch (const vtplatform::EVTPlatformError&) {
  }
  return 0;
}
