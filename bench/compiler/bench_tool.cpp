// Helpers of the compiler benchmark:
//   bench_tool generate FILE PAGES TEXT_BYTES   writes a help source
//   bench_tool limit SOURCE COPY                 the least a compile must do with its files:
//                                               reads the source once and writes a file of
//                                               its size once, in blocks of 1 MiB
//   bench_tool measure COMMAND...               runs it; prints wall seconds and peak KiB
//   bench_tool compare ROUNDS SOURCE TQC [OTHER_TQC]
//                                               rounds of cp, the limit and tqc (and another
//                                               tqc) on SOURCE, side by side; prints the
//                                               medians, the ratios and peak memory, and
//                                               exits 1 when a goal is missed
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

struct Measured {
  bool ok = false;
  double seconds = 0;
  long peak_kib = 0;
};

// Runs the command with its standard output on /dev/null: wall time and
// peak resident memory.
Measured run(const std::vector<std::string>& words) {
  std::vector<char*> command;
  for (const std::string& w : words) command.push_back(const_cast<char*>(w.c_str()));
  command.push_back(nullptr);
  Measured m;
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(command[0], command.data());
    std::perror(command[0]);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || ::wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return m;
  }
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peak_kib = usage.ru_maxrss;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

int measure(char** command) {
  std::vector<std::string> words;
  for (char** w = command; *w != nullptr; ++w) words.push_back(*w);
  Measured m = run(words);
  std::printf("%.6f %ld\n", m.seconds, m.peak_kib);
  return m.ok ? 0 : 1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value at fraction q of the sorted values (0: the least, 1: the most).
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

bool same_file(const char* a, const char* b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::string p((std::istreambuf_iterator<char>(x)), std::istreambuf_iterator<char>());
  std::string q((std::istreambuf_iterator<char>(y)), std::istreambuf_iterator<char>());
  return !p.empty() && p == q;
}

constexpr double TIME_GOAL = 2.3;       // at most this many times cp, and the limit
constexpr long MEMORY_GOAL_KIB = 4096;  // peak resident memory of tqc

// Each round runs every command once, in turn, so that the ratios of a
// round compare runs made under the same load; the result is the median of
// the rounds.
int compare(int rounds, const char* source, const char* self, const char* tqc, const char* other) {
  struct Entry {
    std::string name;
    std::vector<std::string> words;
    const char* output;
    std::vector<double> seconds;
    long peak_kib = 0;
  };
  std::vector<Entry> entries = {
      {"cp", {"cp", source, "copy.src"}, "copy.src", {}},
      {"limit", {self, "limit", source, "copy.src"}, "copy.src", {}},
      {"tqc", {tqc, source, "bench.hlp"}, "bench.hlp", {}},
  };
  if (other != nullptr) entries.push_back({"other tqc", {other, source, "other.hlp"}, "other.hlp", {}});
  for (int r = 0; r < rounds; ++r) {
    for (Entry& e : entries) {
      std::remove(e.output);
      Measured m = run(e.words);
      if (!m.ok) {
        std::fprintf(stderr, "bench: %s failed\n", e.name.c_str());
        return 1;
      }
      e.seconds.push_back(m.seconds);
      e.peak_kib = std::max(e.peak_kib, m.peak_kib);
    }
  }
  std::vector<double> to_cp, to_limit, other_to_cp, other_to_limit, to_other;
  for (int r = 0; r < rounds; ++r) {
    to_cp.push_back(entries[2].seconds[r] / entries[0].seconds[r]);
    to_limit.push_back(entries[2].seconds[r] / entries[1].seconds[r]);
    if (other != nullptr) {
      other_to_cp.push_back(entries[3].seconds[r] / entries[0].seconds[r]);
      other_to_limit.push_back(entries[3].seconds[r] / entries[1].seconds[r]);
      to_other.push_back(entries[2].seconds[r] / entries[3].seconds[r]);
    }
  }
  std::printf("%d rounds; medians (fastest):\n", rounds);
  for (const Entry& e : entries)
    std::printf("  %-10s %8.4f s  (%.4f s)   peak %5ld KiB\n", e.name.c_str(), median(e.seconds),
                *std::min_element(e.seconds.begin(), e.seconds.end()), e.peak_kib);
  // The spread of the rounds' own ratios: how far one round says anything.
  auto spread = [](const std::vector<double>& v) {
    std::printf("   (quartiles %.2f-%.2f, range %.2f-%.2f)\n", quantile(v, 0.25), quantile(v, 0.75),
                quantile(v, 0), quantile(v, 1));
  };
  std::printf("tqc / cp:     %5.2f   (goal: at most %.1f)", median(to_cp), TIME_GOAL);
  spread(to_cp);
  std::printf("tqc / limit:  %5.2f   (goal: at most %.1f)", median(to_limit), TIME_GOAL);
  spread(to_limit);
  std::printf("peak memory:  %ld KiB = %.2f MiB   (goal: at most %ld KiB)\n", entries[2].peak_kib,
              entries[2].peak_kib / 1024.0, MEMORY_GOAL_KIB);
  if (other != nullptr) {
    std::printf("other tqc / cp:    %5.2f", median(other_to_cp));
    spread(other_to_cp);
    std::printf("other tqc / limit: %5.2f", median(other_to_limit));
    spread(other_to_limit);
    std::printf("tqc is %.2f x as fast\n", median(other_to_cp) / median(to_cp));
    std::printf("tqc / other tqc by round: median %.3f, quartiles %.3f-%.3f, range %.3f-%.3f\n",
                median(to_other), quantile(to_other, 0.25), quantile(to_other, 0.75), quantile(to_other, 0),
                quantile(to_other, 1));
    bool same = same_file("bench.hlp", "other.hlp");
    std::printf("help files: %s\n", same ? "the same" : "DIFFERENT");
    if (!same) return 1;
  }
  std::string missed;
  if (median(to_cp) > TIME_GOAL) missed += " time against cp;";
  if (median(to_limit) > TIME_GOAL) missed += " time against the limit;";
  if (entries[2].peak_kib > MEMORY_GOAL_KIB) missed += " peak memory;";
  if (!missed.empty()) {
    std::printf("goals missed:%s\n", missed.c_str());
    return 1;
  }
  std::printf("goals met\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "generate") == 0)
    return generate(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (argc == 4 && std::strcmp(argv[1], "limit") == 0) return limit(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "measure") == 0) return measure(argv + 2);
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "compare") == 0)
    return compare(std::atoi(argv[2]), argv[3], argv[0], argv[4], argc == 6 ? argv[5] : nullptr);
  std::fprintf(stderr,
               "usage: bench_tool generate FILE PAGES TEXT_BYTES | limit SOURCE COPY | measure COMMAND...\n"
               "       | compare ROUNDS SOURCE TQC [OTHER_TQC]\n");
  return 2;
}
