// The main window's decisions that need no window: view modes, status texts, the caption,
// the information panel, the tree's pictures, the commands' enabled states, the command line.
#include <gtest/gtest.h>

#include "platform/VTPlatform.h"
#include "viewer/VTViewLogic.h"
#include "xmit/XmitTestUtil.h"

namespace {

using CT = TVTXMIMemberContentType;
using VM = TXMIViewMode;
using namespace vtview;

// Each view mode gives a status text and a display width. For the text modes the measure is the
// longest record, and the width is that measure raised to at least 80, so 72 gives 80 and 133
// gives 133; a measure of 0 gives 125 instead. Record text passes the LRECL through unchanged.
// Message raises to 80 like the text modes. vmNone alone gives -1 and an empty status.
TEST(ViewModes, CaptionsAndWidths) {
  struct Case {
    VM mode;
    const wchar_t* status;
    int32_t measure;
    int32_t width;
  };
  // Modes whose width does not depend on the measure are given 0; modes that do depend on it get
  // several rows with different measures.
  const Case cases[] = {
      {VM::vmNone, L"", 0, -1},
      {VM::vmLowLevel, L"View Mode:  XMI Low Level", 0, 121},
      {VM::vmMemberList, L"View Mode: Member List", 0, 100},
      {VM::vmHexDumpTranslate, L"View Mode: Hex Dump (Translated)", 0, 121},
      {VM::vmHexDumpNative, L"View Mode: Hex Dump (Native)", 0, 121},
      // Text: the longest record, 125 without records, 80 for shorter ones.
      {VM::vmTextTranslated, L"View Mode: Text (Translated)", 72, 80},
      {VM::vmTextTranslated, L"View Mode: Text (Translated)", 0, 125},
      {VM::vmTextNative, L"View Mode: Text (Native)", 1, 80},
      {VM::vmTextNative, L"View Mode: Text (Native)", 133, 133},
      {VM::vmTextNative, L"View Mode: Text (Native)", 80, 80},
      // Records as text: the LRECL as it is, even 0 (the pane falls back to 80 columns).
      {VM::vmRecordText, L"View Mode: Records (Text Mode)", 80, 80},
      {VM::vmRecordText, L"View Mode: Records (Text Mode)", 0, 0},
      {VM::vmRecordDump, L"View Mode: Records (Hex Dump)", 0, 121},
      {VM::vmMessage, L"View Mode: Message", 40, 80},
      {VM::vmMessage, L"View Mode: Message", 95, 95},
  };
  for (const Case& c : cases) {
    // Tags each failure with the mode's number so a failing row can be found among rows that share
    // a mode.
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(ViewModeStatusText(c.mode), c.status);
    EXPECT_EQ(ViewModeDisplayWidth(c.mode, c.measure), c.width);
  }
  // The low-level caption keeps one leading space, matching the two spaces after the colon in its
  // status text where the other modes have one.
  EXPECT_EQ(ViewModeCaption(VM::vmLowLevel), L" XMI Low Level");
}

// The content type decides both the member's first view and the information panel. Only the XMI,
// ZIP, PDF, AWS and EXE rows here get a panel, and only the XMI, ZIP and PDF rows show Launch.
TEST(ViewModes, ContentTypeDecidesPanelAndView) {
  const std::wstring saveOnly = L"Click \"Save\" to export the data to a new file.";
  // Ends in "a new " so each row appends the window it names, e.g. "ZIP window"; there are two
  // spaces between the two sentences.
  const std::wstring launch = saveOnly + L"  Click \"Launch\" to open the data in a new ";
  struct Case {
    CT ct;
    VM view;
    // A null Line1 marks rows where Has must be false and no other panel field is checked.
    const wchar_t* line1;  // null: no panel
    std::wstring line2;
    const wchar_t* ext;
    bool launch;
  };
  const Case cases[] = {
      {CT::ctXMI, VM::vmHexDumpTranslate, L"This data appears to be an embedded XMI/XMIT file.",
       launch + L"Dorvex window", L".xmi", true},
      {CT::ctZIP, VM::vmHexDumpNative, L"This data appears to be an embedded ZIP file.", launch + L"ZIP window",
       L".zip", true},
      {CT::ctPDF, VM::vmHexDumpNative, L"This data appears to be an embedded Adobe PDF file.",
       launch + L"Adobe PDF reader window", L".pdf", true},
      {CT::ctAWS, VM::vmHexDumpTranslate, L"This data appears to be an embedded AWSTAPE file.", saveOnly, L".aws",
       false},
      {CT::ctEXE, VM::vmHexDumpNative, L"This data appears to be an embedded Executable File.", saveOnly, L".exe",
       false},
      {CT::ctBinary, VM::vmHexDumpTranslate, nullptr, L"", L"", false},
      {CT::ctLoadMember, VM::vmHexDumpTranslate, nullptr, L"", L"", false},
      {CT::ctEBCDICText, VM::vmTextTranslated, nullptr, L"", L"", false},
      {CT::ctASCIIText, VM::vmTextNative, nullptr, L"", L"", false},
      {CT::ctEmpty, VM::vmTextNative, nullptr, L"", L"", false},
      {CT::ctUnknown, VM::vmTextNative, nullptr, L"", L"", false},
      {CT::ctEBCDICData, VM::vmTextNative, nullptr, L"", L"", false},
      {CT::ctASCIIData, VM::vmTextNative, nullptr, L"", L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ct));
    EXPECT_EQ(MemberViewFor(c.ct), c.view);
    const TInfoPanel p = InfoPanelFor(c.ct);
    EXPECT_EQ(p.Has, c.line1 != nullptr);
    // Fields of a panel without Has are not compared, so their contents are no part of what these
    // rows require.
    if (c.line1) {
      EXPECT_EQ(p.Line1, c.line1);
      EXPECT_EQ(p.Line2, c.line2);
      EXPECT_EQ(p.DerivedExt, c.ext);
      EXPECT_EQ(p.LaunchVisible, c.launch);
    }
  }
}

// EBCDIC text with an LRECL below 150 is shown as record text, and 150 or more as a record dump.
// Binary and empty content dumps even at LRECL 80.
TEST(ViewModes, SequentialDataSetAndToggle) {
  EXPECT_EQ(SequentialViewFor(80, CT::ctEBCDICText), VM::vmRecordText);
  EXPECT_EQ(SequentialViewFor(149, CT::ctEBCDICText), VM::vmRecordText);
  EXPECT_EQ(SequentialViewFor(150, CT::ctEBCDICText), VM::vmRecordDump);
  EXPECT_EQ(SequentialViewFor(80, CT::ctBinary), VM::vmRecordDump);
  EXPECT_EQ(SequentialViewFor(80, CT::ctEmpty), VM::vmRecordDump);

  // The toggle swaps only the translated and native forms of the hex dump and the text view.
  EXPECT_EQ(ToggledNativeTranslate(VM::vmHexDumpTranslate), VM::vmHexDumpNative);
  EXPECT_EQ(ToggledNativeTranslate(VM::vmHexDumpNative), VM::vmHexDumpTranslate);
  EXPECT_EQ(ToggledNativeTranslate(VM::vmTextTranslated), VM::vmTextNative);
  EXPECT_EQ(ToggledNativeTranslate(VM::vmTextNative), VM::vmTextTranslated);
  // Every other mode toggles to itself, so the command changes nothing in these modes.
  for (VM m : {VM::vmNone, VM::vmLowLevel, VM::vmMemberList, VM::vmRecordText, VM::vmRecordDump, VM::vmMessage})
    EXPECT_EQ(ToggledNativeTranslate(m), m);
  // Among the four modes checked, only the two translated ones report that they translate.
  EXPECT_TRUE(ViewModeTranslates(VM::vmHexDumpTranslate));
  EXPECT_TRUE(ViewModeTranslates(VM::vmTextTranslated));
  EXPECT_FALSE(ViewModeTranslates(VM::vmHexDumpNative));
  EXPECT_FALSE(ViewModeTranslates(VM::vmTextNative));
}

// Counts get thousands separators, 1024 becoming "1,024", and a PDS unload counts Members.
TEST(StatusBar, FileInfo) {
  TFileFacts f;
  f.User = L"IBMUSER";
  f.Node = L"NODE1";
  f.DSORG = 512;
  f.UnloadType = TVTUnloadType::utPDS;
  f.RecordFormat = L"FB";
  f.LRECL = 80;
  f.MemberCount = 1024;
  EXPECT_EQ(FileInfoText(f),
            L"XMI was created by IBMUSER at node NODE1. It contains an unloaded PDS RECFM=FB LRECL=80 "
            L"(1,024 Members)");

  // With DSORG 512 the unload type tells PDSE from PDS.
  f.UnloadType = TVTUnloadType::utPDSE;
  EXPECT_EQ(OrganisationText(f.DSORG, f.UnloadType), L"PDSE");

  // A sequential data set counts records; U with no LRECL leaves the LRECL out, and so does
  // a record format that is neither F nor V when it starts with U.
  f.DSORG = 16384;
  // DSORG 16384 with a sequential unload is named "Sequential File" and counts Records instead of
  // Members.
  f.UnloadType = TVTUnloadType::utSeq;
  f.RecordFormat = L"U";
  f.LRECL = 0;
  f.SeqRecordCount = 1234567;
  EXPECT_EQ(FileInfoText(f),
            L"XMI was created by IBMUSER at node NODE1. It contains an unloaded Sequential File RECFM=U "
            L"(1,234,567 Records)");
  f.RecordFormat = L"Unknown";
  EXPECT_EQ(FileInfoText(f).find(L"LRECL"), std::wstring::npos);
  f.RecordFormat = L"V";
  // V with LRECL 0 still prints "LRECL=0", so only the U formats drop the LRECL.
  EXPECT_NE(FileInfoText(f).find(L" LRECL=0 "), std::wstring::npos);

  struct Org {
    uint32_t dsorg;
    TVTUnloadType ut;
    const wchar_t* text;
  };
  // DSORG 512 reads as PDSE for any unload type but utPDS, even utSeq. A DSORG outside 8, 512 and
  // 16384 prints as "Unknown ($hex)" in upper case with at least four digits: 1 gives $0001, and
  // 0xABCDE gives $ABCDE.
  const Org orgs[] = {{8, TVTUnloadType::utSeq, L"VSAM File"},
                      {512, TVTUnloadType::utPDS, L"PDS"},
                      {512, TVTUnloadType::utSeq, L"PDSE"},
                      {16384, TVTUnloadType::utSeq, L"Sequential File"},
                      {1, TVTUnloadType::utSeq, L"Unknown ($0001)"},
                      {0, TVTUnloadType::utSeq, L"Unknown ($0000)"},
                      {0xABCDE, TVTUnloadType::utSeq, L"Unknown ($ABCDE)"}};
  for (const Org& o : orgs) EXPECT_EQ(OrganisationText(o.dsorg, o.ut), o.text);

  EXPECT_EQ(ScrollPosText(0, 0), L"");
  EXPECT_EQ(ScrollPosText(0, 7), L"Line: 1 of 7");
  EXPECT_EQ(ScrollPosText(1233, 1234567), L"Line: 1,234 of 1,234,567");
  EXPECT_EQ(FileClosedText(), std::wstring(L"XMI File Closed"));
}

TEST(StatusBar, FactsOfALoadedFile) {
  // The facts come from the parser as the loader found them.
  TVTXMIParser p;
  // VT_SAMPLES_DIR is a narrow string literal, converted with FromUtf8 before it is handed to the
  // loader.
  p.LoadXMIFile(vtplatform::FromUtf8(VT_SAMPLES_DIR "/sample_pds_fb80.xmi"));
  EXPECT_EQ(FileInfoText(FileFactsOf(p)),
            L"XMI was created by USER1 at node NODE1. It contains an unloaded PDS RECFM=FB LRECL=80 (6 Members)");
  TVTXMIParser seq;
  seq.LoadXMIFile(vtplatform::FromUtf8(VT_SAMPLES_DIR "/sample_seq_fb80.xmi"));
  EXPECT_NE(FileInfoText(FileFactsOf(seq)).find(L"RECFM=FB LRECL=80 (33 Records)"), std::wstring::npos);
}

// The tree a library shows while it loads (from the directory) is the tree of the loaded file:
// a directory in the host's order (letters before digits) ends in the order the load leaves.
TEST(Tree, FactsTakenWhileTheLibraryLoadsAreThoseOfTheLoadedFile) {
  using namespace vttest;
  // The names mix letters, digits and "$", so the host's order differs from the order the loaded
  // tree ends in, checked below.
  std::vector<TPDSMember> members;
  for (const char* name : {"ALPHA", "AB", "A1", "A9B", "B", "Z", "$X", "1ST"})
    members.push_back(Member(name, BlockFixed(FixedRecords({std::string("LINE OF ") + name}, 80), 80, 800)));
  const TPDSDataSet lib = Library(0x9000, 80, members);
  struct TCase {
    const char* what;
    Bytes file;
    bool message;
  };
  // The second file puts a message before the library, so HasMessage must be set while the
  // directory callback still fires exactly once.
  const TCase cases[] = {{"library", TXmitBuilder().PDS(lib), false},
                         {"message and library", TXmitBuilder().MessageAndPDS({"HELLO"}, lib), true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTempXmit f(c.file);
    TVTXMIParser p;
    int calls = 0;
    TTreeFacts early;
    uint32_t dataRecordsThen = 0;
    // The callback captures the parser by reference and takes the tree's facts in the middle of
    // the load.
    p.SetOnDirectoryRead([&] {
      ++calls;
      early = TreeFactsWhileLoading(p);
      dataRecordsThen = p.DataRecordCount();
    });
    p.LoadXMIFile(f.Path());
    EXPECT_EQ(calls, 1);
    // A count still below the final one shows the callback ran before every data record had been
    // read.
    EXPECT_LT(dataRecordsThen, p.DataRecordCount());  // before the members' data
    const TTreeFacts loaded = TreeFactsOf(p);
    EXPECT_EQ(loaded.Members, (std::vector<std::wstring>{L"$X", L"1ST", L"A1", L"A9B", L"AB", L"ALPHA", L"B", L"Z"}));
    EXPECT_EQ(loaded.HasMessage, c.message);
    EXPECT_EQ(loaded.DSName, L"USER.SRC");
    // The facts taken at directory time must equal the final ones, so a tree built during the load
    // matches the loaded file.
    EXPECT_TRUE(early == loaded);
  }
  // A sequential data set has no directory: no call, and no members in its tree.
  TVTXMIParser seq;
  bool called = false;
  // The flag stays false because a sequential file never reaches the directory step that fires the
  // callback.
  seq.SetOnDirectoryRead([&] { called = true; });
  seq.LoadXMIFile(vtplatform::FromUtf8(VT_SAMPLES_DIR "/sample_seq_fb80.xmi"));
  EXPECT_FALSE(called);
  EXPECT_TRUE(TreeFactsOf(seq).Members.empty());
  EXPECT_EQ(TreeFactsOf(seq).UnloadType, TVTUnloadType::utSeq);
}

// Both captions are the product name with "v" and the version; the open caption adds the path in
// brackets. The error text embeds the file name between CRLF pairs.
TEST(Caption, ClosedOpenAndError) {
  EXPECT_EQ(ClosedCaption(L"1.2.3"), L"Vantrel Dorvex (v1.2.3)");
  EXPECT_EQ(OpenCaption(L"1.2.3", L"C:\\data\\lib.xmi"), L"Vantrel Dorvex (v1.2.3) [C:\\data\\lib.xmi]");
  EXPECT_EQ(OpenErrorText(L"x.txt"),
            L"The selected file:\r\n\r\nx.txt\r\n\r\ndoes not appear to be a valid XMI format.\r\n\r\n"
            L"Please check that the file was download correctly\r\n(i.e. Binary format without CR/LFs)");
}

// The image indexes are 10 for PDS and 11 for PDSE. A sequential set gets 13 for the V formats
// checked (V, VB), and 12 otherwise, including U and an empty format.
TEST(Tree, DataSetPictures) {
  EXPECT_EQ(DataSetImage(TVTUnloadType::utPDS, L"FB"), 10);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utPDSE, L"VB"), 11);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utSeq, L"VB"), 13);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utSeq, L"V"), 13);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utSeq, L"FB"), 12);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utSeq, L"U"), 12);
  EXPECT_EQ(DataSetImage(TVTUnloadType::utSeq, L""), 12);
}

TEST(Actions, EnabledStates) {
  TActionInputs in;
  // Default inputs, with no lines, no file and vmNone, disable every action checked.
  TActionStates s = RefreshActions(in);
  EXPECT_FALSE(s.Print || s.CopyAll || s.SaveData || s.SaveRawData || s.Copy || s.Extract ||
               s.ViewXMIStructure || s.TogglePanel || s.ToggleNativeTranslate || s.Find);

  in.HasLines = true;
  in.FileOpen = true;
  in.ViewMode = VM::vmMemberList;
  s = RefreshActions(in);
  EXPECT_TRUE(s.Print && s.CopyAll && s.SaveData && s.Extract && s.ViewXMIStructure && s.Find);
  // With lines and a file in member-list mode, SaveRawData and the toggle stay off because of the
  // mode, and Copy stays off because nothing is selected.
  EXPECT_FALSE(s.SaveRawData);  // the member list has no host bytes
  EXPECT_FALSE(s.ToggleNativeTranslate);
  EXPECT_FALSE(s.Copy);

  in.ViewMode = VM::vmTextTranslated;
  in.SelectionActive = true;
  in.PanelHasText = true;
  s = RefreshActions(in);
  // Copy follows SelectionActive, TogglePanel follows PanelHasText, and a translatable text mode
  // enables both SaveRawData and the toggle.
  EXPECT_TRUE(s.SaveRawData && s.ToggleNativeTranslate && s.Copy && s.TogglePanel);

  // Lines without a file (cannot happen in the window, but the rules stand alone).
  in = TActionInputs();
  in.HasLines = true;
  in.ViewMode = VM::vmLowLevel;
  s = RefreshActions(in);
  EXPECT_TRUE(s.SaveRawData);
  // Extract needs an open file, while SaveRawData needs only lines in a mode with host bytes.
  EXPECT_FALSE(s.Extract);
}

// The file name is the argument with its surrounding spaces trimmed. /RESET matches in any letter
// case but only untrimmed, and FileName keeps the argument even when Reset is set.
TEST(CommandLine, FirstArgument) {
  struct Case {
    const wchar_t* arg;
    bool reset;
    const wchar_t* file;
  };
  const Case cases[] = {
      {L"", false, L""},
      {L"/RESET", true, L"/RESET"},
      {L"/reset", true, L"/reset"},
      {L"/ReSeT", true, L"/ReSeT"},
      {L" /RESET", false, L"/RESET"},  // only the argument as given counts as the reset
      {L"C:\\files\\lib.xmi  ", false, L"C:\\files\\lib.xmi"},
      {L"  lib.xmi", false, L"lib.xmi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const TCommandLine cl = ParseFirstArgument(c.arg);
    EXPECT_EQ(cl.Reset, c.reset);
    EXPECT_EQ(cl.FileName, c.file);
  }
}

}  // namespace
