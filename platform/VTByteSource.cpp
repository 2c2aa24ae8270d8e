/*
 * Implements the byte sources. A file source reads through a buffered stream, a memory source
 * copies from its vector, and a range source moves each read by its offset and hands it to its
 * parent, cut to its length. A spill keeps written bytes in memory until the next write would pass
 * its limit, then moves them to a temporary file and writes on there. Finish returns either a
 * memory source or a temporary-file source, which removes the file when it is destroyed. From then
 * on that source, not the spill, removes the file.
 */
#include "platform/VTByteSource.h"

#include <algorithm>
#include <cstring>

#include "platform/VTFileStream.h"
#include "platform/VTPlatform.h"

namespace vtplatform {

TVTFileSource::TVTFileSource(const std::wstring& path)
    : FPath(path), FStream(new TVTFileStream(path, TVTFileStream::TMode::Read, 64 * 1024)) {
  // The size is taken once, at opening; reads at or past it return 0 even if the file grows later.
  FSize = FStream->Size();
}

TVTFileSource::~TVTFileSource() = default;

size_t TVTFileSource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0 || pos >= FSize || n == 0) return 0;
  // The stream is moved only when it stands elsewhere, so reads one after another go on from its
  // buffer.
  if (FStream->Position() != pos) FStream->Seek(pos);
  return FStream->Read(dst, n);
}

size_t TVTFileSource::ReadAtDirect(int64_t pos, void* dst, size_t n) {
  if (pos < 0 || pos >= FSize || n == 0) return 0;
  return FStream->ReadAtDirect(pos, dst, n);
}

size_t TVTMemorySource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0 || pos >= Size()) return 0;
  // pos is below Size here, so the subtraction cannot wrap; with n of 0, k is 0 and nothing is
  // copied.
  const size_t k = std::min(n, FBytes.size() - static_cast<size_t>(pos));
  if (k) std::memcpy(dst, FBytes.data() + pos, k);
  return k;
}

TVTRangeSource::TVTRangeSource(TVTByteSourcePtr parent, int64_t offset, int64_t length)
    : FParent(std::move(parent)), FOffset(offset), FLength(length) {
  // A range that reaches past its parent is cut to what the parent has.
  const int64_t size = FParent->Size();
  // Example: for a 100-byte parent, offset 90 with length 20 keeps 10 bytes; offset -5 or 150
  // moves to 100, leaving an empty range; a negative length means up to the parent's end.
  if (FOffset < 0 || FOffset > size) FOffset = size;
  if (FLength < 0 || FLength > size - FOffset) FLength = size - FOffset;
}

size_t TVTRangeSource::ReadAt(int64_t pos, void* dst, size_t n) {
  if (pos < 0 || pos >= FLength) return 0;
  const uint64_t left = static_cast<uint64_t>(FLength - pos);
  if (n > left) n = static_cast<size_t>(left);
  return FParent->ReadAt(FOffset + pos, dst, n);
}

size_t TVTRangeSource::ReadAtDirect(int64_t pos, void* dst, size_t n) {
  if (pos < 0 || pos >= FLength) return 0;
  const uint64_t left = static_cast<uint64_t>(FLength - pos);
  if (n > left) n = static_cast<size_t>(left);
  return FParent->ReadAtDirect(FOffset + pos, dst, n);
}

namespace {

// A file of the temporary folder, read as a source and removed when the source goes.
class TTempFileSource : public TVTByteSource {
 public:
  explicit TTempFileSource(const std::wstring& path) : FPath(path) {
    try {
      // If opening fails, no source will exist to remove the file, so it is removed here before
      // the error goes on.
      FFile.reset(new TVTFileSource(path));
    } catch (...) {
      RemoveFile(path);
      throw;
    }
  }
  ~TTempFileSource() override {
    FFile.reset();  // closed first: Windows removes no open file
    RemoveFile(FPath);
  }
  int64_t Size() const override { return FFile->Size(); }
  size_t ReadAt(int64_t pos, void* dst, size_t n) override { return FFile->ReadAt(pos, dst, n); }
  size_t ReadAtDirect(int64_t pos, void* dst, size_t n) override { return FFile->ReadAtDirect(pos, dst, n); }

 private:
  std::wstring FPath;
  std::unique_ptr<TVTFileSource> FFile;
};

}  // namespace

TVTSpill::TVTSpill(size_t memLimit) : FMemLimit(memLimit) {}

TVTSpill::~TVTSpill() {
  if (FFile) {
    FFile.reset();
    RemoveFile(FFileName);
  }
}

void TVTSpill::Write(const void* data, size_t n) {
  // Once Finish has handed the bytes over, any further write raises, an empty one too.
  if (FFinished) throw EVTPlatformError("Spill written after it was finished");
  if (n == 0) return;
  // The move to a file happens on the first write that would pass the limit. Example: with an 8
  // MiB limit and 8 MiB less 1 byte held, a 2-byte write moves all held bytes to the file, then
  // appends the 2; reaching exactly the limit stays in memory.
  if (!FFile && FMem.size() + n > FMemLimit) {
    FFileName = TempFileName(L"vtspill");
    try {
      FFile.reset(new TVTFileStream(FFileName, TVTFileStream::TMode::Create, 256 * 1024));
    } catch (...) {
      // A failed create removes whatever may have been made at that name before the error goes on.
      RemoveFile(FFileName);
      throw;
    }
    FFile->Write(FMem.data(), FMem.size());
    // Swapping with an empty vector gives its memory back; clearing it would keep the capacity.
    std::vector<uint8_t>().swap(FMem);
  }
  if (FFile) {
    FFile->Write(data, n);
  } else {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    FMem.insert(FMem.end(), p, p + n);
  }
  FSize += static_cast<int64_t>(n);
}

TVTByteSourcePtr TVTSpill::Finish() {
  FFinished = true;
  if (!FFile) return std::make_shared<TVTMemorySource>(std::move(FMem));
  FFile->Close();
  FFile.reset();
  // The name goes to the new source, and the spill keeps neither stream nor name, so its
  // destructor removes nothing.
  const std::wstring name = FFileName;
  FFileName.clear();
  return std::make_shared<TTempFileSource>(name);
}

}  // namespace vtplatform
