// Helpers of the compiler benchmark:
//   bench_tool generate FILE PAGES TEXT_BYTES   writes a help source
//   bench_tool measure COMMAND...               runs it; prints wall seconds and peak KiB
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/compiler/bench_source.h"

namespace {

int generate(const char* file, long pages, long text_bytes) {
  std::FILE* out = std::fopen(file, "wb");
  if (!out) {
    std::perror(file);
    return 1;
  }
  for (long n = 0; n < pages; ++n) {
    std::string page = bench::make_page(n, text_bytes);
    if (std::fwrite(page.data(), 1, page.size(), out) != page.size()) {
      std::perror(file);
      return 1;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int measure(char** command) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(command[0], command);
    std::perror(command[0]);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || ::wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "generate") == 0)
    return generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return measure(argv + 2);
  std::fprintf(stderr, "usage: bench_tool generate FILE PAGES TEXT_BYTES | measure COMMAND...\n");
  return 2;
}
