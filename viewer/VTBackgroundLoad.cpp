#include "viewer/VTBackgroundLoad.h"

#include <system_error>
#include <utility>

TVTBackgroundLoad::TVTBackgroundLoad(TVTXMIParser& parser, std::wstring file)
    : FParser(parser), FFile(std::move(file)) {
  FParser.SetOnDirectoryRead([this] { DirectoryRead(); });
  try {
    FLoad = std::async(std::launch::async, [this] {
      struct TSayEnded {
        TVTBackgroundLoad& L;
        ~TSayEnded() { L.Ended(); }
      } sayEnded{*this};
      FParser.LoadXMIFile(FFile);
    });
  } catch (const std::system_error&) {
    // No thread: Finish loads the file.
    FParser.SetOnDirectoryRead(nullptr);
    Ended();
  }
}

TVTBackgroundLoad::~TVTBackgroundLoad() {
  if (FLoad.valid()) FLoad.wait();
  FParser.SetOnDirectoryRead(nullptr);
}

// On the loading thread, once a library's directory has been read.
void TVTBackgroundLoad::DirectoryRead() {
  vtview::TTreeFacts tree;
  try {
    tree = vtview::TreeFactsWhileLoading(FParser);
  } catch (...) {
    return;  // the tree is then made from the loaded file, whose load says what is wrong
  }
  std::lock_guard<std::mutex> hold(FLock);
  if (FTreeReady) return;  // the first library's directory only
  FTree = std::move(tree);
  FTreeReady = true;
  FChanged.notify_all();
}

void TVTBackgroundLoad::Ended() {
  std::lock_guard<std::mutex> hold(FLock);
  FDone = true;
  FChanged.notify_all();
}

const vtview::TTreeFacts* TVTBackgroundLoad::WaitForTree() {
  std::unique_lock<std::mutex> hold(FLock);
  FChanged.wait(hold, [this] { return FTreeReady || FDone; });
  return FTreeReady ? &FTree : nullptr;
}

bool TVTBackgroundLoad::Loading() {
  std::lock_guard<std::mutex> hold(FLock);
  return !FDone;
}

void TVTBackgroundLoad::Finish() {
  if (FLoad.valid()) {
    FLoad.get();  // raises what the load raised
  } else {
    FParser.LoadXMIFile(FFile);
  }
  FParser.SetOnDirectoryRead(nullptr);
}
