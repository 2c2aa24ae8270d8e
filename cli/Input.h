// What a command reads: the file, the layer path inside it, and the layer tree that opens it
// with the translation the command line chose.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/VTJson.h"
#include "cli/Output.h"

#include "cli/Commands.h"
#include "layers/VTLayer.h"
#include "layers/VTLayerFacts.h"

// The translation the command line chose, for every data set the command opens.
std::function<void(TVTXMIParser&)> ParserSetup(const TUnfurlCommand& c);

// The file a command reads and the layer path inside it: the path given as its own
// argument, or, when FILE names no file, the part of FILE after the longest leading part
// that is one ("CBT850.zip/FILE850.XMI").
struct TInput {
  std::wstring File;
  std::wstring Path;
};
TInput SplitInput(const std::wstring& arg, const std::wstring& path);

// The layers of the command's file, its parsers set up as the command line says.
struct TOpened {
  explicit TOpened(const TUnfurlCommand& c, const std::wstring& path = std::wstring())
      : Input(SplitInput(c.Args[0], path)), Tree(Input.File) {
    Tree.SetParserSetup(ParserSetup(c));
  }
  TInput Input;
  TVTLayerTree Tree;
};

// The data set the command works on: the file's, or the one the path names.
TVTXMIParser& OpenDataSet(TOpened& o, TVTLayerNode** node = nullptr);

// ---- What several commands print ----

// The lines of a text with "\n" (or CR LF) line ends; a final line end adds no empty line.
template <typename TString>
std::vector<TString> SplitLines(const TString& t) {
  std::vector<TString> lines;
  size_t start = 0;
  while (start < t.size()) {
    size_t end = t.find('\n', start);
    if (end == TString::npos) end = t.size();
    TString line = t.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}
// JSON text, one output line per line of it.
void JsonOut(const TJsonWriter& w, TOutput& out);
