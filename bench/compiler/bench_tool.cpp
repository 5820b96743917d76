// Helpers of the compiler benchmark:
//   bench_tool generate FILE PAGES TEXT_BYTES   writes a help source
//   bench_tool limit SOURCE COPY                 the least a compile must do with its files:
//                                               reads the source once and writes a file of
//                                               its size once, in blocks of 1 MiB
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

int limit(const char* source, const char* copy) {
  int in = ::open(source, O_RDONLY | O_CLOEXEC);
  int out = ::open(copy, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0) {
    std::perror(in < 0 ? source : copy);
    return 1;
  }
  static char block[1 << 20];
  for (;;) {
    ssize_t got = ::read(in, block, sizeof block);
    if (got < 0) {
      std::perror(source);
      return 1;
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out, block + done, static_cast<std::size_t>(got - done));
      if (put <= 0) {
        std::perror(copy);
        return 1;
      }
      done += put;
    }
  }
  return ::close(in) == 0 && ::close(out) == 0 ? 0 : 1;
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
  if (argc == 4 && std::strcmp(argv[1], "limit") == 0) return limit(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return measure(argv + 2);
  std::fprintf(stderr, "usage: bench_tool generate FILE PAGES TEXT_BYTES | limit SOURCE COPY | measure COMMAND...\n");
  return 2;
}
