// TfrmExtract: the dialog "Extract All Data From XMI" that asks where "Extract all data from
// this XMI" writes, whether the members go into a subfolder named after the data set and
// whether nested libraries (members that are XMIT files, ZIP archives...) are unpacked too.
#pragma once

// The dialog template (viewer/res/extract.rc).
#define IDD_EXTRACT 120

#ifndef RC_INVOKED

#include <windows.h>

#include <string>

#include "viewer/VTExtractRun.h"

class TfrmExtract {
 public:
  // The template names the class DORVEX_EXTRACT_CLASS; Execute registers it when needed.
  static void RegisterClass(HINSTANCE inst);

  // Shows the dialog modally over owner with folder in the edit box (the caller passes the
  // open file's folder with a trailing separator), the subfolder box ticked and the nested box
  // as nested says. On OK returns true with folder := the edit box's text (blanks and
  // enclosing quotes removed; a relative path taken from the folder first shown), subfolder
  // and nested := the boxes' states; on Cancel returns false and changes none. An empty folder
  // is refused with a message, the dialog staying open.
  static bool Execute(HINSTANCE inst, HWND owner, std::wstring& folder, bool& subfolder, bool& nested);

  // The MessageBox flags (besides MB_OK) that show an outcome of RunExtraction: the completion
  // message as information with OK the default button, "Unknown Extract Type" plain, a failure
  // as an error.
  static UINT OutcomeFlags(const TExtractOutcome& outcome) {
    switch (outcome.Result) {
      case TExtractResult::erExtracted: return MB_ICONINFORMATION | MB_DEFBUTTON1;
      case TExtractResult::erUnknownType: return 0;
      default: return MB_ICONERROR;
    }
  }
};

#endif  // RC_INVOKED
