// What the main window shows and allows, decided without a window: the view modes with their
// status captions and column counts, the status bar texts, the window caption, the
// information panel of embedded files, the tree's pictures and the enabled state of the
// commands. The Win32 layer (main.cpp) only applies these answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmit/VTXMIParser.h"

// What the text pane shows. vmMessage (the message sent ahead of a data set) comes last so
// the other values keep their order.
enum class TXMIViewMode : uint8_t {
  vmNone,
  vmLowLevel,
  vmMemberList,
  vmHexDumpTranslate,
  vmHexDumpNative,
  vmTextTranslated,
  vmTextNative,
  vmRecordText,
  vmRecordDump,
  vmMessage,
  vmLayer  // what a layer (a ZIP entry, a tape file, a damaged layer) is and holds
};

namespace vtview {

// The status caption of a view mode (" XMI Low Level" begins with a space); empty for vmNone.
std::wstring ViewModeCaption(TXMIViewMode mode);
// Status panel 2: "View Mode: " + the caption; empty for vmNone.
std::wstring ViewModeStatusText(TXMIViewMode mode);

// Columns of a member's text: its longest record, 125 when it has none, 80 when shorter.
int32_t TextDisplayWidth(int32_t maxRecordLength);
// Columns the pane is given for a mode. measure is the member's longest record for the
// text modes, the LRECL for vmRecordText and the longest line for vmMessage and vmLayer
// (at least 80); -1 means the mode keeps the pane's width (vmNone).
int32_t ViewModeDisplayWidth(TXMIViewMode mode, int32_t measure);
// Whether the mode shows the records translated (ConvertData); only the hex and text modes
// of a member set it.
bool ViewModeTranslates(TXMIViewMode mode);

// The facts of the open file that status panel 0 reports.
struct TFileFacts {
  std::wstring User;
  std::wstring Node;
  uint32_t DSORG = 0;
  TVTUnloadType UnloadType = TVTUnloadType::utSeq;
  std::wstring RecordFormat;
  int32_t LRECL = 0;
  int64_t MemberCount = 0;
  int64_t SeqRecordCount = 0;
};
TFileFacts FileFactsOf(TVTXMIParser& parser);
// "VSAM File", "PDS", "PDSE", "Sequential File" or "Unknown ($XXXX)".
std::wstring OrganisationText(uint32_t dsorg, TVTUnloadType unloadType);
// Status panel 0 for an open file.
std::wstring FileInfoText(const TFileFacts& f);
// Status panel 0 after a close.
inline const wchar_t* FileClosedText() { return L"XMI File Closed"; }
// Status panel 1: "Line: " + (top + 1) + " of " + count, comma-grouped; empty without lines.
std::wstring ScrollPosText(int64_t topLine, int64_t count);

// The window caption with no file ("Vantrel Dorvex (v1.2.3)") and with one.
std::wstring ClosedCaption(const std::wstring& versionText);
std::wstring OpenCaption(const std::wstring& versionText, const std::wstring& file);
// The message shown when a file does not load.
std::wstring OpenErrorText(const std::wstring& file);

// The information panel of a member that holds an embedded file. Has is false for content
// types that leave the panel empty (and the extension and Launch button as they were).
struct TInfoPanel {
  bool Has = false;
  std::wstring Line1;
  std::wstring Line2;
  std::wstring DerivedExt;  // with its dot
  bool LaunchVisible = false;
  bool OpenVisible = false;  // the member holds a layer that opens in place below it
};
TInfoPanel InfoPanelFor(TVTXMIMemberContentType ct);
// The view a member of this content type opens in.
TXMIViewMode MemberViewFor(TVTXMIMemberContentType ct);
// The view of a sequential data set: text for EBCDIC text with records shorter than 150.
TXMIViewMode SequentialViewFor(int32_t lrecl, TVTXMIMemberContentType ct);
// Native/translated toggle of the hex and text views; other modes stay as they are.
TXMIViewMode ToggledNativeTranslate(TXMIViewMode mode);

// Pictures of the tree's nodes (indexes of the icon set).
enum : int32_t {
  kImageMember = 6,
  kImageFile = 7,
  kImagePDS = 10,
  kImagePDSE = 11,
  kImageSeq = 12,
  kImageSeqVariable = 13,
  kImageMessage = 4  // the blank page: a message is plain text
};
int32_t DataSetImage(TVTUnloadType unloadType, const std::wstring& recordFormat);

// What the tree shows of a file besides its name: the message node, the data set node, and
// the members in the tree's order (none for a sequential data set).
struct TTreeFacts {
  bool HasMessage = false;
  std::wstring DSName;
  TVTUnloadType UnloadType = TVTUnloadType::utSeq;
  std::wstring RecordFormat;
  std::vector<std::wstring> Members;
  bool operator==(const TTreeFacts& o) const {
    return HasMessage == o.HasMessage && DSName == o.DSName && UnloadType == o.UnloadType &&
           RecordFormat == o.RecordFormat && Members == o.Members;
  }
  bool operator!=(const TTreeFacts& o) const { return !(*this == o); }
};
// The facts of a loaded file. Taken while the file loads (from the parser's directory-read
// handler), the members are put in the order the load leaves them in, so that a tree built
// early matches the loaded file.
TTreeFacts TreeFactsOf(const TVTXMIParser& parser);
TTreeFacts TreeFactsWhileLoading(const TVTXMIParser& parser);
// The caption of the message node.
inline const wchar_t* MessageNodeCaption() { return L"Message"; }

// The commands whose enabled state depends on the window's state.
struct TActionInputs {
  bool HasLines = false;         // the text pane has at least one line
  bool SelectionActive = false;  // a block of the pane is selected
  bool FileOpen = false;
  bool PanelHasText = false;     // the information panel's first line has text
  TXMIViewMode ViewMode = TXMIViewMode::vmNone;
};
struct TActionStates {
  bool Print = false, CopyAll = false, SaveData = false;
  bool SaveRawData = false;
  bool Copy = false;
  bool Extract = false, ViewXMIStructure = false;
  bool TogglePanel = false;
  bool ToggleNativeTranslate = false;
  bool Find = false;  // find, find next and find previous: a view with lines to search
  // Always enabled: open, close, print set-up, preferences, exit, help contents, about.
};
TActionStates RefreshActions(const TActionInputs& in);

// The command line's first argument: "/RESET" in any letter case resets the settings; any
// non-empty argument is also a file to open (blanks around it removed).
struct TCommandLine {
  bool Reset = false;
  std::wstring FileName;
};
TCommandLine ParseFirstArgument(const std::wstring& arg);

}  // namespace vtview
