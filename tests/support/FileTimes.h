// File times for the tests of what extraction stamps on its files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "platform/VTPlatform.h"

namespace vttest {

// The file's modification time, in seconds.
inline time_t ModTime(const std::wstring& path) {
  struct stat st;
  EXPECT_EQ(::stat(vtplatform::NativePath(path).c_str(), &st), 0) << vtplatform::ToUtf8(path);
  return st.st_mtime;
}

// A local date and time as the seconds a file time holds.
inline time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace vttest
