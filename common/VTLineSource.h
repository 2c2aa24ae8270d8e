// The lines of a view as a text pane reads them: how many there are and line i. A view
// held whole is a string list; a large view makes its lines when they are asked for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/VTStringList.h"

class TVTLineSource {
 public:
  virtual ~TVTLineSource() = default;
  virtual int64_t Count() = 0;
  // Line i, 0 <= i < Count(); raises std::out_of_range outside.
  virtual std::wstring Line(int64_t i) = 0;
};

// The lines of a string list (not owned; it must outlive the source).
class TVTStringListSource : public TVTLineSource {
 public:
  explicit TVTStringListSource(const TVTStringList& list) : FList(list) {}
  int64_t Count() override { return static_cast<int64_t>(FList.Count()); }
  std::wstring Line(int64_t i) override {
    if (i < 0) throw std::out_of_range("line number out of range");
    return FList[static_cast<size_t>(i)];  // the list checks the upper bound
  }

 private:
  const TVTStringList& FList;
};
