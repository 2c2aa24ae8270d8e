// Extraction of a whole transmission into a folder: one file per member, or one text file
// holding the record dump of a sequential data set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/VTPlatform.h"
#include "xmit/VTXMIParser.h"

// Where an extraction stands, handed to the progress callback before each member is written
// (once for a sequential data set).
struct TVTExtractStep {
  int64_t Index = 0;    // the member's position in the directory, from 0; 0 for a data set
  int64_t Count = 0;    // entries in the directory; 1 for a sequential data set
  std::wstring Member;  // the member's name as the directory gives it; the data set's name
  bool DataSet = false; // true for a sequential data set (Member is then its name)
  int64_t Written = 0;  // files completed so far in this extraction
};
using TVTExtractProgress = std::function<void(const TVTExtractStep& step)>;

// How the lines of a text file end.
enum class TVTLineEnd { leCRLF, leLF };

struct TVTExtractOptions {
  bool Subfolder = false;  // members go into a subfolder named after the data set
  bool Raw = false;        // every member (or the sequential data set's records) as host bytes (".bin")
  bool Utf8 = false;       // text files in UTF-8 rather than the ANSI code page
  // Each member's file gets the "changed" time of its ISPF statistics (the local time ISPF
  // recorded); a member without them, and a sequential data set's file, the transmission's
  // time; a file keeps the time of its writing when neither is known.
  bool FileTimes = true;
  // The rest shape text files only; raw output (".bin") and members written as their bytes
  // are never changed.
  TVTLineEnd LineEnd = TVTLineEnd::leCRLF;
  bool StripBlanks = false;  // each line without its trailing blanks
  // The sequence numbers ISPF keeps in columns 73-80 of a fixed-length 80-byte member are
  // dropped, where every record of the member has 8 digits there (else it is written as is).
  bool Unnumber = false;
  // An "unfurl-manifest.json" (see VTManifest.h) beside the files of the data set.
  bool Manifest = false;
  // Called before each directory entry (also those without data, which give no file) and
  // once before a sequential data set's file; none by default. An exception it throws ends
  // the extraction and reaches the caller.
  TVTExtractProgress Progress;
  // Members for which it returns true are passed over (a caller that unpacks them otherwise,
  // such as a member that is a library itself); none by default.
  std::function<bool(const std::wstring& member)> Skip;
};

// Extracts everything parser (loaded) holds into folder and returns the completion message
// ("Extracted ..."; a second line when some members had no data), or "Unknown Extract Type".
// File and folder names are made safe for every file system; names that would collide get a
// "~2", "~3" ... suffix. No output goes through a link: a link at a member's file name is
// replaced by the member's file, and a data-set subfolder that is a link is refused (the
// folder named by the caller may be one). Errors of the parser or the file system reach the
// caller, file system errors naming the path and the system's reason.
std::wstring ExtractAllMembers(TVTXMIParser& parser, const std::wstring& folder,
                               const TVTExtractOptions& options);
inline std::wstring ExtractAllMembers(TVTXMIParser& parser, const std::wstring& folder,
                                      bool subfolder) {
  TVTExtractOptions o;
  o.Subfolder = subfolder;
  return ExtractAllMembers(parser, folder, o);
}

// The name of the manifest file an extraction writes with options.Manifest.
constexpr const wchar_t* kManifestFileName = L"unfurl-manifest.json";

// The "changed" stamp of ISPF statistics as a local time (seconds from ModSecs when they are
// valid packed digits, else 0); false when the date or the time of day names none.
bool StatsChangedTime(const TISPFStats& s, vtplatform::TVTLocalTime& t);
// The transmission's time (INMFTIME, "yyyymmddhhmmss" and possibly fractions; seconds may
// be missing); false when there is none or it names no real time.
bool TransmissionTime(const TINMR01Record& r, vtplatform::TVTLocalTime& t);

// Creates a folder that an extraction makes itself (a data set's folder): one that is a link
// is refused (EVTPlatformError naming it), so that nothing is written through a link.
void MakeDataSetFolder(const std::wstring& folder);

// A member or data set name made safe as a file or folder name: characters Windows refuses
// and control characters become "_", "." and ".." and trailing dots or blanks are replaced,
// reserved device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension)
// get a leading "_". Ordinary names (A-Z, 0-9, @ # $) come back unchanged.
std::wstring SafeFileName(const std::wstring& name);
