// A file loaded on a thread of its own, so that the window can let go of the file before and,
// for a library, build the tree of members and show the member list from the directory while
// the rest of the file loads. Everything else of the file is shown once Finish has returned.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <string>

#include "viewer/VTViewLogic.h"
#include "xmit/VTXMIParser.h"

class TVTBackgroundLoad {
 public:
  // Starts loading file into parser, which must stay untouched until Finish has returned.
  // With no thread to be had, Finish loads the file itself.
  TVTBackgroundLoad(TVTXMIParser& parser, std::wstring file);
  // Starts load on a thread of its own: it opens a file whatever it holds (a ZIP archive, a
  // tape image) and, when that is a data set, makes and loads its parser, handing it to Watch
  // before it loads. With no thread to be had, Finish runs load itself.
  using TLoadFn = std::function<void(TVTBackgroundLoad&)>;
  explicit TVTBackgroundLoad(TLoadFn load);
  // Waits for the thread when Finish was not called (an error on the way).
  ~TVTBackgroundLoad();
  TVTBackgroundLoad(const TVTBackgroundLoad&) = delete;
  TVTBackgroundLoad& operator=(const TVTBackgroundLoad&) = delete;

  // Waits until the first library's directory has been read or the load has ended; then
  // gives that library's tree in the order the loaded file will have (null when the file
  // has no library, or when the load ended first).
  const vtview::TTreeFacts* WaitForTree();
  // Once WaitForTree has given a tree: that library's member list as the loaded file will
  // show it (the caller may take its lines), or null when the list shows what only the
  // members' data tells (record counts, sizes); and the file's facts as the status bar tells
  // them.
  TVTStringList* EarlyMemberList();
  const vtview::TFileFacts& EarlyFileFacts() const;
  // Waits at most for d until the load has ended; true once it has.
  bool WaitForEnd(std::chrono::milliseconds d);
  // The load still runs.
  bool Loading();
  // Waits for the end of the load; raises what the load raised.
  void Finish();

  // Called by a load with the parser it is about to load (the first only counts): its
  // directory is then seen while it loads.
  void Watch(TVTXMIParser& parser);

 private:
  void Start();
  void RunLoad();
  void DirectoryRead();
  void Ended();

  TVTXMIParser* FParser = nullptr;
  TLoadFn FLoadFn;
  bool FParserGoesOnFailure = false;  // the load made the parser it watches
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FTreeReady = false;  // once set, FTree stays as it is
  bool FDone = false;
  vtview::TTreeFacts FTree;
  vtview::TFileFacts FFileFacts;
  bool FHasMemberList = false;
  TVTStringList FMemberList;
  std::future<void> FLoad;
};
