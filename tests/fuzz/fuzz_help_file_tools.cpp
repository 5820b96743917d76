// tqtool's readers of help files on arbitrary bytes (the viewer's seeds):
// dump, dump --json, export --html, export --text and decompile.
//
// Whatever the bytes: each ends with status 0 or 1, never a usage error (the
// file is there to read); dump says 0 exactly when it finds no problem; the
// JSON is one well-formed JSON document; every anchor of the HTML leads to
// an element of the page; and a source that decompile writes is compiled by
// the real tqc to exactly the bytes given.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/tqc.h"
#include "format/help_file_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tqtool/tqtool.h"

namespace {

// What one call of the tool in this process left behind. Both streams are kept as strings, since
// the checks read `out` as a document and `err` for the reason of a refusal.
struct Run {
  tqtool::ExitStatus status;
  std::string out, err;
};

Run tool(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  tqtool::ExitStatus status = tqtool::run(args, {out, err});
  return {status, out.str(), err.str()};
}

// A validating reader of JSON, just enough to say whether a text is one
// well-formed document.
class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : s_(text) {}
  // Exactly one value may stand here, with blanks around it: for "{} {}" the value ends at 2, the
  // blank moves `at_` to 3, and 3 is not the size 5, so the text is refused.
  bool document() {
    bool ok = value();
    space();
    return ok && at_ == s_.size();
  }

 private:
  void space() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
      ++at_;
  }
  // Skips blanks first and uses up `c` only when it is there, so a caller can try one character
  // and, on false, go on to another form.
  bool take(char c) {
    space();
    if (at_ < s_.size() && s_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Does not look at what follows the word: in "truex" the x stays unread, and the caller refuses
  // it for want of a comma, a closing bracket or the end.
  bool word(std::string_view w) {
    if (s_.substr(at_, w.size()) != w) return false;
    at_ += w.size();
    return true;
  }
  bool string() {
    if (!take('"')) return false;
    while (at_ < s_.size()) {
      // Unsigned, because a byte from 80h up in a signed char would be negative and fail the
      // control character test below.
      auto c = static_cast<unsigned char>(s_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (at_ >= s_.size()) return false;
        char e = s_[at_++];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i)
            if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_++]))) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  // Whole numbers only: "12.5" stops after 12, and the point left over makes the caller fail.
  bool number() {
    std::size_t start = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    return at_ > start;
  }
  bool value() {
    // Bounds the recursion: 64 nested values pass and the 65th fails. This return leaves `depth_`
    // raised, which does no harm because a false goes up through all the callers and ends the
    // reading.
    if (++depth_ > 64) return false;
    space();
    bool ok;
    if (at_ >= s_.size()) {
      ok = false;
    } else if (s_[at_] == '{') {
      ++at_;
      ok = true;
      // The empty object is settled here, so the loop can demand a member each time round; that is
      // what refuses a comma just before the closing brace.
      if (!take('}')) {
        do ok = ok && string() && take(':') && value();
        while (ok && take(','));
        ok = ok && take('}');
      }
    } else if (s_[at_] == '[') {
      ++at_;
      ok = true;
      if (!take(']')) {
        do ok = ok && value();
        while (ok && take(','));
        ok = ok && take(']');
      }
    } else if (s_[at_] == '"') {
      ok = string();
    } else {
      ok = word("true") || word("false") || word("null") || number();
    }
    --depth_;
    return ok;
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// Every href="#x" of the page has an element with id="x".
void check_anchors(const std::string& html) {
  // All ids are gathered before any link is looked at, since a link may point to an element
  // further down.
  std::set<std::string> ids;
  for (std::size_t at = html.find(" id=\""); at != std::string::npos; at = html.find(" id=\"", at + 1)) {
    // The value starts 5 characters on, after the blank, id= and the quote.
    std::size_t end = html.find('"', at + 5);
    ids.insert(html.substr(at + 5, end - at - 5));
  }
  for (std::size_t at = html.find("href=\""); at != std::string::npos; at = html.find("href=\"", at + 1)) {
    std::size_t end = html.find('"', at + 6);
    std::string target = html.substr(at + 6, end - at - 6);
    // An empty target must not get past this line: `substr(1)` below throws on an empty string.
    if (target.empty() || target[0] != '#') finding("export --html: a link out of the page: " + target);
    if (!ids.count(target.substr(1))) finding("export --html: the anchor " + target + " leads nowhere");
  }
  if (html.find("<script") != std::string::npos) finding("export --html: a script");
}

void expect_status(const Run& run, const char* what) {
  if (run.status == tqtool::ExitStatus::usage_error)
    finding(std::string(what) + ": a usage error on a readable file: " + run.err);
}

}  // namespace

// libFuzzer calls this once before the first input, so the relative file names used below belong
// to the scratch directory.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enter_scratch_directory("help_file_tools");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  write_whole_file("in.hlp", data, size);
  bool problems = !find_help_file_problems(std::span(data, size)).empty();

  Run dump = tool({"dump", "in.hlp"});
  expect_status(dump, "dump");
  // Compared both ways: a problem that dump passes over is a finding, and so is an error status
  // for a file without one.
  if ((dump.status == tqtool::ExitStatus::found_errors) != problems)
    finding("dump: status " + std::to_string(static_cast<int>(dump.status)) + " for a file with" +
            (problems ? "" : "out") + " problems");

  Run json = tool({"dump", "--json", "in.hlp"});
  expect_status(json, "dump --json");
  if (!JsonCheck(json.out).document()) finding("dump --json: not one JSON document:\n" + json.out);

  Run html = tool({"export", "--html", "in.hlp"});
  expect_status(html, "export --html");
  if (html.status == tqtool::ExitStatus::success) check_anchors(html.out);
  expect_status(tool({"export", "--text", "in.hlp"}), "export --text");

  // Files left by an earlier input must go, or an old back.hlp could be compared when tqc writes
  // none.
  std::remove("back.src");
  std::remove("back.hlp");
  Run decompile = tool({"decompile", "-o", "back.src", "in.hlp"});
  expect_status(decompile, "decompile");
  if (decompile.status == tqtool::ExitStatus::success) {
    if (problems) finding("decompile: a source for a file with problems");
    std::vector<std::string> words = {"tqc", "back.src", "back.hlp"};
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must not change from here until tqc
    // returns. The null added after them is not counted in the 3 arguments passed.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int status = 0;
    std::string said =
        with_stdout_captured([&] { status = tqc::run(static_cast<int>(words.size()), argv.data()); });
    std::vector<std::uint8_t> back = read_whole_file("back.hlp");
    if (status != 0 || back != std::vector<std::uint8_t>(data, data + size))
      finding("decompile: tqc does not compile its source to the file (status " + std::to_string(status) +
              ")\n" + said);
  } else if (decompile.err.find("no source gives this file") == std::string::npos) {
    // Refusing is allowed, but only with that phrase in the error text; any other failure is
    // reported.
    finding("decompile: refused without saying where: " + decompile.err);
  }
  return 0;
}
