// Files the shell extension's tests select, built in code: libraries (one holding another,
// one holding a damaged one) and labelled tapes of one and of two data sets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/TapeWriter.h"
#include "support/TextLibrary.h"
#include "support/XmitWriter.h"
#include "support/ZipWriter.h"

namespace shellfix {

using vttest::Bytes;

using TMember = vttest::TTextMember;
inline Bytes Library(const std::string& dsn, const std::vector<TMember>& members) { return vttest::TextLibrary(dsn, members); }

// PLAIN.LIB: two text members, nothing nested.
inline Bytes PlainLibrary() {
  return Library("PLAIN.LIB", {{"ALPHA", {"FIRST MEMBER"}, {}}, {"BETA", {"SECOND", "MEMBER"}, {}}});
}

// OUTER.LIB: member INNER is the library INNER.LIB (member HELLO), README is text.
inline Bytes NestedLibrary() {
  const Bytes inner = Library("INNER.LIB", {{"HELLO", {"HELLO FROM INSIDE"}, {}}});
  return Library("OUTER.LIB", {{"INNER", {}, inner}, {"README", {"THE OUTER LEVEL"}, {}}});
}

// OUTER.LIB whose member BROKEN starts as an XMIT file and stops half way through.
inline Bytes DamagedNestedLibrary() {
  Bytes inner = Library("INNER.LIB", {{"HELLO", std::vector<std::string>(200, "SOME TEXT"), {}}});
  inner.resize(inner.size() / 2);
  return Library("OUTER.LIB", {{"BROKEN", {}, inner}, {"README", {"THE OUTER LEVEL"}, {}}});
}

// A labelled FB 80 data set of n text records.
inline vttest::tapew::TDataSet TextDataSet(const std::string& name, int n) {
  std::vector<std::string> text;
  for (int i = 0; i < n; ++i) text.push_back(name + " RECORD " + std::to_string(i));
  return {name, 'F', 800, 80, ' ', 'B', vttest::BlockFixed(vttest::FixedRecords(text, 80), 80, 800)};
}

// Volume TAPE01 with the data sets FIRST.TEXT and SECOND.TEXT.
inline Bytes TwoDataSetTape(vttest::tapew::TComp comp = vttest::tapew::TComp::None) {
  return vttest::tapew::LabelledTape({TextDataSet("FIRST.TEXT", 30), TextDataSet("SECOND.TEXT", 12)}, comp);
}

// Volume TAPE01 with the one data set ONLY.TEXT.
inline Bytes OneDataSetTape() { return vttest::tapew::LabelledTape({TextDataSet("ONLY.TEXT", 5)}); }

// A tape without labels: two files of FB 80 records.
inline Bytes UnlabelledTape() {
  vttest::tapew::TTapeWriter w;
  for (const char* name : {"ONE", "TWO"}) {
    for (const Bytes& b : TextDataSet(name, 20).Blocks) w.Block(b);
    w.Tapemark();
  }
  w.Tapemark();
  return w.Out;
}

// A ZIP archive of these (name, bytes) entries, deflated.
inline Bytes Zip(const std::vector<std::pair<std::string, Bytes>>& entries) {
  std::vector<vttest::zipw::TSpec> specs;
  for (const auto& e : entries) specs.emplace_back(e.first, std::string(e.second.begin(), e.second.end()), 8);
  return vttest::zipw::BuildZip(specs).Bytes_;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace shellfix
