// Runs a program as a child process and waits for it: its output goes to a file, its
// working folder is given. Used to drive the real unfurl executable and other tools.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <cstdio>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/VTPlatform.h"

namespace vttest {

// The exit code of the program (argv[0], looked up in PATH off Windows), or -1 when it could
// not be started. Standard output and error go to outFile.
inline int RunProgram(const std::vector<std::wstring>& argv, const std::wstring& cwd, const std::wstring& outFile) {
#ifdef _WIN32
  // Quoted for the C runtime's parsing of the command line.
  std::vector<std::wstring> quoted;
  for (const std::wstring& a : argv) {
    std::wstring q = L"\"";
    for (wchar_t c : a) {
      if (c == L'"') q += L'\\';
      q += c;
    }
    if (!q.empty() && q.back() == L'\\') q += L'\\';
    quoted.push_back(q + L"\"");
  }
  std::vector<const wchar_t*> av;
  for (const std::wstring& q : quoted) av.push_back(q.c_str());
  av.push_back(nullptr);
  FILE* out = _wfopen(outFile.c_str(), L"wb");
  if (!out) return -1;
  const int saved1 = _dup(1), saved2 = _dup(2);
  fflush(stdout);
  fflush(stderr);
  _dup2(_fileno(out), 1);
  _dup2(_fileno(out), 2);
  (void)cwd;  // the callers here pass absolute paths
  const intptr_t rc = _wspawnv(_P_WAIT, argv[0].c_str(), av.data());
  _dup2(saved1, 1);
  _dup2(saved2, 2);
  _close(saved1);
  _close(saved2);
  fclose(out);
  return static_cast<int>(rc);
#else
  std::vector<std::string> args;
  for (const std::wstring& a : argv) args.push_back(vtplatform::ToUtf8(a));
  std::vector<char*> av;
  for (std::string& a : args) av.push_back(&a[0]);
  av.push_back(nullptr);
  const std::string dir = vtplatform::ToUtf8(cwd);
  const std::string outPath = vtplatform::ToUtf8(outFile);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || (!dir.empty() && chdir(dir.c_str()) != 0)) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    execvp(av[0], av.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  const int rc = WEXITSTATUS(status);
  return rc == 127 ? -1 : rc;
#endif
}

// True when a program of that name can be run (found in PATH).
inline bool ProgramInPath(const char* name) {
#ifdef _WIN32
  (void)name;
  return false;
#else
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t start = 0;
  for (;;) {
    const size_t colon = p.find(':', start);
    const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
#endif
}

}  // namespace vttest
