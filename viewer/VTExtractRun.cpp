#include "viewer/VTExtractRun.h"

#include <exception>
#include <functional>
#include <new>

#include "common/VTStrUtils.h"
#include "layers/VTLayerExtract.h"
#include "platform/VTPlatform.h"

namespace {

const wchar_t kUnknownType[] = L"Unknown Extract Type";

// An exception's text as shown to the user; an undecodable text still gives a message.
std::wstring ErrorText(const std::exception& e) {
  std::wstring text;
  try {
    text = vtplatform::FromUtf8(e.what());
  } catch (...) {
    text.clear();
  }
  return text;
}

}  // namespace

std::wstring ExtractProgressText(const TVTExtractStep& step) {
  if (step.DataSet) return L"Extracting data set " + step.Member;
  return L"Extracting member " + vtstr::FormatThousands(step.Index + 1) + L" of " +
         vtstr::FormatThousands(step.Count) + L": " + step.Member;
}

std::wstring ExtractFailureText(const TVTExtractStep* step, int64_t written, const std::wstring& error) {
  std::wstring why = error;
  while (!why.empty() && (why.back() == L' ' || why.back() == L'\r' || why.back() == L'\n')) why.pop_back();
  if (why.empty()) why = L"Unexpected error";
  if (why.back() != L'.' && why.back() != L'!' && why.back() != L'?') why += L'.';

  std::wstring msg = L"Extraction stopped";
  if (step) msg += (step->DataSet ? L" at data set " : L" at member ") + step->Member;
  msg += L": " + why + L"\r\n\r\n";
  if (written == 0)
    msg += L"No file was written before it.";
  else
    msg += vtstr::FormatThousands(written) + L" file(s) were written before it.";
  return msg;
}

namespace {

// Lets progress through at most once an interval (the first report always).
class TThrottle {
 public:
  explicit TThrottle(std::chrono::milliseconds interval) : FInterval(interval) {}
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (FReported && now - FLast < FInterval) return false;
    FReported = true;
    FLast = now;
    return true;
  }

 private:
  std::chrono::milliseconds FInterval;
  bool FReported = false;
  std::chrono::steady_clock::time_point FLast;
};

}  // namespace

namespace {

// Runs an extraction (body, given the options with the progress wired in; it returns the
// outcome's message): the progress throttled, the files written counted over the data sets,
// and a failure turned into the message that names where it stopped.
TExtractOutcome Run(bool subfolder, const TExtractProgressFn& progress, std::chrono::milliseconds interval,
                    const std::function<std::wstring(const TVTExtractOptions&)>& body) {
  TExtractOutcome outcome;
  TVTExtractStep current;  // the member being written; Count 0 until the first one
  TThrottle throttle(interval);
  int64_t writtenBefore = 0;  // files of the data sets done

  TVTExtractOptions options;
  options.Subfolder = subfolder;
  options.Progress = [&](const TVTExtractStep& step) {
    // Each data set counts from its first step again.
    if (step.Index == 0 && current.Count > 0) writtenBefore += current.Written;
    current = step;
    if (progress && throttle.Due()) progress(step);
  };

  std::wstring error;
  try {
    outcome.Message = body(options);
    outcome.Result = outcome.Message == kUnknownType ? TExtractResult::erUnknownType : TExtractResult::erExtracted;
    return outcome;
  } catch (const std::bad_alloc&) {
    error = L"Not enough memory";
  } catch (const std::exception& e) {
    error = ErrorText(e);
  } catch (...) {
    error.clear();
  }
  outcome.Result = TExtractResult::erFailed;
  outcome.Written = writtenBefore + current.Written;
  outcome.Message = ExtractFailureText(current.Count > 0 ? &current : nullptr, outcome.Written, error);
  return outcome;
}

}  // namespace

TExtractOutcome RunExtraction(TVTXMIParser& parser, const std::wstring& folder, bool subfolder,
                              const TExtractProgressFn& progress, std::chrono::milliseconds interval) {
  return Run(subfolder, progress, interval,
             [&](const TVTExtractOptions& options) { return ExtractAllMembers(parser, folder, options); });
}

TExtractOutcome RunLayerExtraction(TVTLayerNode& node, const std::wstring& folder, bool subfolder,
                                   const TExtractProgressFn& progress, std::chrono::milliseconds interval) {
  return Run(subfolder, progress, interval, [&](const TVTExtractOptions& options) {
    std::wstring lines;
    ExtractLayers(node, folder, options, [&](const std::wstring& line) {
      if (!lines.empty()) lines += L"\r\n";
      lines += line;
    });
    return lines.empty() ? std::wstring(L"Nothing to extract.") : lines;
  });
}
