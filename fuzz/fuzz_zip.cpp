// Opens arbitrary bytes as a ZIP archive and extracts every entry, both as a stream and as a
// byte source. Only EVTFormatError (or EVTPlatformError, when a temporary file fails) may come
// out of a damaged archive; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/VTFormatError.h"
#include "platform/VTByteSource.h"
#include "platform/VTPlatform.h"
#include "zip/VTZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t kMaxBytes = uint64_t(4) << 20;
  (void)TVTZipArchive::Bid(data, size, static_cast<int64_t>(size));
  try {
    TVTZipArchive zip(std::make_shared<vtplatform::TVTMemorySource>(std::vector<uint8_t>(data, data + size)));
    for (size_t i = 0; i < zip.Entries().size() && i < 256; ++i) {
      try {
        uint64_t total = 0;
        zip.Extract(i, [&total](const uint8_t*, size_t n) { total += n; }, kMaxBytes);
        vtplatform::TVTByteSourcePtr s = zip.Open(i, kMaxBytes);
        uint8_t b[64];
        s->ReadAt(s->Size() / 2, b, sizeof b);
      } catch (const EVTFormatError&) {
      } catch (const vtplatform::EVTPlatformError&) {
      }
    }
  } catch (const EVTFormatError&) {
  }
  return 0;
}
