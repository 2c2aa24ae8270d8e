/*
 * Turns the viewer's state into what the window shows: captions, status and information texts,
 * pane widths, the view mode that fits a member's content, which commands are enabled, and how the
 * first command-line argument is read. Parser facts are first copied into TFileFacts or
 * TTreeFacts, and the text functions work only from those copies. None of the functions keeps
 * state between calls.
 */
#include "viewer/VTViewLogic.h"

#include <algorithm>

#include "common/VTStrUtils.h"

namespace vtview {

using vtstr::FormatThousands;
using vtstr::Trim;
using vtstr::UpperAscii;

using CT = TVTXMIMemberContentType;
using VM = TXMIViewMode;

std::wstring ViewModeCaption(TXMIViewMode mode) {
  switch (mode) {
    case VM::vmNone: return L"";
    case VM::vmLowLevel: return L" XMI Low Level";
    case VM::vmMemberList: return L"Member List";
    case VM::vmHexDumpTranslate: return L"Hex Dump (Translated)";
    case VM::vmHexDumpNative: return L"Hex Dump (Native)";
    case VM::vmTextTranslated: return L"Text (Translated)";
    case VM::vmTextNative: return L"Text (Native)";
    case VM::vmRecordText: return L"Records (Text Mode)";
    case VM::vmRecordDump: return L"Records (Hex Dump)";
    case VM::vmMessage: return L"Message";
    case VM::vmLayer: return L"Layer";
  }
  return L"";
}

// vmNone gives no status text at all rather than a bare "View Mode: " label.
std::wstring ViewModeStatusText(TXMIViewMode mode) {
  if (mode == VM::vmNone) return L"";
  return L"View Mode: " + ViewModeCaption(mode);
}

// Width of a text view from its longest record. 0 gives 125, and 1 to 79 widen to 80, so 40 gives
// 80. Anything else, negatives included, passes through, so 200 gives 200.
int32_t TextDisplayWidth(int32_t maxRecordLength) {
  if (maxRecordLength == 0) return 125;
  if (maxRecordLength > 0 && maxRecordLength < 80) return 80;
  return maxRecordLength;
}

// -1 means no width (vmNone). Dumps and the member list have fixed widths; the other views take
// measure, with a floor of 80 for message and layer views and of 0 for record text.
int32_t ViewModeDisplayWidth(TXMIViewMode mode, int32_t measure) {
  switch (mode) {
    case VM::vmNone: return -1;
    case VM::vmLowLevel:
    case VM::vmHexDumpTranslate:
    case VM::vmHexDumpNative:
    case VM::vmRecordDump: return 121;
    case VM::vmMemberList: return 100;
    case VM::vmTextTranslated:
    case VM::vmTextNative: return TextDisplayWidth(measure);
    case VM::vmRecordText: return measure < 0 ? 0 : measure;
    case VM::vmMessage:
    case VM::vmLayer: return measure < 80 ? 80 : measure;
  }
  return -1;
}

bool ViewModeTranslates(TXMIViewMode mode) {
  return mode == VM::vmHexDumpTranslate || mode == VM::vmTextTranslated;
}

TFileFacts FileFactsOf(TVTXMIParser& parser) {
  TFileFacts f;
  f.User = parser.FUSER();
  f.Node = parser.FNODE();
  f.DSORG = parser.DSORG();
  f.UnloadType = parser.UnloadType();
  f.RecordFormat = parser.RecordFormat();
  f.LRECL = parser.LRECL();
  // MemberCount is only read for unloads that are not sequential; for sequential ones it keeps its
  // default.
  if (f.UnloadType != TVTUnloadType::utSeq) f.MemberCount = parser.MemberCount();
  f.SeqRecordCount = parser.SeqRecordCount();
  return f;
}

TTreeFacts TreeFactsOf(const TVTXMIParser& parser) {
  TTreeFacts f;
  f.HasMessage = parser.HasMessage();
  f.DSName = parser.DSName();
  f.UnloadType = parser.UnloadType();
  f.RecordFormat = parser.RecordFormat();
  // Members are listed only for unloads that are not sequential, in the parser's order.
  if (f.UnloadType != TVTUnloadType::utSeq) {
    const int32_t n = parser.MemberCount();
    f.Members.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) f.Members.push_back(parser.MemberName(i));
  }
  return f;
}

TTreeFacts TreeFactsWhileLoading(const TVTXMIParser& parser) {
  TTreeFacts f = TreeFactsOf(parser);
  // The load's end orders the members by name, equal names as they came.
  std::stable_sort(f.Members.begin(), f.Members.end());
  return f;
}

// Three codes have names, and 512 reads PDS only for a PDS unload and PDSE for any other. Other
// codes show as hex padded to four digits, so 0x40 gives "Unknown ($0040)" and 0 gives "Unknown
// ($0000)".
std::wstring OrganisationText(uint32_t dsorg, TVTUnloadType unloadType) {
  switch (dsorg) {
    case 8: return L"VSAM File";
    case 512: return unloadType == TVTUnloadType::utPDS ? L"PDS" : L"PDSE";
    case 16384: return L"Sequential File";
    default: break;
  }
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring hex;
  for (uint32_t v = dsorg; v != 0; v >>= 4) hex.insert(hex.begin(), kHex[v & 15]);
  while (hex.size() < 4) hex.insert(hex.begin(), L'0');
  return L"Unknown ($" + hex + L")";
}

std::wstring FileInfoText(const TFileFacts& f) {
  std::wstring s = L"XMI was created by " + f.User + L" at node " + f.Node +
                   L". It contains an unloaded " + OrganisationText(f.DSORG, f.UnloadType) +
                   L" RECFM=" + f.RecordFormat;
  // LRECL is left out only when RECFM starts with U and the record length is not positive.
  if (!(!f.RecordFormat.empty() && f.RecordFormat[0] == L'U' && f.LRECL <= 0))
    s += L" LRECL=" + FormatThousands(f.LRECL);
  // PDS and PDSE unloads report their members; every other unload type reports sequential records.
  if (f.UnloadType == TVTUnloadType::utPDS || f.UnloadType == TVTUnloadType::utPDSE)
    s += L" (" + FormatThousands(f.MemberCount) + L" Members)";
  else
    s += L" (" + FormatThousands(f.SeqRecordCount) + L" Records)";
  return s;
}

std::wstring ScrollPosText(int64_t topLine, int64_t count) {
  if (count <= 0) return L"";
  return L"Line: " + FormatThousands(topLine + 1) + L" of " + FormatThousands(count);
}

std::wstring ClosedCaption(const std::wstring& versionText) {
  return L"Vantrel Dorvex (v" + versionText + L")";
}

std::wstring OpenCaption(const std::wstring& versionText, const std::wstring& file) {
  return ClosedCaption(versionText) + L" [" + file + L"]";
}

std::wstring OpenErrorText(const std::wstring& file) {
  return L"The selected file:\r\n\r\n" + file +
         L"\r\n\r\ndoes not appear to be a valid XMI format.\r\n\r\n"
         L"Please check that the file was download correctly\r\n"
         L"(i.e. Binary format without CR/LFs)";
}

// Only five embedded kinds get a panel. XMI, ZIP and PDF can also be launched (last field true),
// while AWSTAPE and executables can only be saved. Any other content gets the default panel.
TInfoPanel InfoPanelFor(TVTXMIMemberContentType ct) {
  const wchar_t* kSaveOnly = L"Click \"Save\" to export the data to a new file.";
  auto launch = [](const wchar_t* where) {
    return std::wstring(L"Click \"Save\" to export the data to a new file.  Click \"Launch\" to open "
                        L"the data in a new ") + where;
  };
  switch (ct) {
    case CT::ctXMI:
      return {true, L"This data appears to be an embedded XMI/XMIT file.", launch(L"Dorvex window"),
              L".xmi", true};
    case CT::ctZIP:
      return {true, L"This data appears to be an embedded ZIP file.", launch(L"ZIP window"), L".zip",
              true};
    case CT::ctPDF:
      return {true, L"This data appears to be an embedded Adobe PDF file.",
              launch(L"Adobe PDF reader window"), L".pdf", true};
    case CT::ctAWS:
      return {true, L"This data appears to be an embedded AWSTAPE file.", kSaveOnly, L".aws", false};
    case CT::ctEXE:
      return {true, L"This data appears to be an embedded Executable File.", kSaveOnly, L".exe", false};
    default: return {};
  }
}

// XMI, AWS, binary and load members are dumped translated, and ZIP, PDF and EXE are dumped native.
// EBCDIC text is shown translated, and everything else as native text.
TXMIViewMode MemberViewFor(TVTXMIMemberContentType ct) {
  switch (ct) {
    case CT::ctXMI:
    case CT::ctAWS:
    case CT::ctBinary:
    case CT::ctLoadMember: return VM::vmHexDumpTranslate;
    case CT::ctZIP:
    case CT::ctPDF:
    case CT::ctEXE: return VM::vmHexDumpNative;
    case CT::ctEBCDICText: return VM::vmTextTranslated;
    default: return VM::vmTextNative;
  }
}

// Only EBCDIC text with short records is shown as text records: LRECL 80 gives vmRecordText, while
// LRECL 150 or any other content gives vmRecordDump.
TXMIViewMode SequentialViewFor(int32_t lrecl, TVTXMIMemberContentType ct) {
  return lrecl < 150 && ct == CT::ctEBCDICText ? VM::vmRecordText : VM::vmRecordDump;
}

// Swaps each translated mode with its native twin. Modes without a twin come back unchanged, which
// RefreshActions uses to tell whether the toggle applies.
TXMIViewMode ToggledNativeTranslate(TXMIViewMode mode) {
  switch (mode) {
    case VM::vmHexDumpTranslate: return VM::vmHexDumpNative;
    case VM::vmHexDumpNative: return VM::vmHexDumpTranslate;
    case VM::vmTextTranslated: return VM::vmTextNative;
    case VM::vmTextNative: return VM::vmTextTranslated;
    default: return mode;
  }
}

// Sequential files take the variable-format image when RECFM starts with V, e.g. "VB"; otherwise
// they take the plain one.
int32_t DataSetImage(TVTUnloadType unloadType, const std::wstring& recordFormat) {
  if (unloadType == TVTUnloadType::utPDS) return kImagePDS;
  if (unloadType == TVTUnloadType::utPDSE) return kImagePDSE;
  return !recordFormat.empty() && recordFormat[0] == L'V' ? kImageSeqVariable : kImageSeq;
}

TActionStates RefreshActions(const TActionInputs& in) {
  TActionStates s;
  s.Print = s.CopyAll = s.SaveData = s.Find = in.HasLines;
  // Raw data cannot be saved from the member list, even when it has lines.
  s.SaveRawData = in.HasLines && in.ViewMode != VM::vmMemberList;
  s.Copy = in.SelectionActive;
  s.Extract = s.ViewXMIStructure = in.FileOpen;
  s.TogglePanel = in.PanelHasText;
  s.ToggleNativeTranslate = ToggledNativeTranslate(in.ViewMode) != in.ViewMode;
  return s;
}

// Reset compares the untrimmed argument, upper-cased in ASCII, with "/RESET". FileName is the
// trimmed argument whether or not it is a reset.
TCommandLine ParseFirstArgument(const std::wstring& arg) {
  TCommandLine c;
  c.Reset = UpperAscii(arg) == L"/RESET";
  c.FileName = Trim(arg);
  return c;
}

}  // namespace vtview
