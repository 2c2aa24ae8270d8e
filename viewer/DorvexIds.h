// Window classes, control identifiers and command identifiers of the viewer. The test client
// that drives the viewer from another process includes this header too.
#pragma once

// Window classes registered by the viewer.
#define DORVEX_MAIN_CLASS L"TfrmMain"
#define DORVEX_MEMO_CLASS L"TVTMemo"
#define DORVEX_PANEL_CLASS L"TVTInfoPanel"
#define DORVEX_SPLASH_CLASS L"TfrmSplashScreen"
#define DORVEX_ABOUT_CLASS L"TfrmAbout"

// Child controls of the main window (and of the information panel).
#define IDC_TOOLBAR 101
#define IDC_TREE 102
#define IDC_MEMO 103
#define IDC_STATUS 104
#define IDC_PANEL 105
#define IDC_LABPAN1 106
#define IDC_LABPAN2 107
#define IDC_LAUNCH 108
#define IDC_SAVE 109
#define IDC_IMGTOPPAN 110
#define IDC_SPLITTER 111
// The information panel's "Open": a member's layer opened in place below it.
#define IDC_OPENLAYER 112

// Controls of the splash screen and the about box.
#define IDC_SPLASH_VERSION 201
#define IDC_ABOUT_VERSION 202
#define IDC_ABOUT_CLOSE 1  // IDOK

// Commands (WM_COMMAND identifiers of menu items and tool bar buttons).
#define IDM_OPEN 40001
#define IDM_EXIT 40002
#define IDM_CLOSE 40003
#define IDM_PRINTSETUP 40004
#define IDM_HELPCONTENTS 40005
#define IDM_COPY 40006
#define IDM_EXTRACT 40007
#define IDM_SAVEDATA 40008
#define IDM_ABOUT 40009
#define IDM_VIEWSTRUCTURE 40010
#define IDM_SAVERAW 40011
#define IDM_PREFERENCES 40012
#define IDM_PRINT 40013
#define IDM_COPYALL 40014
#define IDM_TOGGLEPANEL 40015
#define IDM_TOGGLENATIVE 40016
// Finding text in the pane: the find box (Ctrl+F), the next (F3) and previous (Shift+F3) match.
#define IDM_FIND 40017
#define IDM_FINDNEXT 40018
#define IDM_FINDPREV 40019
// Find in All Members (Ctrl+Shift+F): its window, and the next (F4) and previous (Shift+F4)
// result shown.
#define IDM_FINDALL 40020
#define IDM_FINDALLNEXT 40021
#define IDM_FINDALLPREV 40022

// Recent files: the items of the submenu "&Reopen a Recent XMI File", most recent first.
#define IDM_MRU_FIRST 40100
#define IDM_MRU_LAST 40108

// Dialog classes (the dialog templates name them, so the tests find the dialogs by class).
#define DORVEX_PREFERENCES_CLASS L"TfrmPreferences"
#define DORVEX_EXTRACT_CLASS L"TfrmExtract"
// The find box: a modeless tool window; "Find Next" is IDOK, "Cancel" IDCANCEL.
#define DORVEX_FIND_CLASS L"TfrmFind"
// Find in All Members: a modeless tool window; "Find" / "Stop" is IDOK.
#define DORVEX_FINDALL_CLASS L"TfrmFindAll"

// Preferences dialog ("Vantrel Dorvex Preferences"); OK and Cancel are IDOK and IDCANCEL.
#define IDC_PREF_MEMTEST 301
#define IDC_PREF_FONTCOLOR 302
#define IDC_PREF_BACKCOLOR 303
#define IDC_PREF_FONT 304
#define IDC_PREF_REOPEN 305
#define IDC_PREF_SPLASH 306
#define IDC_PREF_CODEPAGE 307
#define IDC_PREF_BROWSE 308
#define IDC_PREF_LABEL 309

// Extract dialog ("Extract All Data From XMI"); OK and Cancel are IDOK and IDCANCEL.
#define IDC_EXTRACT_LABEL 401
#define IDC_EXTRACT_PATH 402
#define IDC_EXTRACT_BROWSE 403
#define IDC_EXTRACT_SUBDIR 404
// "Unpack nested libraries too": members that are libraries become folders of their own.
#define IDC_EXTRACT_NESTED 405

// Find box.
#define IDC_FIND_TEXT 501
#define IDC_FIND_CASE 502
#define IDC_FIND_UP 503
#define IDC_FIND_DOWN 504
#define IDC_FIND_LABEL 505
#define IDC_FIND_GROUP 506

// Find in All Members.
#define IDC_FINDALL_TEXT 601
#define IDC_FINDALL_CASE 602
#define IDC_FINDALL_WORDS 603
#define IDC_FINDALL_REGEX 604
#define IDC_FINDALL_BINARY 605
#define IDC_FINDALL_NESTED 606
#define IDC_FINDALL_LIST 607
#define IDC_FINDALL_STATUS 608
#define IDC_FINDALL_LABEL 609

// About box links (SysLink controls).
#define IDC_ABOUT_LINK_MAIL 207
#define IDC_ABOUT_LINK_WEB 208
