// Random-access sources of bytes: a file, a range of another source, bytes in memory, or a
// spill (bytes written once, kept in memory up to a limit and in a temporary file beyond it,
// which is deleted with the source). The readers of wrapping formats read through them, and a
// nested layer reads its bytes through its parent's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtplatform {

class TVTFileStream;

class TVTByteSource {
 public:
  virtual ~TVTByteSource() = default;
  virtual int64_t Size() const = 0;
  // Reads up to n bytes at pos into dst; returns how many (fewer only at the end). Raises
  // EVTPlatformError when the system fails.
  virtual size_t ReadAt(int64_t pos, void* dst, size_t n) = 0;
  // Reads exactly n bytes at pos; false (nothing promised of dst) when the source ends before.
  bool ReadFully(int64_t pos, void* dst, size_t n) { return ReadAt(pos, dst, n) == n; }
  // The same, for small reads far apart (headers between large blocks that are skipped): a
  // source that buffers reads just these bytes instead of filling its buffer around them.
  virtual size_t ReadAtDirect(int64_t pos, void* dst, size_t n) { return ReadAt(pos, dst, n); }
};

using TVTByteSourcePtr = std::shared_ptr<TVTByteSource>;

// A file opened for reading (buffered; one reader at a time).
class TVTFileSource : public TVTByteSource {
 public:
  explicit TVTFileSource(const std::wstring& path);
  ~TVTFileSource() override;
  int64_t Size() const override { return FSize; }
  size_t ReadAt(int64_t pos, void* dst, size_t n) override;
  size_t ReadAtDirect(int64_t pos, void* dst, size_t n) override;
  const std::wstring& Path() const { return FPath; }

 private:
  std::wstring FPath;
  std::unique_ptr<TVTFileStream> FStream;
  int64_t FSize = 0;
};

// Bytes held in memory.
class TVTMemorySource : public TVTByteSource {
 public:
  explicit TVTMemorySource(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  size_t ReadAt(int64_t pos, void* dst, size_t n) override;
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// The bytes [offset, offset + length) of another source (a stored ZIP entry, say).
class TVTRangeSource : public TVTByteSource {
 public:
  TVTRangeSource(TVTByteSourcePtr parent, int64_t offset, int64_t length);
  int64_t Size() const override { return FLength; }
  size_t ReadAt(int64_t pos, void* dst, size_t n) override;
  size_t ReadAtDirect(int64_t pos, void* dst, size_t n) override;

 private:
  TVTByteSourcePtr FParent;
  int64_t FOffset;
  int64_t FLength;
};

// Collects bytes written in order (decompressed or unpacked data, a member's data) and hands
// them over as a source: in memory while they fit in memLimit bytes, else in a temporary file
// that is deleted when the last user of the source lets it go.
class TVTSpill {
 public:
  static constexpr size_t kDefaultMemLimit = size_t(8) << 20;
  explicit TVTSpill(size_t memLimit = kDefaultMemLimit);
  ~TVTSpill();
  TVTSpill(const TVTSpill&) = delete;
  TVTSpill& operator=(const TVTSpill&) = delete;

  void Write(const void* data, size_t n);
  int64_t Size() const { return FSize; }
  // The bytes written so far as a source; the spill takes no more writes after it.
  TVTByteSourcePtr Finish();

 private:
  size_t FMemLimit;
  std::vector<uint8_t> FMem;
  std::unique_ptr<TVTFileStream> FFile;
  std::wstring FFileName;
  int64_t FSize = 0;
  bool FFinished = false;
};

}  // namespace vtplatform
