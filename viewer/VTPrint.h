// Printing the text pane's lines, and the printer set-up. The main window owns one TVTPrinter:
// the printer and its settings chosen in either dialog are kept for the next use.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "common/VTLineSource.h"

class TVTPrinter {
 public:
  TVTPrinter() = default;
  ~TVTPrinter();
  TVTPrinter(const TVTPrinter&) = delete;
  TVTPrinter& operator=(const TVTPrinter&) = delete;

  // The platform's printer set-up dialog. Cancel changes nothing. Throws std::runtime_error
  // (UTF-8 message) when no printer is installed or the dialog fails.
  void PrintSetup(HWND owner);

  // The platform's print dialog for the lines, read one at a time (pages of 60 lines, a page range may be chosen),
  // then the chosen pages on the chosen printer: one line per text line, the character cell
  // sized so that displayWidth columns fill the page width, in the face given. Nothing happens
  // without lines or on Cancel. Throws std::runtime_error (UTF-8 message naming what failed)
  // when no printer is installed, the dialog fails or the printer reports an error; a job that
  // fails part-way is aborted.
  void Print(HWND owner, TVTLineSource& lines, int32_t displayWidth, const std::wstring& face);

  // When set, print jobs are written to this file rather than sent to the printer's port.
  std::wstring OutputFile;

 private:
  // The print dialog; a printer device context for the chosen printer and the chosen pages,
  // or null on Cancel.
  HDC ChoosePages(HWND owner, int64_t pageCount, int64_t& fromPage, int64_t& toPage);
  HDC ChoosePagesClassic(HWND owner, int64_t pageCount, int64_t& fromPage, int64_t& toPage);
  void ForgetPrinter();

  HGLOBAL FDevMode = nullptr;
  HGLOBAL FDevNames = nullptr;
};
