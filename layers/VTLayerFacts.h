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

// What the tools show of a data set.
struct TVTDataSetFacts {
  std::wstring DSName;
  uint32_t DSORG = 0;
  std::wstring RECFM;  // empty when the data set carries none
  int32_t LRECL = 0;
  TVTUnloadType Unload = TVTUnloadType::utSeq;
  int64_t Members = 0;  // a library's
  int64_t Records = 0;  // a sequential data set's
};
TVTDataSetFacts DataSetFactsOf(TVTXMIParser& p);
// The node's data set (HasDataSet): a tape file's sequential data set from its blocks'
// lengths where they tell (no need to read it through), else from the loaded data set.
TVTDataSetFacts DataSetFactsOf(TVTLayerNode& n);

// "12,345 bytes", "1 byte".
std::wstring ByteCountText(int64_t n);
// A data set: "A.B.C  PO FB 80  38 members", "A.B.C  PS FB 80  1,234 records".
std::wstring DataSetFacts(const TVTDataSetFacts& f);
inline std::wstring DataSetFacts(TVTXMIParser& p) { return DataSetFacts(DataSetFactsOf(p)); }
// A node: what it is and holds, as one line ("tape file 2 (VS 3136 3140)  A.B.C  PO FB 80  20
// members", "ZIP archive, 3 entries", "file, 1,024 bytes"). Opens the node (and its data set)
// as far as needed; raises EVTLayerError when that fails.
std::wstring LayerNodeFacts(TVTLayerNode& n);
