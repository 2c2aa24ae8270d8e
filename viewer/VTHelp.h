// The viewer's help document: an HTML file beside the program, opened with the program the
// system associates with it.
#pragma once

#include <windows.h>

#include <string>

// The help document's path: the program's folder + "Dorvex-Help.html".
std::wstring HelpDocumentPath();
// Opens the help document; when the system cannot, says so in a message box owned by owner.
void OpenHelpDocument(HWND owner);
