// tqtool's inputs and outputs as files: what an output name stands for
// (a device, a FIFO, a link, a file and its permissions), inputs that are too
// large or that are pipes, running out of memory, and signals while the new
// file is written. Programs that could wait run as processes with a timeout.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/tool_files.h"

namespace {

using tqtool::ExitStatus;
using tqtool::InputKind;
using tqtool_test::run_tool;

const std::string TEXT = "\\#One\nHello\n";
const std::string SOURCE = "\\#One\nHello\f";

mode_t file_type(const std::string& name, bool follow) {
  struct stat s;
  if ((follow ? ::stat(name.c_str(), &s) : ::lstat(name.c_str(), &s)) != 0) return 0;
  return s.st_mode & S_IFMT;
}

mode_t permissions(const std::string& name) {
  struct stat s;
  return ::stat(name.c_str(), &s) == 0 ? s.st_mode & 07777 : 0;
}

// The hidden files that a write leaves in a folder, which should be none.
std::vector<std::string> hidden_files(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {"(cannot read " + dir + ")"};
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.' && name != "." && name != "..") found.push_back(name);
  }
  ::closedir(d);
  return found;
}

bool make_socket(const std::string& name) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, name.c_str(), sizeof address.sun_path - 1);
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

void make_sparse_file(const std::string& name, std::uint64_t size) {
  write_file_bytes(name, "");
  ASSERT_EQ(::truncate(name.c_str(), static_cast<off_t>(size)), 0) << name;
}

TEST(ToolFiles, OutputNamesThatAreNoRegularFileAreWrittenIntoOrRefused) {
  ScratchDir dir;
  write_file_bytes("a.tqt", TEXT);
  ASSERT_EQ(::symlink("/dev/null", "null"), 0);
  ASSERT_EQ(::symlink("/dev/full", "full"), 0);
  ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
  ASSERT_EQ(::mkdir("folder", 0755), 0);
  ASSERT_TRUE(make_socket("socket"));
  // Only root may make a device node, and not in every container.
  bool block = ::mknod("block", S_IFBLK | 0600, makedev(7, 0)) == 0;
  struct Case {
    const char* name;
    ExitStatus status;
    std::string err;
    mode_t entry;  // what stands under the name afterwards
    mode_t reached;
  } cases[] = {
      {"null", ExitStatus::success, "", S_IFLNK, S_IFCHR},
      {"full", ExitStatus::usage_error, "tqtool: cannot write full: No space left on device\n", S_IFLNK,
       S_IFCHR},
      {"dangling", ExitStatus::usage_error,
       "tqtool: cannot write dangling: it is a symbolic link to no file\n", S_IFLNK, 0},
      {"folder", ExitStatus::usage_error, "tqtool: cannot write folder: Is a directory\n", S_IFDIR, S_IFDIR},
      {"socket", ExitStatus::usage_error, "tqtool: cannot write socket: it is a socket\n", S_IFSOCK,
       S_IFSOCK},
      {"block", ExitStatus::usage_error, "tqtool: cannot write block: it is a block device\n", S_IFBLK,
       S_IFBLK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.entry == S_IFBLK && !block) continue;
    auto run = run_tool({"src", "a.tqt", "-o", c.name});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(file_type(c.name, false), c.entry);
    EXPECT_EQ(file_type(c.name, true), c.reached);
  }
  EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
}

// The test reads the FIFO, as a program at its other end would.
TEST(ToolFiles, AFifoOrStandardOutputByItsNameGetsTheBytes) {
  ScratchDir dir;
  write_file_bytes("a.tqt", TEXT);
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  // Opened without waiting: a reader is there before tqtool opens it.
  int reader = ::open("fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child tool({TQTOOL_PROGRAM, "src", "a.tqt", "-o", "fifo"});
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd p = {reader, POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count());
    if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
    char buffer[4096];
    ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n <= 0) break;  // the writer closed it
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reader);
  ASSERT_TRUE(tool.wait());
  EXPECT_EQ(tool.exit_status(), 0) << tool.err();
  EXPECT_EQ(got, SOURCE);
  EXPECT_EQ(file_type("fifo", false), S_IFIFO);

  // A link to standard output, which is a pipe here.
  ASSERT_EQ(::symlink("/proc/self/fd/1", "stdout"), 0);
  ChildSetup to_pipe;
  to_pipe.stdout_pipe = true;
  Child again({TQTOOL_PROGRAM, "src", "a.tqt", "-o", "stdout"}, to_pipe);
  ASSERT_TRUE(again.wait());
  EXPECT_EQ(again.exit_status(), 0) << again.err();
  EXPECT_EQ(again.pipe_bytes(), static_cast<int>(SOURCE.size()));
  EXPECT_EQ(file_type("stdout", false), S_IFLNK);

  // Standard output added to a file: the bytes come after what it held.
  write_file_bytes("log.txt", "before\n");
  Child appended(
      {"/bin/bash", "-c", std::string("exec ") + TQTOOL_PROGRAM + " src a.tqt -o stdout >> log.txt"});
  ASSERT_TRUE(appended.wait());
  EXPECT_EQ(appended.exit_status(), 0) << appended.err();
  EXPECT_EQ(read_file_text("log.txt"), "before\n" + SOURCE);
  EXPECT_EQ(file_type("stdout", false), S_IFLNK);
  EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
}

TEST(ToolFiles, AReplacedFileKeepsItsPermissionsAndALinkToItStays) {
  ScratchDir dir;
  write_file_bytes("a.tqt", TEXT);
  mode_t mask = ::umask(022);
  write_file_bytes("kept.src", "old");
  ASSERT_EQ(::chmod("kept.src", 0604), 0);
  ASSERT_EQ(::mkdir("real", 0755), 0);
  write_file_bytes("real/target.src", "old");
  ASSERT_EQ(::chmod("real/target.src", 0640), 0);
  ASSERT_EQ(::symlink("real/target.src", "link.src"), 0);
  ASSERT_EQ(::link("a.tqt", "hard.src"), 0);
  ASSERT_EQ(::symlink("a.tqt", "self.src"), 0);

  auto run = run_tool({"src", "a.tqt", "-o", "kept.src"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(read_file_text("kept.src"), SOURCE);
  EXPECT_EQ(permissions("kept.src"), 0604u);

  run = run_tool({"src", "a.tqt", "-o", "link.src"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(file_type("link.src", false), S_IFLNK);
  EXPECT_EQ(read_file_text("real/target.src"), SOURCE);
  EXPECT_EQ(permissions("real/target.src"), 0640u);
  EXPECT_EQ(hidden_files("real"), std::vector<std::string>{});

  for (const char* input_again : {"hard.src", "self.src"}) {
    run = run_tool({"src", "a.tqt", "-o", input_again});
    EXPECT_EQ(run.status, ExitStatus::usage_error);
    EXPECT_EQ(run.err, std::string("tqtool: cannot write ") + input_again + ": it is the input file\n");
  }
  EXPECT_EQ(read_file_text("a.tqt"), TEXT);
  EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
  ::umask(mask);
}

// In a sticky folder that everyone may write to, another user's link is not
// followed (whatever the kernel's protected_symlinks says): it could lead
// anywhere. One's own link there is.
TEST(ToolFiles, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  ScratchDir dir;
  write_file_bytes("a.tqt", TEXT);
  write_file_bytes("precious.txt", "precious");
  write_file_bytes("mine.txt", "mine");
  ASSERT_EQ(::mkdir("shared", 01777), 0);
  ASSERT_EQ(::chmod("shared", 01777), 0);  // past the umask
  std::string here = dir.path() + "/";
  ASSERT_EQ(::symlink((here + "precious.txt").c_str(), "shared/planted.src"), 0);
  if (::lchown("shared/planted.src", 65534, 65534) != 0) GTEST_SKIP() << "links cannot be given away here";
  ASSERT_EQ(::symlink((here + "mine.txt").c_str(), "shared/own.src"), 0);
  ASSERT_EQ(::symlink("shared/planted.src", "through.src"), 0);  // one's own link to the planted one
  struct Case {
    const char* name;
    ExitStatus status;
    std::string err;
  } cases[] = {
      {"shared/planted.src", ExitStatus::usage_error,
       "tqtool: cannot write shared/planted.src: it is a symbolic link that another user owns in a shared "
       "folder\n"},
      {"through.src", ExitStatus::usage_error,
       "tqtool: cannot write through.src: it is a symbolic link that another user owns in a shared folder\n"},
      {"shared/own.src", ExitStatus::success, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = run_tool({"src", "a.tqt", "-o", c.name});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(file_type(c.name, false), S_IFLNK);
  }
  EXPECT_EQ(read_file_text("precious.txt"), "precious");
  EXPECT_EQ(read_file_text("mine.txt"), SOURCE);
  EXPECT_EQ(hidden_files("shared"), std::vector<std::string>{});
}

// A name of 255 bytes, the most a folder entry holds.
TEST(ToolFiles, AnOutputNameOfTheLongestLengthIsWritten) {
  ScratchDir dir;
  write_file_bytes("a.tqt", TEXT);
  std::string longest(NAME_MAX - 4, 'n');
  longest += ".src";
  auto run = run_tool({"src", "a.tqt", "-o", longest});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(read_file_text(longest), SOURCE);
  EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
}

// Each in a process of its own with a limit on its memory: an input read
// whole would take gigabytes.
// An input read a part at a time gives every byte, in parts, to the end; one
// cut short after it was opened is an input that changed while it was read,
// never a shorter input.
TEST(ToolFiles, AnInputReadInPartsIsReadWholeOrSaidToHaveChanged) {
  ScratchDir dir;
  std::string bytes;
  for (int n = 0; n < 2500000; ++n) bytes += static_cast<char>('a' + n % 26);
  write_file_bytes("in", bytes);
  tqsys::InputParts input;
  ASSERT_EQ(input.open("in", bytes.size()), tqsys::InputResult::read);
  std::string got;
  std::size_t parts = 0;
  std::string error;
  ASSERT_TRUE(tqtool::read_input_by_parts(
      input,
      [&](std::string_view part) {
        got += part;
        ++parts;
        return true;
      },
      &error));
  EXPECT_EQ(got, bytes);
  EXPECT_GT(parts, 1u);
  std::string first(10, '?');
  ASSERT_TRUE(tqtool::read_input_exactly(input, 100, first.size(), first.data(), &error));
  EXPECT_EQ(first, bytes.substr(100, 10));

  ASSERT_EQ(::truncate("in", 1500000), 0);
  got.clear();
  EXPECT_FALSE(tqtool::read_input_by_parts(
      input,
      [&](std::string_view part) {
        got += part;
        return true;
      },
      &error));
  EXPECT_EQ(error, "it changed while it was read");
  EXPECT_LT(got.size(), 1500000u) << "a part cut short is not handed on";
  std::string tail(10, '?');
  error.clear();
  EXPECT_FALSE(tqtool::read_input_exactly(input, 1499995, tail.size(), tail.data(), &error));
  EXPECT_EQ(error, "it changed while it was read");
}

TEST(ToolFiles, AnInputLargerThanAnyOfItsKindIsRefusedUnread) {
  ScratchDir dir;
  ChildSetup limited;
#if !defined(__SANITIZE_ADDRESS__)  // which needs far more address space
  limited.address_space = rlim_t{1} << 30;
#endif
  struct Case {
    std::vector<std::string> args;
    InputKind kind;
    std::string said;
  } cases[] = {
      {{"check", "big.src"}, InputKind::help_source, "larger than any help source that tqc compiles"},
      {{"text", "big.src"}, InputKind::help_source, "larger than any help source that tqc compiles"},
      {{"check", "big.tqt"}, InputKind::help_text, "larger than any help text of a source that tqc compiles"},
      {{"src", "big.tqt"}, InputKind::help_text, "larger than any help text of a source that tqc compiles"},
      {{"dump", "big.hlp"}, InputKind::help_file, "larger than any help file"},
      {{"export", "--text", "big.hlp"}, InputKind::help_file, "larger than any help file"},
      {{"decompile", "big.hlp"}, InputKind::help_file, "larger than any help file"},
  };
  for (const Case& c : cases) {
    std::string name = c.args.back();
    SCOPED_TRACE(name + " for " + c.args.front());
    make_sparse_file(name, tqtool::largest_input(c.kind) + 1);
    std::vector<std::string> argv = {TQTOOL_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Child tool(argv, limited);
    ASSERT_TRUE(tool.wait());
    EXPECT_EQ(tool.exit_status(), 2) << "signal " << tool.term_signal();
    EXPECT_EQ(tool.err(), "tqtool: cannot read " + name + ": " + c.said + " (" +
                              std::to_string(tqtool::largest_input(c.kind)) + " bytes)\n");
  }
  // No help file is larger than a header and 1636 records and page texts of
  // the longest; one of that size is read.
  EXPECT_EQ(tqtool::largest_input(InputKind::help_file), 64u + 1636u * (40u + 20000u));
  make_sparse_file("big.hlp", tqtool::largest_input(InputKind::help_file));
  EXPECT_EQ(run_tool({"dump", "big.hlp"}).status, ExitStatus::found_errors);
}

// 1636 pages of 65100 bytes, each the longest that tqc reads in one load,
// and the four bytes after the last page that it drops.
TEST(ToolFiles, TheLargestHelpSourceIsCompiled) {
  ScratchDir dir;
  std::string page(65099, ' ');
  page += '\f';
  std::string source;
  source.reserve(tqtool::largest_input(InputKind::help_source));
  for (int n = 0; n < 1636; ++n) source += page;
  source += "    ";
  ASSERT_EQ(source.size(), tqtool::largest_input(InputKind::help_source));
  write_file_bytes("max.src", source);
  auto run = run_tool({"text", "max.src"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
}

TEST(ToolFiles, APipeIsReadAndAFifoWaitsForItsWriter) {
  ScratchDir dir;
  std::string tool = TQTOOL_PROGRAM;
  Child piped({"/bin/bash", "-c", "exec " + tool + " check <(printf '\\\\#One\\nsee \\x92Two\\x93\\f')"});
  ASSERT_TRUE(piped.wait());
  EXPECT_EQ(piped.exit_status(), 1);
  EXPECT_NE(piped.err().find(":2:5: error: link \"Two\" leads to no page [link-no-page]\n"),
            std::string::npos)
      << piped.err();

  // The writer comes before the reader opens, or well after it.
  for (const char* late : {"0", "0.2"}) {
    SCOPED_TRACE(std::string("writer ") + late + " s late");
    ::unlink("p.src");
    ::unlink("p.tqt");
    ASSERT_EQ(::mkfifo("p.src", 0600), 0);
    ASSERT_EQ(::mkfifo("p.tqt", 0600), 0);
    Child writer({"/bin/bash", "-c",
                  std::string("sleep ") + late + "; printf 'a\\0b\\f' > p.src; printf 'x\\n' > p.tqt"});
    Child check({tool, "check", "p.src"});
    ASSERT_TRUE(check.wait()) << "no end";
    EXPECT_EQ(check.exit_status(), 1) << check.err();
    EXPECT_NE(check.err().find("p.src:1:2: error: zero byte"), std::string::npos) << check.err();
    Child src({tool, "src", "p.tqt", "-o", "x.src"});
    ASSERT_TRUE(src.wait()) << "no end";
    EXPECT_EQ(src.exit_status(), 0) << src.err();
    EXPECT_EQ(read_file_text("x.src"), "x\x0c");
    ASSERT_TRUE(writer.wait(5000)) << "the writer waits for a reader for good";
    EXPECT_EQ(writer.exit_status(), 0);
  }

  // A character device is read too; a directory is refused as before.
  auto run = run_tool({"check", "/dev/null"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(::mkdir("folder.src", 0700), 0);
  run = run_tool({"check", "folder.src"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_EQ(run.err, "tqtool: cannot read folder.src: Is a directory\n");
}

// A help text of `pages` pages of 300 lines each.
std::string long_help_text(int pages) {
  const std::string line = "A line of plain text that goes on for a while, with words.\n";
  std::string text;
  for (int p = 0; p < pages; ++p) {
    text += "\\#Page " + std::to_string(p) + "\n";
    for (int n = 0; n < 300; ++n) text += line;
    text += "\\page\n";
  }
  return text;
}

// Every address space limit from where tqtool starts to where the
// conversion succeeds either converts or gives the report and status 2.
TEST(ToolFiles, RunningOutOfMemoryIsAReportAndStatus2) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#endif
  ScratchDir dir;
  write_file_bytes("big.tqt", long_help_text(200));  // 3.6 MB
  ASSERT_EQ(run_tool({"src", "big.tqt", "-o", "whole.src"}).status, ExitStatus::success);
  const std::string whole = read_file_text("whole.src");
  auto run_at = [](rlim_t mib) {
    ChildSetup setup;
    setup.address_space = mib << 20;
    auto child = std::make_unique<Child>(
        std::vector<std::string>{TQTOOL_PROGRAM, "src", "big.tqt", "-o", "big.src"}, setup);
    EXPECT_TRUE(child->wait());
    return child;
  };
  // Below some limit the program cannot even be loaded.
  rlim_t start = 1;
  while (start < 128 && run_at(start)->exit_status() != 2) ++start;
  ASSERT_LT(start, 128u) << "no limit gave the report";
  int reports = 0, converted = 0;
  for (rlim_t mib = start; mib < start + 24; ++mib) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    ::unlink("big.src");
    auto child = run_at(mib);
    if (child->exit_status() == 0) {
      ++converted;
      EXPECT_EQ(read_file_text("big.src"), whole);
    } else {
      ++reports;
      EXPECT_EQ(child->exit_status(), 2) << "signal " << child->term_signal();
      EXPECT_EQ(child->err(), std::string("tqtool: ") + std::strerror(ENOMEM) + "\n");
      EXPECT_FALSE(file_is_there("big.src"));
    }
    EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
  }
  EXPECT_GT(reports, 0);
  EXPECT_GT(converted, 0) << "no limit up to " << start + 24 << " MiB was enough";
}

// Whether the child holds a file open that has no name yet (O_TMPFILE): its
// descriptor's link reads "/folder/#123 (deleted)".
bool holds_unnamed_file(pid_t pid) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(fds.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target - 1);
    if (n <= 0) continue;
    std::string link(target, static_cast<std::size_t>(n));
    if (link.find("/#") != std::string::npos && link.ends_with(" (deleted)")) found = true;
  }
  ::closedir(d);
  return found;
}

// Whether the new file is being written: a hidden file has appeared in the
// folder, or the child holds an unnamed one; looked for until the child
// ends or the time is up.
bool new_file_appears(const std::string& dir, Child& child) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!hidden_files(dir).empty() || holds_unnamed_file(child.pid())) return true;
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(child.pid()), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0)
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

TEST(ToolFiles, ASignalDuringTheWriteDeletesTheNewFileAndEndsTheProgram) {
  ScratchDir dir;
  write_file_bytes("big.tqt", long_help_text(1500));  // 26 MB
  // SIGKILL cannot be caught: the new file has no name to leave behind.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    // Caught in the write at one try of a few at least; the end is checked
    // at each.
    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
      write_file_bytes("out.src", "old");
      Child tool({TQTOOL_PROGRAM, "src", "big.tqt", "-o", "out.src"});
      bool writing = new_file_appears(".", tool);
      if (writing) ::kill(tool.pid(), sig);
      ASSERT_TRUE(tool.wait());
      if (tool.term_signal() == sig) {
        caught = true;
        EXPECT_EQ(read_file_text("out.src"), "old");
      } else {
        EXPECT_EQ(tool.exit_status(), 0) << tool.err();
      }
      EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
    }
    EXPECT_TRUE(caught);
  }
}

TEST(ToolFiles, AWritePastTheFileSizeLimitFailsAndLeavesNothing) {
  ScratchDir dir;
  write_file_bytes("big.tqt", long_help_text(100));
  ASSERT_EQ(run_tool({"src", "big.tqt"}).status, ExitStatus::success);
  ASSERT_EQ(run_tqc({"big.src", "big.hlp"}).status, 0);
  // src writes its output at once; the others as they make it, in pieces.
  const std::vector<std::vector<std::string>> commands = {{"src", "big.tqt", "-o", "out"},
                                                          {"text", "big.src", "-o", "out"},
                                                          {"decompile", "--text", "big.hlp", "-o", "out"},
                                                          {"decompile", "big.hlp", "-o", "out"},
                                                          {"export", "--html", "big.hlp", "-o", "out"}};
  for (std::vector<std::string> command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1]);
    write_file_bytes("out", "old");
    ChildSetup limited;
    limited.file_size = 1 << 20;
    command.insert(command.begin(), TQTOOL_PROGRAM);
    Child tool(command, limited);
    ASSERT_TRUE(tool.wait());
    EXPECT_EQ(tool.exit_status(), 2) << "signal " << tool.term_signal();
    EXPECT_EQ(tool.err(), std::string("tqtool: cannot write out: ") + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(read_file_text("out"), "old");
    EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// A file the user may not write is kept, as cp and the shell's > keep it,
// unless --force; the new file then keeps its mode. Root may write any
// file, as for cp.
TEST(ToolFiles, AFileTheUserMayNotWriteIsKeptUnlessForced) {
  ScratchDir dir;
  write_file_bytes("a.tqt", "text\n");
  write_file_bytes("a.src", "\\#A\nx\n\x0c");
  struct Case {
    std::vector<std::string_view> args;
    const char* output;
  } cases[] = {
      {{"src", "a.tqt", "-o", "ro.out"}, "ro.out"},
      {{"text", "a.src", "-o", "ro.out"}, "ro.out"},
      {{"src", "a.tqt"}, "a.src"},
  };
  bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args[0]) + " " + c.output);
    write_file_bytes("keep.src", "\\#A\nx\n\x0c");
    ::unlink(c.output);
    write_file_bytes(c.output, "old");
    ASSERT_EQ(::chmod(c.output, 0444), 0);
    auto run = tqtool_test::run_tool_args(c.args);
    if (root) {
      EXPECT_EQ(run.status, ExitStatus::success) << run.err;
    } else {
      EXPECT_EQ(run.status, ExitStatus::usage_error);
      EXPECT_EQ(run.err, std::string("tqtool: cannot write ") + c.output +
                             ": Permission denied (--force replaces it)\n");
      EXPECT_EQ(read_file_text(c.output), "old");
    }
    std::vector<std::string_view> forced = c.args;
    forced.push_back("--force");
    run = tqtool_test::run_tool_args(forced);
    EXPECT_EQ(run.status, ExitStatus::success) << run.err;
    EXPECT_NE(read_file_text(c.output), "old");
    struct stat st;
    ASSERT_EQ(::stat(c.output, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(hidden_files("."), std::vector<std::string>{});
    ::chmod(c.output, 0644);
  }
}

}  // namespace

namespace {

// Standard output that cannot be written fails the run, and the reason is
// that of the first write that failed.
TEST(ToolFiles, StandardOutputThatCannotBeWrittenSaysWhy) {
  ScratchDir dir;
  write_file_bytes("a.tqt", long_help_text(20));
  ChildSetup full, closed;
  full.stdout_file = "/dev/full";
  closed.close_stdout = true;
  struct Case {
    const char* what;
    ChildSetup setup;
    int error;
  } cases[] = {{"full", full, ENOSPC}, {"closed", closed, EBADF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Child tool({TQTOOL_PROGRAM, "src", "a.tqt", "-o", "-"}, c.setup);
    ASSERT_TRUE(tool.wait());
    EXPECT_EQ(tool.exit_status(), 2);
    EXPECT_EQ(tool.err(), std::string("tqtool: cannot write the output: ") + std::strerror(c.error) + "\n");
  }
}

}  // namespace
