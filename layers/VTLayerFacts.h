// What the tools say of a layer: the words for its kind and role, and the one-line description
// of a node (a ZIP archive's entries, a tape's volume and files, a data set's name, format and
// size) that the command line's tree and the viewer's status bar show.
#pragma once

#include <cstdint>
#include <string>

#include "layers/VTLayer.h"
#include "xmit/VTXMIParser.h"

// "PS", "PO", "VSAM", else the hexadecimal value.
std::wstring OrgText(uint32_t dsorg);
// "PDS", "PDSE", "sequential".
std::wstring UnloadText(TVTUnloadType t);
bool Partitioned(const TVTXMIParser& p);
int32_t MemberCountOf(const TVTXMIParser& p);
// The record format as text ("FB"), empty when the data set carries none.
std::wstring RecordFormatOf(const TVTXMIParser& p);

// "file", "zip entry", "tape file", "member", "records".
std::wstring LayerRoleText(TVTNodeRole r);
// A short key of the kind: "xmit", "zip", "aws", "het", "terse", "data".
std::wstring LayerKindKey(TVTLayerKind k);

// "12,345 bytes", "1 byte".
std::wstring ByteCountText(int64_t n);
// A data set: "A.B.C  PO FB 80  38 members", "A.B.C  PS FB 80  1,234 records".
std::wstring DataSetFacts(TVTXMIParser& p);
// A node: what it is and holds, as one line ("tape file 2 (VS 3136 3140)  A.B.C  PO FB 80  20
// members", "ZIP archive, 3 entries", "file, 1,024 bytes"). Opens the node (and its data set)
// as far as needed; raises EVTLayerError when that fails.
std::wstring LayerNodeFacts(TVTLayerNode& n);
