// tqtool header: names that C and C++ accept for any title, and headers
// that the real compilers build without a warning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/support/shell_command.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/c_names.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

// Titles as the PC character set holds them.
const std::string E_ACUTE = "\x82";  // é
const std::string E_GRAVE = "\x8A";  // è
// One byte that becomes two letters in a name: "Stra" + SHARP_S + "e" is expected as STRASSE.
const std::string SHARP_S = "\xE1";  // ß
// It adds nothing to a name, so a title of two of these counts as empty and falls back to PAGE_
// and the page's number.
const std::string BOX = "\xC4";      // ─

// One call of page_macro_names: names[n] is the name expected for titles[n], so both lists have
// the same length and their order is that of the pages.
struct NamesCase {
  const char* what;
  std::vector<std::string> titles;
  std::string prefix;
  std::vector<std::string> names;
};

// Each row is compared with its exact names, and then the names that came back are tested for
// being identifiers and not reserved, so a wrong expectation in the table is caught as well. In
// the duplicates row "intro" takes HELP_INTRO_2, so "Intro 2" has to become HELP_INTRO_2_2, and
// the last "Intro" goes past _2 and _3 to HELP_INTRO_4.
TEST(HeaderNames, EveryTitleGivesAUsableUniqueName) {
  const std::string thirty_one(31, 'x');
  // With an empty prefix a name gets PAGE_ in front where it would start with a digit or is a
  // standard one. For "Int max" that is not enough, as the ending _MAX counts too, hence
  // PAGE_INT_MAX_PAGE. With HELP_ in front, NULL needs no more.
  const NamesCase cases[] = {
      {"plain words", {"Main Index", "what's new?"}, "HELP_", {"HELP_MAIN_INDEX", "HELP_WHAT_S_NEW"}},
      {"accents",
       {E_ACUTE + "tats du paquet", "Suivi de l'" + E_ACUTE + "tat", "Stra" + SHARP_S + "e"},
       "HELP_",
       {"HELP_ETATS_DU_PAQUET", "HELP_SUIVI_DE_L_ETAT", "HELP_STRASSE"}},
      {"leading digit without a prefix", {"3D view", "2"}, "", {"PAGE_3D_VIEW", "PAGE_2"}},
      {"standard names without a prefix",
       {"Null", "EOF", "Errors", "Signals", "Int max", "Buffer size max"},
       "",
       {"PAGE_NULL", "PAGE_EOF", "PAGE_ERRORS", "PAGE_SIGNALS", "PAGE_INT_MAX_PAGE",
        "PAGE_BUFFER_SIZE_MAX_PAGE"}},
      {"Null with the prefix", {"Null"}, "HELP_", {"HELP_NULL"}},
      {"no letters", {"", BOX + BOX, "?!"}, "HELP_", {"HELP_PAGE_0", "HELP_PAGE_1", "HELP_PAGE_2"}},
      {"duplicates",
       {"Intro", "intro", "INTRO!", "Intro 2", "Intro"},
       "HELP_",
       {"HELP_INTRO", "HELP_INTRO_2", "HELP_INTRO_3", "HELP_INTRO_2_2", "HELP_INTRO_4"}},
      {"the same after accents",
       {"Etat", E_ACUTE + "tat", E_GRAVE + "tat"},
       "X",
       {"XETAT", "XETAT_2", "XETAT_3"}},
      {"31 characters", {thirty_one}, "HELP_", {"HELP_" + std::string(31, 'X')}},
      {"a lower-case prefix", {"Files"}, "app_help_", {"app_help_FILES"}},
      {"blanks and punctuation at the ends", {"  (Saving)  "}, "HELP_", {"HELP_SAVING"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.what);
    tqtool::PageNames made = tqtool::page_macro_names(c.titles, c.prefix);
    EXPECT_EQ(made.names, c.names);
    for (const std::string& name : made.names) {
      EXPECT_TRUE(tqtool::is_identifier(name)) << name;
      EXPECT_FALSE(tqtool::is_reserved_name(name)) << name;
    }
  }
}

// The list holds page indexes in rising order. The first "A" and "B" keep their plain names, so
// pages 0 and 1 are absent, and the second repeat of "A", page 4, is listed like the first.
TEST(HeaderNames, DuplicatesAreListed) {
  tqtool::PageNames made = tqtool::page_macro_names({"A", "B", "a", "b", "A"}, "HELP_");
  EXPECT_EQ(made.renamed, (std::vector<std::size_t>{2, 3, 4}));
}

TEST(HeaderNames, PrefixesThatCannotStartANameAreRefused) {
  // Besides plain syntax errors, this holds prefixes that are identifiers but lead into names the
  // standards reserve: a leading underscore, a double one, and E, SIG and LC_, which followed by a
  // capital belong to <errno.h>, <signal.h> and <locale.h>.
  for (const char* bad : {"1HELP_", "HELP-", "_HELP_", "__", "E", "SIG", "LC_", "HELP__", "a b"})
    EXPECT_FALSE(tqtool::is_usable_prefix(bad)) << bad;
  // The empty prefix is accepted: names that need something in front then get PAGE_ one by one.
  for (const char* good : {"", "HELP_", "help_", "App", "MY2_"})
    EXPECT_TRUE(tqtool::is_usable_prefix(good)) << good;
}

// A help text whose titles are the hard cases, in UTF-8.
const char HARD_TEXT[] =
    "\\#États du paquet\nA\n\\page\n"
    "\\#Suivi de l'état\nB\n\\page\n"
    "\\#3 easy steps\nC\n\\page\n"
    "\\#Null\nD\n\\page\n"
    "\\#Intro\nE\n\\page\n"
    "\\#Intro\nF\n\\page\n"
    "\\#abcdefghijklmnopqrstuvwxyz01234\nG\n\\page\n"
    "\\#*/ comment /* end\nH\n\\page\n"
    "\\#\nI\n";
// Eight \page lines part HARD_TEXT into nine pages, numbered 0 to 8. A page added there needs a
// new count here and a new entry in both lists of names below.
constexpr int HARD_PAGES = 9;

// A program that includes the header and checks, for each page, that the
// macro named in `names` has the page's number as its value.
std::string checking_program(const std::string& header, const std::vector<std::string>& names) {
  // The header comes before <stdio.h>, so a macro that takes a name used in there would upset that
  // include and show up as a failed build.
  std::string program =
      "#include \"" + header + "\"\n#include <stdio.h>\nint main(void) {\n  int wrong = 0;\n";
  // For names[5] = HELP_INTRO_2 this writes a line that compares HELP_INTRO_2 with 5. The name
  // inside the printf string is not expanded, so a mismatch prints the macro's name and not its
  // value.
  for (std::size_t n = 0; n < names.size(); ++n)
    program += "  if (" + names[n] + " != " + std::to_string(n) + ") { printf(\"" + names[n] +
               "\\n\"); ++wrong; }\n";
  // The exit status is the number of wrong macros, so 0 means that all of them match.
  program += "  return wrong;\n}\n";
  return program;
}

// Builds the same program as C99 and as C++ and runs both. The files have relative names, so a
// ScratchDir must be alive in the caller. A failed ASSERT leaves this function only; the calling
// test goes on.
void expect_compiles_and_checks(const std::string& header, const std::vector<std::string>& names) {
  write_file_bytes("check.c", checking_program(header, names));
  write_file_bytes("check.cpp", checking_program(header, names));
  for (const char* compile : {"cc -std=c99 -Wall -Wextra -Werror -pedantic -o check_c check.c",
                              "c++ -Wall -Wextra -Werror -pedantic -o check_cpp check.cpp"}) {
    SCOPED_TRACE(compile);
    // The compiler's messages join the captured output, so that a failed build shows them next to
    // the header's text.
    CommandResult built = run_command(std::string(compile) + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.output << read_file_text(header);
    // The second letter tells the two commands apart: "cc" against "c++".
    CommandResult ran =
        run_command(std::string("./") + (compile[0] == 'c' && compile[1] == 'c' ? "check_c" : "check_cpp"));
    EXPECT_EQ(ran.status, 0) << "wrong values: " << ran.output;
  }
}

TEST(HeaderCommand, HardTitlesGiveAHeaderThatCAndCppAccept) {
  ScratchDir dir;
  write_file_bytes("hard.tqt", HARD_TEXT);
  tqtool_test::ToolRun made = run_tool({"header", "hard.tqt"});
  ASSERT_EQ(made.status, ExitStatus::success) << made.err;
  // Pages count from 0, so the second "Intro" is page 5; the message gives the name it got
  // instead.
  EXPECT_NE(made.err.find("page 5 \"Intro\" gives the name of an earlier page; it is HELP_INTRO_2"),
            std::string::npos)
      << made.err;
  std::string header = read_file_text("hard.h");
  EXPECT_EQ(header.find('\r'), std::string::npos);
  EXPECT_NE(header.find("#ifndef HARD_H\n#define HARD_H\n"), std::string::npos) << header;
  // The comment keeps the title in UTF-8 with its accents; just the macro's name is reduced to
  // plain letters.
  EXPECT_NE(header.find("/* États du paquet */"), std::string::npos) << header;
  EXPECT_NE(header.find("/* *\\/ comment /\\* end */"), std::string::npos) << header;
  std::vector<std::string> names = {"HELP_ETATS_DU_PAQUET",
                                    "HELP_SUIVI_DE_L_ETAT",
                                    "HELP_3_EASY_STEPS",
                                    "HELP_NULL",
                                    "HELP_INTRO",
                                    "HELP_INTRO_2",
                                    "HELP_ABCDEFGHIJKLMNOPQRSTUVWXYZ01234",
                                    "HELP_COMMENT_END",
                                    "HELP_PAGE_8"};
  ASSERT_EQ(names.size(), std::size_t{HARD_PAGES});
  expect_compiles_and_checks("hard.h", names);

  // Without a prefix, into a file of another name; "ETATS" is one of the
  // names that <errno.h> keeps.
  made = run_tool({"header", "hard.tqt", "--prefix", "", "-o", "3rd-party.h"});
  ASSERT_EQ(made.status, ExitStatus::success) << made.err;
  // The guard comes from the file's name, and 3RD_PARTY_H would start with a digit, so HEADER_
  // goes in front.
  EXPECT_NE(read_file_text("3rd-party.h").find("#ifndef HEADER_3RD_PARTY_H\n"), std::string::npos);
  expect_compiles_and_checks("3rd-party.h",
                             {"PAGE_ETATS_DU_PAQUET", "SUIVI_DE_L_ETAT", "PAGE_3_EASY_STEPS", "PAGE_NULL", "INTRO",
                              "INTRO_2", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "COMMENT_END", "PAGE_8"});
}

// Takes the same nine pages through the three kinds of input: the help text, the source made from
// it, and the help file compiled from that source.
TEST(HeaderCommand, HelpFileSourceAndTextGiveTheSameNames) {
  ScratchDir dir;
  write_file_bytes("hard.tqt", HARD_TEXT);
  ASSERT_EQ(run_tool({"src", "hard.tqt", "-o", "hard.src"}).status, ExitStatus::success);
  std::vector<std::uint8_t> help = compile_help_source(read_file_text("hard.src"));
  write_file_bytes("hard.hlp", std::string(help.begin(), help.end()));
  // Compares from the first HELP_ macro on and leaves out what stands before it. Should there be
  // no such line, find gives npos and substr throws, which fails the test.
  auto defines = [](const std::string& input) {
    tqtool_test::ToolRun run = run_tool({"header", input, "-o", "-"});
    EXPECT_EQ(run.status, ExitStatus::success) << input << ": " << run.err;
    return run.out.substr(run.out.find("#define HELP_"));
  };
  std::string from_text = defines("hard.tqt");
  EXPECT_EQ(defines("hard.src"), from_text);
  EXPECT_EQ(defines("hard.hlp"), from_text);
}

TEST(HeaderCommand, BadInputAndUsage) {
  ScratchDir dir;
  // The length is given because of the zero byte: without it the string would end after the "x".
  write_file_bytes("broken.src", std::string("\\#A\nx\0y\f", 8));
  write_file_bytes("wrong.hlp", "not a help file at all, long enough to hold a header of sixty-four bytes");
  write_file_bytes("bad.tqt", "\\#A\n[[open\n");
  write_file_bytes("ok.tqt", "\\#A\nx\n");
  // The message is looked for as a part of what goes to standard error, so a row can give just the
  // words that matter.
  struct Case {
    std::vector<std::string_view> args;
    ExitStatus status;
    const char* message;
  };
  // Two kinds of failure are kept apart: usage_error for a bad command line or a file that cannot
  // be read, found_errors for a file that was read but whose content is wrong.
  const Case cases[] = {
      {{"header"}, ExitStatus::usage_error, "header: "},
      {{"header", "missing.tqt"}, ExitStatus::usage_error, "cannot read missing.tqt"},
      {{"header", "ok.tqt", "--prefix"}, ExitStatus::usage_error, "--prefix needs"},
      {{"header", "ok.tqt", "--prefix", "9x"}, ExitStatus::usage_error, "the prefix '9x'"},
      {{"header", "ok.tqt", "--bogus"}, ExitStatus::usage_error, "unknown option '--bogus'"},
      {{"header", "broken.src"}, ExitStatus::found_errors, "broken.src: Problem: page 0"},
      {{"header", "wrong.hlp"}, ExitStatus::found_errors, "wrong.hlp is not a help file"},
      {{"header", "bad.tqt"}, ExitStatus::found_errors, "bad.tqt:2:"},
  };
  for (const Case& c : cases) {
    tqtool_test::ToolRun run = tqtool_test::run_tool_args(c.args);
    EXPECT_EQ(run.status, c.status) << c.message << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // These are the names the output would get by default from broken.src and bad.tqt; a refused
  // input must not leave a header behind.
  EXPECT_FALSE(file_is_there("broken.h"));
  EXPECT_FALSE(file_is_there("bad.h"));
}

}  // namespace
