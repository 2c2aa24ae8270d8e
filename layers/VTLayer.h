// The layers around a data set: what a file (or a ZIP entry, a tape file, a member's data) is,
// judged by its bytes, and the tree of layers that opens each one when it is asked for.
//
//   file -> ZIP archive -> entries -> ...
//        -> AWS/HET tape image -> tape files -> data set (sequential or an unloaded library)
//        -> TERSE file -> the data set it packed (an XMIT file when it was one)
//        -> XMIT file -> data set -> members whose data is a layer again, to any depth
//
// A node's bytes are read through its parent's; what must be held (inflated, unpacked,
// copied out of a member) is held in memory up to a limit and in a temporary file beyond it.
// Depth and the total of expanded bytes are limited here, in one place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/VTByteSource.h"
#include "tape/VTTapeImage.h"
#include "xmit/VTXMIParser.h"
#include "xmit/VTXMITWriter.h"
#include "zip/VTZipArchive.h"

enum class TVTLayerKind { lkNone, lkXMIT, lkZip, lkAWS, lkHET, lkTerse };

// "XMIT file", "ZIP archive", "AWS tape image", "HET tape image", "TERSE file"; "data" for none.
std::wstring LayerKindName(TVTLayerKind k);
// What the first n bytes of a source of size bytes are; the surest reader's bid wins.
TVTLayerKind RecogniseLayer(const uint8_t* head, size_t n, int64_t size);
// How many bytes RecogniseLayer looks at.
constexpr size_t kLayerHeadBytes = 4096;

struct TVTLayerLimits {
  int MaxDepth = 16;                                // layers below the file
  uint64_t MaxExpandedBytes = uint64_t(64) << 30;   // held (inflated, unpacked, copied) in all
  size_t SpillMemLimit = size_t(8) << 20;           // held in memory per layer, beyond: a temporary file
};

// A failure inside a layer: Path() names it ("CBT850.zip/FILE850.XMI/RRKF004E").
class EVTLayerError : public std::runtime_error {
 public:
  EVTLayerError(const std::wstring& path, const std::string& msg);
  const std::wstring& Path() const { return FPath; }
  const std::string& Message() const { return FMessage; }

 private:
  std::wstring FPath;
  std::string FMessage;
};

// Where a node came from.
enum class TVTNodeRole { nrFile, nrZipEntry, nrTapeFile, nrMember, nrRecords };

class TVTLayerTree;

class TVTLayerNode {
 public:
  TVTLayerNode(TVTLayerTree& tree, TVTLayerNode* parent, TVTNodeRole role, std::wstring name);
  ~TVTLayerNode();
  TVTLayerNode(const TVTLayerNode&) = delete;
  TVTLayerNode& operator=(const TVTLayerNode&) = delete;

  TVTNodeRole Role() const { return FRole; }
  const std::wstring& Name() const { return FName; }
  // The names from the file down to this node joined by "/" (the file's as given).
  std::wstring Path() const;
  TVTLayerNode* Parent() const { return FParent; }
  int Depth() const { return FDepth; }

  // What the node's bytes are (opened on the first call); lkNone: no layer, only data.
  TVTLayerKind Kind();
  // A node of no layer whose bytes look like an XMIT file that a transfer in text mode
  // translated or cut into lines (known once Kind() has looked).
  bool TextModeTransfer() const { return FTextModeTransfer; }
  // What the node's first bytes say it is, without opening more than needed (a ZIP entry is
  // inflated only as far as its first bytes); Kind() may still find it damaged.
  TVTLayerKind PeekKind();
  // True when the node holds a data set: an XMIT file, a tape file that is no other layer,
  // a TERSE file.
  bool HasDataSet();
  // Its data set, loaded on the first call. Errors name the node.
  TVTXMIParser& DataSet();
  // The data set was read from a tape file or a TERSE file (presented as a transmission).
  bool SyntheticDataSet() { return HasDataSet() && FSynthetic; }
  // A tape file's sequential data set described without reading it through: its name and
  // format as its data set would give them, and its record count, which the tape's block
  // lengths give for fixed-length and undefined formats. False where only DataSet() can tell
  // (any other node, a library unload, variable-length or compressed records).
  bool QuickSequentialFacts(TVTXMITDataSetInfo& info, int64_t& records);
  // The node's size in bytes (a ZIP entry's uncompressed size, a member's data size...); -1 unknown.
  int64_t Size() const { return FSize; }

  // The layers right below: a ZIP archive's entries (all of them), a tape's files, the members
  // of a data set whose data is a layer, the layer a sequential data set's records hold.
  const std::vector<std::unique_ptr<TVTLayerNode>>& Children();
  // The child of that name (case of a-z ignored; a tape file also by its number), looking at
  // no more than it needs; null when there is none.
  TVTLayerNode* FindChild(const std::wstring& name);

  size_t ZipIndex() const { return FZipIndex; }
  const TVTZipEntry* ZipEntry() const { return FRole == TVTNodeRole::nrZipEntry ? &FZipEntry : nullptr; }
  const TVTTapeFile* TapeFile() const { return FRole == TVTNodeRole::nrTapeFile ? &FTapeFile : nullptr; }
  TVTZipArchive* Zip() { return Kind() == TVTLayerKind::lkZip ? FZip.get() : nullptr; }
  TVTTapeImage* Tape() {
    const TVTLayerKind k = Kind();
    return k == TVTLayerKind::lkAWS || k == TVTLayerKind::lkHET ? FTape.get() : nullptr;
  }
  // Lets go of what the node holds (its children, data set, bytes); it opens again when asked.
  // Walks over many layers release each one when done, so that memory stays bounded.
  void Release();
  // Runs f, an operation on this node; its failures (the readers' runtime errors) come out as
  // EVTLayerError naming the node.
  template <typename F>
  auto Guard(F&& f) -> decltype(f());

 private:
  friend class TVTLayerTree;
  void Open();
  vtplatform::TVTByteSourcePtr Bytes();
  void Recognise(const vtplatform::TVTByteSourcePtr& src);
  void OpenTapeFile();
  void OpenTerse();
  void ExpandAll();
  std::vector<uint8_t> ZipEntryHead();
  bool FPeeked = false;
  TVTLayerKind FPeekKind = TVTLayerKind::lkNone;
  std::unique_ptr<TVTLayerNode> MemberChild(const std::wstring& member);
  std::unique_ptr<TVTLayerNode> RecordsChild();
  [[noreturn]] void Fail(const std::string& msg) const;

  TVTLayerTree& FTree;
  TVTLayerNode* FParent;
  TVTNodeRole FRole;
  std::wstring FName;
  int FDepth;
  int64_t FSize = -1;
  bool FOpened = false;
  TVTLayerKind FKind = TVTLayerKind::lkNone;
  bool FTextModeTransfer = false;  // no layer, but an XMIT file sent through a text transfer
  bool FSynthetic = false;
  vtplatform::TVTByteSourcePtr FSource;      // the node's bytes (once opened)
  vtplatform::TVTByteSourcePtr FDataSource;  // what the data set's parser reads
  std::unique_ptr<TVTZipArchive> FZip;
  std::unique_ptr<TVTTapeImage> FTape;
  std::unique_ptr<TVTXMIParser> FParser;
  bool FExpanded = false;
  std::vector<std::unique_ptr<TVTLayerNode>> FChildren;
  // Where it came from: its parent's entry, file or member.
  size_t FZipIndex = 0;
  TVTZipEntry FZipEntry;
  TVTTapeFile FTapeFile;
  std::wstring FMember;
  // A tape file's sequential data set: what its first record says of it.
  bool FTapeSequential = false;
  TVTXMITDataSetInfo FTapeInfo;
};

class TVTLayerTree {
 public:
  explicit TVTLayerTree(const std::wstring& file, TVTLayerLimits limits = TVTLayerLimits());
  // Called on every parser the tree makes, before it loads (translation table, Unicode text).
  void SetParserSetup(std::function<void(TVTXMIParser&)> f) { FSetup = std::move(f); }
  TVTLayerNode& Root() { return *FRoot; }
  const TVTLayerLimits& Limits() const { return FLimits; }

  // The node a path names: components joined by "/" (ZIP entries, tape files by name or
  // number, members that hold a layer). Where a layer holds exactly one layer that is or
  // leads to a data set (a ZIP archive with one XMIT file, a tape with one file) the path may
  // leave it out. An empty path names the file. Raises EVTLayerError naming where it stopped.
  TVTLayerNode& Resolve(const std::wstring& path);
  // The same, then down through layers that hold exactly one such layer to a data set.
  TVTLayerNode& DataSetNode(const std::wstring& path);

  // Accounts for n more bytes held; raises when the total passes the limit.
  void Expand(uint64_t n);
  uint64_t Expanded() const { return FExpanded; }
  void Setup(TVTXMIParser& p) const {
    if (FSetup) FSetup(p);
  }

 private:
  TVTLayerNode& ResolveFrom(TVTLayerNode& start, const std::vector<std::wstring>& parts, size_t i);
  TVTLayerLimits FLimits;
  std::function<void(TVTXMIParser&)> FSetup;
  std::unique_ptr<TVTLayerNode> FRoot;
  uint64_t FExpanded = 0;
};

// The one layer below node that leads to a data set, when there is exactly one; else null.
TVTLayerNode* SingleDataSetLayer(TVTLayerNode& node);

template <typename F>
auto TVTLayerNode::Guard(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const EVTLayerError&) {
    throw;
  } catch (const std::runtime_error& e) {
    // The readers' errors (damaged or unreadable input); a logic error stays what it is.
    throw EVTLayerError(Path(), e.what());
  }
}
