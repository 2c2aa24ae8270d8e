// The manifest an extraction writes beside the members ("unfurl-manifest.json", a name no
// member's file can have): what the library knows beyond the member bytes (the data set's
// attributes, each member's real name, aliases, ISPF statistics or load-module attributes,
// the transmission's origin), so that a library made again from the folder is the library
// that was received.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// ISPF statistics as people read them (the directory keeps them packed).
struct TVTManifestStats {
  int Version = 1, Modification = 0;  // VV.MM
  std::wstring Created;               // yyyy-mm-dd
  std::wstring Changed;               // yyyy-mm-ddThh:mm:ss (local time, as ISPF records it)
  uint32_t Lines = 0, InitialLines = 0, ModifiedLines = 0;
  std::wstring User;                  // up to 8 characters
};

struct TVTManifestMember {
  std::wstring Name;                  // the real member name
  std::wstring File;                  // the file's name, relative to the manifest's folder
                                      // (empty: none was written, e.g. a member without data)
  std::vector<std::wstring> Aliases;  // names of the aliases that point at this member
  std::optional<TVTManifestStats> Stats;
  // A load module's directory user data, as hex of the host bytes (kept, not interpreted).
  std::wstring LoadUserData;
};

struct TVTManifest {
  std::wstring DSName;                 // empty when none was sent
  std::wstring DSORG = L"PO";          // "PO" or "PS"
  std::wstring RECFM = L"FB";          // as the member list shows it: "FB", "VB", "U", "FBA" ...
  uint32_t LRECL = 80, BLKSIZE = 3120;
  std::wstring Unload = L"PDS";        // "PDS", "PDSE" or "SEQ"
  std::wstring FromNode, FromUser, ToNode, ToUser;
  std::wstring Time;                   // the transmission's time, yyyy-mm-ddThh:mm:ss; empty: none
  std::vector<TVTManifestMember> Members;  // in directory (name) order
  // A sequential data set's file (its record dump, or its records' bytes), relative to the
  // manifest's folder; empty for a library.
  std::wstring File;
};

// The manifest as JSON text (ASCII, two-blank indent, ends with a line end).
std::string ManifestJson(const TVTManifest& m);
// Reads a manifest back; raises EVTFormatError naming what is wrong (and where) for text that
// is not one.
TVTManifest ParseManifest(const std::string& json);

class TVTXMIParser;
// The manifest of what parser (loaded) holds. files[i] is the file (name only) that the
// extraction wrote for directory entry i (MemberEntry order), empty for none; for a
// sequential data set files[0] is the data set's file. An alias is listed under the member
// it points at (its own file, if any, is not listed); one that points at none is a member.
TVTManifest ManifestOf(TVTXMIParser& parser, const std::vector<std::wstring>& files);
