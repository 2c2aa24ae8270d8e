// The viewer's "Extract all data from this XMI": the core's extraction with progress for the
// status bar, and any failure turned into a message that says what failed and how far the
// extraction got. No window is needed here; the main window shows the outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "layers/VTLayer.h"
#include "xmit/VTXMIExtract.h"
#include "xmit/VTXMIParser.h"

// How an extraction ended, which decides the message box that shows it.
enum class TExtractResult {
  erExtracted,    // the completion message: an information box with OK
  erUnknownType,  // "Unknown Extract Type": a plain box
  erFailed        // what failed: an error box
};

struct TExtractOutcome {
  TExtractResult Result = TExtractResult::erFailed;
  std::wstring Message;  // the completion message unchanged, "Unknown Extract Type", or the failure
  int64_t Written = 0;   // when it failed: the files written before the failure
  bool Ok() const { return Result != TExtractResult::erFailed; }
};

// Receives the member about to be written (step.Index from 0). RunExtraction hands it the
// first step and then a step whenever the interval has passed since the last one, so the
// caller can show ExtractProgressText(step) and repaint without slowing a large extraction.
using TExtractProgressFn = std::function<void(const TVTExtractStep& step)>;

// The status bar's text for a step: "Extracting member 3 of 1,500: PAYROLL", or for a
// sequential data set "Extracting data set USER.DATA".
std::wstring ExtractProgressText(const TVTExtractStep& step);

// The message for an extraction that stopped with error (the error's own text): at the
// member (or data set) of step when one had been reached, else before any member; it ends
// with how many files were written before it.
std::wstring ExtractFailureText(const TVTExtractStep* step, int64_t written, const std::wstring& error);

// Runs the extraction of everything parser (loaded) holds into folder, with the data set's
// subfolder when subfolder is true. Never throws for an error of the parser, the file system
// or progress: the outcome carries the message. progress may be empty.
TExtractOutcome RunExtraction(TVTXMIParser& parser, const std::wstring& folder, bool subfolder,
                              const TExtractProgressFn& progress,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// Runs the extraction of node and every layer below it (each nested library into a folder of
// its own, as 'unfurl extract --recursive' does) into folder, with the data set's subfolder
// when subfolder is true. The completion message is the outcome lines of every data set; a
// failure says where it stopped (the layer's path) and how many files were written before it.
// Never throws for an error of a layer, the file system or progress.
TExtractOutcome RunLayerExtraction(TVTLayerNode& node, const std::wstring& folder, bool subfolder,
                                   const TExtractProgressFn& progress,
                                   std::chrono::milliseconds interval = std::chrono::milliseconds(100));
