// Makes XMIT files from files on the PC: a folder becomes a partitioned data set (an IEBCOPY
// unload, one member per file), a file a sequential data set, optionally with a message sent
// ahead of it. The output appears whole or not at all: it is written to a temporary file
// beside it, renamed over it when complete and removed on any error.
#pragma once

#include <cstdint>
#include <string>

#include "xmit/VTManifest.h"

class TVTSBCSMap;

struct TVTCreateOptions {
  std::wstring DSName;      // qualifiers joined by "."; empty: the manifest's, else USER.NAME
  std::wstring RECFM;       // F, FB, V, VB, U (A or M may follow F/V); empty: manifest's, else FB
  uint32_t LRECL = 0;       // 0: the manifest's, else FB 80, VB 255, U 0
  uint32_t BLKSIZE = 0;     // 0: the manifest's, else half a 3390 track (27920 for FB 80)
  std::wstring From, To;    // NODE.USER; empty: the manifest's, else LOCAL and the login name
  bool Binary = false;      // files hold host bytes (FB: LRECL records, VB: RDW + data, U: any)
  bool Utf8 = false;        // text files are UTF-8, else the ANSI code page (a BOM means UTF-8)
  bool Truncate = false;    // cut lines longer than a record, pad a last partial binary record
  bool Substitute = false;  // characters the code page lacks become '?'
  std::wstring MessageFile; // text sent ahead of the data set; empty: none
  std::wstring Time;        // the transmission's time, yyyymmddhhmmss; empty: now
  std::wstring User;        // the user ISPF statistics name; empty: From's user or the login name
};

struct TVTCreateResult {
  std::wstring DSName;
  std::wstring DSORG;       // "PO" or "PS"
  std::wstring RECFM;
  uint32_t LRECL = 0, BLKSIZE = 0;
  size_t Members = 0;       // members (aliases not counted); 0 for a sequential data set
  uint64_t Records = 0;     // logical records written (all members)
  uint64_t Bytes = 0;       // size of the XMIT file
};

// Writes the transmission of source (a folder or a file) to out. Text is translated with map
// (host byte = map.A2E(character)). manifest, when given, supplies the data set's attributes
// where options leave them unset, and for the files it lists their member names, aliases and
// statistics. Raises EVTFormatError (bad names, lines too long, characters the code page lacks,
// a library too large: each naming the file, member and line) or EVTPlatformError (files);
// out is then left as it was.
TVTCreateResult CreateXmitFile(const std::wstring& source, const std::wstring& out,
                               const TVTCreateOptions& options, const TVTSBCSMap& map,
                               const TVTManifest* manifest = nullptr);

// A data set name: qualifiers of 1-8 of A-Z 0-9 @ # $ -, none starting with a digit or
// "-", 44 characters at most.
bool IsValidDSName(const std::wstring& dsn);
// A member name: 1-8 of A-Z 0-9 @ # $, not starting with a digit.
bool IsValidMemberName(const std::wstring& name);
