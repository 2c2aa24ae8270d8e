// Views of a loaded file whose lines are made when they are asked for: the low-level dump of
// every record, a sequential data set's records as text or as dumps, and a member's text or
// hex dump. Each source walks the file once when it is made and keeps a compact index (where
// each record lies and the number of its first line); a line costs a search of the index and
// the formatting of one record, whose bytes the source keeps until another record is asked for.
//
// The lines are those of DumpXMIRecordData, GetRecordText, GetRecordData and GetMemberData.
// A source reads through the parser, which must stay loaded with the same file and outlive
// it; parser and sources belong to one thread. A source sets the parser's ConvertData and
// UnicodeText for the length of each call only, to the values it was made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/VTLineSource.h"

class TVTXMIParser;

// A line source over a file, with the size of its index (for memory budgets and benchmarks).
class TVTXMILineSource : public TVTLineSource {
 public:
  virtual size_t IndexBytes() const = 0;
};

// DumpXMIRecordData: every logical record of the file, 32 bytes per line; the characters
// shown as the parser's ConvertData says when the source is made.
std::unique_ptr<TVTLineSource> MakeLowLevelSource(TVTXMIParser& parser);
// GetRecordText: a sequential data set's records, one translated line each.
std::unique_ptr<TVTLineSource> MakeRecordTextSource(TVTXMIParser& parser);
// GetRecordData: a sequential data set's records as dumps (ConvertData as when made).
std::unique_ptr<TVTLineSource> MakeRecordDumpSource(TVTXMIParser& parser);
// GetMemberData(member, dump) with ConvertData = convert (and the parser's UnicodeText as
// when made); no lines when there is no such member.
std::unique_ptr<TVTLineSource> MakeMemberSource(TVTXMIParser& parser, const std::wstring& member, bool dump,
                                                bool convert);
