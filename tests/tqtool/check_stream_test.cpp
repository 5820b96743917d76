// tqtool check of a source read a part at a time: the same diagnostics, at
// the same lines and columns, as of the source held whole, whatever stands
// across the ends of the parts; diagnostics held back while a later one
// may still have to come before them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/input_file.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/check.h"
#include "tqtool/tool_files.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

std::string diagnostics_text(const std::vector<tqtool::Diagnostic>& found) {
  std::string said;
  for (const auto& d : found)
    said += std::to_string(d.offset) + " " + std::to_string(d.position.line) + ":" +
            std::to_string(d.position.column) + " " + std::string(tqtool::kind_name(d.kind)) + " p" +
            std::to_string(d.page) + " " + d.text + "\n";
  return said;
}

// A page of `lines` lines of about 60 bytes: a tab near its start, a UTF-8
// character that moves along the lines, line ends that are CR LF on every
// third line, and a link to the title of the page after it.
std::string page(int n, int lines) {
  std::string p = "\\#Page " + std::to_string(n) + "\n\tsee \x92Page " + std::to_string(n + 1) + "\x93\n";
  for (int k = 0; k < lines; ++k) {
    std::string line(55 + k % 7, 'w');
    line.insert(static_cast<std::size_t>(k % 50), "\xE2\x82\xAC");  // a euro sign in UTF-8
    p += line + (k % 3 == 0 ? "\r\n" : "\n");
  }
  return p + "a\tb\x0c";
}

TEST(CheckStream, ASourceReadInPartsGivesWhatItGivesHeldWhole) {
  ScratchDir dir;
  std::string pages;
  for (int n = 0; n < 90; ++n) pages += page(n, 300);
  // A page whose reading stops far before its end, with UTF-8, a carriage
  // return and a zero byte in the part that is only looked through for
  // the form feed, then a page that links back to it.
  std::string far_page = "\\#Far\n" + std::string(700, 'y') + "\n";
  while (far_page.size() < 1'300'000) far_page += std::string(70, 'z') + "\xC3\xA9\r\n";
  far_page +=
      "\x0c\\#After\n\x92"
      "Far\x93 and \x92Nowhere\x93\t\x0c";
  // A CR LF, a UTF-8 character and a zero byte whose line goes on past a
  // form feed, at each of the offsets around the end of a part of 512 KiB.
  std::string cuts(600 * 1024, 'c');
  for (std::size_t k = 0; k < cuts.size(); k += 61) cuts[k] = '\n';
  for (std::size_t end : {std::size_t{64 * 1024}, std::size_t{512 * 1024}}) {
    cuts.replace(end - 1, 2, "\r\n");
    cuts.replace(end - 40, 3, "\xE2\x82\xAC");
    cuts.replace(end - 100, 5,
                 "a\0b\x0c"
                 "c",
                 5);
    cuts.replace(end + 3, 2, "\xC3\xA9");
  }
  const std::vector<std::pair<const char*, std::string>> sources = {
      {"many pages", pages},
      {"a page read in part", far_page + pages.substr(0, 200'000)},
      {"bytes at the ends of parts", "\\#Cuts\n" + cuts + "\x0c"},
  };
  for (bool header : {false, true}) {
    for (const auto& [name, source] : sources) {
      SCOPED_TRACE(std::string(name) + (header ? ", -h" : ""));
      tqtool::CheckOptions options;
      options.header_wanted = header;
      std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(source.data()),
                                          source.size());
      const std::string whole = diagnostics_text(tqtool::check_source(bytes, options));
      write_file_bytes("parts.src", source);
      tqsys::InputParts input;
      ASSERT_EQ(input.open("parts.src", source.size()), tqsys::InputResult::read);
      std::vector<tqtool::Diagnostic> found;
      std::string error;
      ASSERT_TRUE(tqtool::check_source_parts(
          input, options, [&](const tqtool::Diagnostic& d) { found.push_back(d); }, &error))
          << error;
      const std::string parts = diagnostics_text(found);
      std::size_t differ =
          std::mismatch(parts.begin(), parts.end(), whole.begin(), whole.end()).first - parts.begin();
      std::size_t line = whole.rfind('\n', differ) == std::string::npos ? 0 : whole.rfind('\n', differ) + 1;
      EXPECT_TRUE(parts == whole) << "read in parts: " << parts.substr(line, 300)
                                  << "\nheld whole: " << whole.substr(line, 300);
      EXPECT_NE(whole.find(" utf8 p-1 "), std::string::npos) << "a source with UTF-8 in it";
    }
  }
}

// A diagnostic far along a long line, past what one part of the source
// holds, is at its column.
TEST(CheckStream, AColumnFarAlongALongLine) {
  ScratchDir dir;
  write_file_bytes("long.src",
                   "\\#A\n" + std::string(700'000, 'x') + "\t" + std::string(1'500'000, 'x') + "\n\x0c");
  auto run = run_tool({"check", "long.src"});
  EXPECT_NE(run.err.find("long.src:2:60: warning: line is more than "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("long.src:2:700001: warning: tab: the compiler drops it"), std::string::npos)
      << run.err;
}

// What the whole source tells (here UTF-8 and a CR LF, found before the
// errors) comes in its place when the check reads to the end, and not at
// all when --max-errors stops it first.
TEST(CheckStream, WhatTheWholeSourceTellsIsHeldUntilTheCheckEnds) {
  ScratchDir dir;
  write_file_bytes("m.src",
                   "\\#A\nab\xC3\xA9\xC3\xA9\r\n\x94N\x95\n\x0c\\#B\n\x94N\x95\n\x0c\\#C\n\x94N\x95\n\x0c");
  const std::string utf8 =
      "m.src:2:3: warning: bytes C3h A9h C3h A9h look like UTF-8 for \"\xC3\xA9\xC3\xA9\"; a help source is "
      "in "
      "code page 437 [utf8]\n";
  const std::string crlf = "m.src:2:7: warning: CR LF line ends (1)";
  const std::string first_link = "m.src:3:1: error: link \"N\" leads to no page";
  auto all = run_tool({"check", "m.src"});
  EXPECT_EQ(all.status, ExitStatus::found_errors);
  ASSERT_NE(all.err.find(utf8), std::string::npos) << all.err;
  EXPECT_LT(all.err.find(utf8), all.err.find(crlf)) << all.err;
  EXPECT_LT(all.err.find(crlf), all.err.find(first_link)) << all.err;
  EXPECT_NE(all.err.find("m.src:7:1: error: link"), std::string::npos) << all.err;
  EXPECT_NE(all.err.find("\n3 errors, 2 warnings\n"), std::string::npos) << all.err;

  auto stopped = run_tool({"check", "--max-errors", "2", "m.src"});
  EXPECT_EQ(stopped.status, ExitStatus::found_errors);
  EXPECT_EQ(stopped.err.find("[utf8]"), std::string::npos) << stopped.err;
  EXPECT_EQ(stopped.err.find("[crlf]"), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find(first_link), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find("m.src:5:1: error: link \"N\" leads to no page"), std::string::npos)
      << stopped.err;
  EXPECT_EQ(stopped.err.find("m.src:7:1: error"), std::string::npos) << stopped.err;
  EXPECT_NE(stopped.err.find("m.src: stopped after 2 errors (--max-errors)\n2 errors, 0 warnings\n"),
            std::string::npos)
      << stopped.err;
}

}  // namespace
