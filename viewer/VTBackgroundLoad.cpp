#include "viewer/VTBackgroundLoad.h"

#include <system_error>
#include <utility>

TVTBackgroundLoad::TVTBackgroundLoad(TVTXMIParser& parser, std::wstring file)
    : FLoadFn([&parser, file = std::move(file)](TVTBackgroundLoad& self) {
        self.Watch(parser);
        parser.LoadXMIFile(file);
      }) {
  Start();
}

TVTBackgroundLoad::TVTBackgroundLoad(TLoadFn load) : FLoadFn(std::move(load)), FParserGoesOnFailure(true) {
  Start();
}

void TVTBackgroundLoad::RunLoad() {
  try {
    FLoadFn(*this);
  } catch (...) {
    // A load that made its parser lets go of it when it fails (a layer keeps no data set
    // that did not load): the watched parser is gone.
    if (FParserGoesOnFailure) FParser = nullptr;
    throw;
  }
}

void TVTBackgroundLoad::Start() {
  try {
    FLoad = std::async(std::launch::async, [this] {
      struct TSayEnded {
        TVTBackgroundLoad& L;
        ~TSayEnded() { L.Ended(); }
      } sayEnded{*this};
      RunLoad();
    });
  } catch (const std::system_error&) {
    // No thread: Finish loads the file, with no tree seen early.
    Ended();
  }
}

void TVTBackgroundLoad::Watch(TVTXMIParser& parser) {
  if (FParser) return;
  FParser = &parser;
  FParser->SetOnDirectoryRead([this] { DirectoryRead(); });
}

TVTBackgroundLoad::~TVTBackgroundLoad() {
  if (FLoad.valid()) FLoad.wait();
  if (FParser) FParser->SetOnDirectoryRead(nullptr);
}

// On the loading thread, once a library's directory has been read.
void TVTBackgroundLoad::DirectoryRead() {
  {
    std::lock_guard<std::mutex> hold(FLock);
    if (FTreeReady) return;  // the first library's directory only
  }
  // Made here, where the parser is between records; the window reads them only once
  // FTreeReady is set, and they stay as they are from then on.
  vtview::TTreeFacts tree;
  try {
    tree = vtview::TreeFactsWhileLoading(*FParser);
    FFileFacts = vtview::FileFactsOf(*FParser);
    FHasMemberList = !FParser->MemberListNeedsData();
    if (FHasMemberList) FParser->GetMemberList(FMemberList);
  } catch (...) {
    FHasMemberList = false;
    return;  // the tree is then made from the loaded file, whose load says what is wrong
  }
  std::lock_guard<std::mutex> hold(FLock);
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

TVTStringList* TVTBackgroundLoad::EarlyMemberList() { return FHasMemberList ? &FMemberList : nullptr; }

const vtview::TFileFacts& TVTBackgroundLoad::EarlyFileFacts() const { return FFileFacts; }

bool TVTBackgroundLoad::WaitForEnd(std::chrono::milliseconds d) {
  std::unique_lock<std::mutex> hold(FLock);
  return FChanged.wait_for(hold, d, [this] { return FDone; });
}

bool TVTBackgroundLoad::Loading() {
  std::lock_guard<std::mutex> hold(FLock);
  return !FDone;
}

void TVTBackgroundLoad::Finish() {
  if (FLoad.valid()) {
    FLoad.get();  // raises what the load raised
  } else {
    RunLoad();
  }
  if (FParser) FParser->SetOnDirectoryRead(nullptr);
}
