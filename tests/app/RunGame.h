// Runs the game binary as a player or a support person would, for end-to-end tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace tb::test {

struct RunResult {
  int status = -1;    // exit status; -1 when the process did not exit normally
  std::string out;    // standard output, and standard error unless it was redirected
};

/// `towerbreaker ARGS` through the shell; standard error joins the output unless ARGS redirects it.
inline RunResult RunGame(const std::string& args, bool withStderr = true) {
  // Built by appends: GCC 12 misreads a chain of string temporaries as an out-of-bounds copy.
  std::string cmd = TB_TOWERBREAKER_EXE;
  cmd += ' ';
  cmd += args;
  cmd += withStderr ? " 2>&1" : " 2>/dev/null";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace tb::test
