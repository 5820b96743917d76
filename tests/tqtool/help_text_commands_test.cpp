// tqtool src and tqtool text on files: where they write, what they refuse,
// and git's diff of a help source through tqtool text.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/compile_help_source.h"
#include "tests/tqtool/piece_recorder.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;
using namespace std::string_literals;

// The same help as HELP_SOURCE in its other form. The tests convert each into the other and
// compare bytes, so a change to one needs the matching change to the other.
const std::string HELP_TEXT =
    "\\$Demo\n"
    "\\#Contents\n"
    "**Caf\u00e9** \u2500\u2500 \u263a \u2665\n"
    "See [[Index]] or {{Index}}.\n"
    "\\page\n"
    "\\#Index\n"
    "The index.\n";

// A page ends with \f in place of its last line break, the last page too, though the text has no
// \page after it. Characters outside ASCII stand between two \xE1 bytes. The literal is split
// after \x9D because C, a and f are hex digits and would be read as part of the escape.
const std::string HELP_SOURCE =
    "\\$Demo\n\\#Contents\n\x9D"
    "Caf\xE1\x82\xE1\x9C \xE1\xC4\xE1\xE1\xC4\xE1 \xE1\x01\xE1 \xE1\x03\xE1\n"
    "See \x92Index\x93 or \x94Index\x95.\f"
    "\\#Index\nThe index.\f";

// Covers the three places for the output: beside the input with the ending changed, standard
// output for "-", and a named file, with -o also accepted ahead of the input.
TEST(HelpTextCommands, SrcWritesTheSourceBesideTheText) {
  ScratchDir dir;
  write_file_bytes("help.tqt", HELP_TEXT);
  auto run = run_tool({"src", "help.tqt"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file_text("help.src"), HELP_SOURCE);
  struct stat s;
  ASSERT_EQ(::stat("help.src", &s), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The output has the mode of any newly created file: with a mask of 022 that is 0644.
  EXPECT_EQ(s.st_mode & 0777, 0666 & ~mask);

  run = run_tool({"src", "help.tqt", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_EQ(run.out, HELP_SOURCE);
  run = run_tool({"src", "-o", "other.src", "help.tqt"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_EQ(read_file_text("other.src"), HELP_SOURCE);
}

TEST(HelpTextCommands, TextWritesTheTextBesideTheSource) {
  ScratchDir dir;
  write_file_bytes("help.src", HELP_SOURCE);
  auto run = run_tool({"text", "help.src"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  // Together with the test above this shows that the two forms turn into each other without loss,
  // byte for byte.
  EXPECT_EQ(read_file_text("help.tqt"), HELP_TEXT);
  run = run_tool({"text", "help.src", "-o", "-"});
  EXPECT_EQ(run.out, HELP_TEXT);
}

// A failed run must leave the disk as it was: an output from before keeps its content, and one
// that was not there does not appear.
TEST(HelpTextCommands, AnErrorWritesNothingAndAnOldOutputStays) {
  ScratchDir dir;
  write_file_bytes("help.tqt", "ok \u201cquoted\u201d\nGda\u0144sk [[open\n");
  write_file_bytes("help.src", "old");
  auto run = run_tool({"src", "help.tqt"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(run.err,
            "help.tqt:1:4: warning: '\u201c' (U+201C) is written as '\"' [typography]\n"
            "help.tqt:1:11: warning: '\u201d' (U+201D) is written as '\"' [typography]\n"
            "help.tqt:2:4: error: '\u0144' (U+0144) has no glyph in the PC character set [no-glyph]\n"
            "help.tqt:2:8: error: '[[' is not closed on its line [unclosed-mark]\n");
  EXPECT_EQ(read_file_text("help.src"), "old");

  // The length of 9 keeps the zero byte and what follows it in the string.
  write_file_bytes("broken.src", std::string("page\0one\f", 9));
  run = run_tool({"text", "broken.src"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(
      run.err,
      "broken.src: error: tqc does not compile this source: Problem: page 0   line 1 has unknown code.\n");
  EXPECT_FALSE(file_is_there("broken.tqt"));

  // For a diff the source is shown as it stands: its problem first, then
  // its bytes as the PC draws them, and the diff goes on.
  write_file_bytes("broken.src", std::string("Caf\x82\0\nnext\f", 11));
  // With --diff the problem goes to standard output as a first line, the status is success and
  // standard error stays empty.
  run = run_tool({"text", "--diff", "broken.src", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "(tqc does not compile this source: Problem: page 0   line 1 has unknown code.)\n"
            "Caf\u00e9 \nnext\u2640");
}

// An author's help text beside the source is replaced only when asked for.
TEST(HelpTextCommands, TextKeepsAnExistingHelpTextUnlessToldToReplaceIt) {
  ScratchDir dir;
  write_file_bytes("help.src", HELP_SOURCE);
  // This differs from what the source would give, so an overwrite would show in the comparison.
  const std::string mine = "\\#Contents\n\tmy \u201cown\u201d text\n";
  write_file_bytes("help.tqt", mine);
  auto run = run_tool({"text", "help.src"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_EQ(run.err, "tqtool: text: help.tqt is there already: -o help.tqt or --force replaces it\n");
  EXPECT_EQ(read_file_text("help.tqt"), mine);
  // Also a link there, even one that leads nowhere, is not written through.
  ::symlink("nowhere.tqt", "linked.tqt");
  // linked.tqt exists as a link while its target does not. A test that follows links would find no
  // file there, and the write would then create nowhere.tqt.
  write_file_bytes("linked.src", HELP_SOURCE);
  EXPECT_EQ(run_tool({"text", "linked.src"}).status, ExitStatus::usage_error);
  EXPECT_FALSE(file_is_there("nowhere.tqt"));

  for (std::initializer_list<std::string_view> args :
       {std::initializer_list<std::string_view>{"text", "help.src", "-o", "help.tqt"},
        std::initializer_list<std::string_view>{"text", "--force", "help.src"}}) {
    // Put back in each round: otherwise the second way would find the text that the first one
    // wrote and pass without replacing anything.
    write_file_bytes("help.tqt", mine);
    run = run_tool(args);
    EXPECT_EQ(run.status, ExitStatus::success) << run.err;
    EXPECT_EQ(read_file_text("help.tqt"), HELP_TEXT);
  }
  // help.tqt is still there, but output to "-" does not touch it, so no --force is needed.
  run = run_tool({"text", "help.src", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_EQ(run.out, HELP_TEXT);
}

// What tqc would refuse, src refuses too, and writes nothing.
TEST(HelpTextCommands, SrcRefusesATextWhoseSourceTqcWouldRefuse) {
  ScratchDir dir;
  // 400 lines of 59 bytes make about 23,600 bytes on a single page. The short page "First" goes in
  // front, so the message has to name page 1 and not page 0.
  std::string too_long = "\\#Long\n";
  for (int n = 0; n < 400; ++n) too_long += std::string(58, 'x') + "\n";
  // 1637 rounds give pages 0 to 1636, one more than the 1636 that are allowed; the message names
  // the last of them by its number.
  std::string too_many;
  for (int n = 0; n < 1637; ++n) too_many += "p\n\\page\n";
  const struct {
    std::string text;
    std::string err;
  } cases[] = {
      {"\\#First\nok\n\\page\n" + too_long,
       "help.tqt: error: tqc does not compile the source of this text: Problem: page 1 is too long.\n"},
      {too_many,
       "help.tqt: error: tqc does not compile the source of this text: Problem: page 1636 is one too many "
       "(1636 at most).\n"},
  };
  // Each text runs twice, since both outputs have to stay empty: nothing may reach standard output
  // before the refusal, and no help.src may be created.
  for (const auto& c : cases) {
    write_file_bytes("help.tqt", c.text);
    auto run = run_tool({"src", "help.tqt", "-o", "-"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    run = run_tool({"src", "help.tqt"});
    EXPECT_EQ(run.status, ExitStatus::found_errors);
    EXPECT_FALSE(file_is_there("help.src"));
  }
}

TEST(HelpTextCommands, RefusesWhatItCannotDo) {
  ScratchDir dir;
  write_file_bytes("help.tqt", "text\n");
  ::mkdir("folder.tqt", 0755);
  // args refers to an array that the braces below create and that lives as long as cases does. A
  // Case copied to somewhere that outlives cases would be left with a dangling list. In the rows,
  // mistakes in the command line end with the "Try" line, while files that cannot be read or
  // written do not.
  struct Case {
    std::initializer_list<std::string_view> args;
    ExitStatus status;
    std::string err;
  } cases[] = {
      {{"src"}, ExitStatus::usage_error, "tqtool: src: no input file\nTry 'tqtool --help'.\n"},
      {{"src", "a.tqt", "b.tqt"},
       ExitStatus::usage_error,
       "tqtool: src: one input file only\nTry 'tqtool --help'.\n"},
      {{"src", "help.tqt", "-o"},
       ExitStatus::usage_error,
       "tqtool: src: -o needs a file name (or - for standard output)\nTry 'tqtool --help'.\n"},
      {{"text", "-x", "help.src"},
       ExitStatus::usage_error,
       "tqtool: text: unknown option '-x'\nTry 'tqtool --help'.\n"},
      {{"src", "missing.tqt"},
       ExitStatus::usage_error,
       "tqtool: cannot read missing.tqt: No such file or directory\n"},
      {{"src", "folder.tqt"}, ExitStatus::usage_error, "tqtool: cannot read folder.tqt: Is a directory\n"},
      {{"src", "help.tqt", "-o", "help.tqt"},
       ExitStatus::usage_error,
       "tqtool: cannot write help.tqt: it is the input file\n"},
      {{"src", "help.tqt", "-o", "nowhere/help.src"},
       ExitStatus::usage_error,
       "tqtool: cannot write nowhere/help.src: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    auto run = run_tool(c.args);
    EXPECT_EQ(run.status, c.status) << *c.args.begin();
    EXPECT_EQ(run.err, c.err);
  }
  // One of the rows names help.tqt as its own output; this shows that the refusal came before
  // anything was written to it.
  EXPECT_EQ(read_file_text("help.tqt"), "text\n");
}

TEST(HelpTextCommands, DecompileWritesTheHelpTextOfAHelpFile) {
  ScratchDir dir;
  write_file_bytes("help.src", HELP_SOURCE);
  ASSERT_EQ(run_tqc({"help.src"}).status, 0);
  auto run = run_tool({"decompile", "--text", "help.hlp", "-o", "-"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  EXPECT_EQ(run.out, HELP_TEXT);

  // The example's help file gives back the example's text.
  write_file_bytes("tqview.src", read_file_text(TQ_EXAMPLES_DIR "/tqview.src"));
  // The example is copied into the scratch directory first, so that the compiled file lands there
  // and not among the examples.
  ASSERT_EQ(run_tqc({"tqview.src"}).status, 0);
  run = run_tool({"decompile", "--text", "tqview.hlp", "-o", "tqview.tqt"});
  EXPECT_EQ(run.status, ExitStatus::success) << run.err;
  // The result must equal the example's help text in each byte, so an edit to tqview.src has to go
  // into tqview.tqt too.
  EXPECT_EQ(read_file_text("tqview.tqt"), read_file_text(TQ_EXAMPLES_DIR "/tqview.tqt"));

  // A file that no source gives: nothing is written.
  std::string damaged = read_file_text("help.hlp");
  damaged[damaged.size() - 1] = 'x';  // the last page no longer ends with its page end
  write_file_bytes("damaged.hlp", damaged);
  run = run_tool({"decompile", "--text", "damaged.hlp", "-o", "damaged.tqt"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.err.find("no source gives this file"), std::string::npos) << run.err;
  EXPECT_FALSE(file_is_there("damaged.tqt"));
}

// tqtool text writes forms of its own for what only a source can hold; the
// help of src, which reads them back, names each one.
TEST(HelpTextCommands, TheHelpOfSrcNamesEveryFormThatTextWrites) {
  ScratchDir dir;
  // The s suffix keeps the zero byte, which would otherwise end the string. The literal is split
  // before "four" and "five" because their f would be read as part of the hex escape. The marks in
  // the last lines stand without a partner, which the text's usual pairs of signs cannot express.
  write_file_bytes("odd.src",
                   "\\#Odd\nFF: \xE1\xFF\xE1, zero: \xE1\x00\xE1, runs:   \t   x\n"
                   "\x92one\n\x93two\n\x94three\n\x95"
                   "four\n\x9D"
                   "five\n\x9Csix\n\f"s);
  auto run = run_tool({"text", "odd.src", "-o", "-"});
  ASSERT_EQ(run.status, ExitStatus::success) << run.err;
  std::string help = run_tool({"help", "src"}).out;
  std::vector<std::string> forms;
  // Goes from backslash to backslash and collects \& and whatever has the shape \(...), up to the
  // first closing bracket. Other uses, such as the \# of the title, are passed over.
  for (std::size_t at = run.out.find('\\'); at != std::string::npos; at = run.out.find('\\', at + 1)) {
    if (run.out.compare(at, 2, "\\&") == 0) forms.push_back("\\&");
    std::size_t close = run.out.find(')', at);
    if (run.out.compare(at, 2, "\\(") == 0 && close != std::string::npos)
      forms.push_back(run.out.substr(at, close + 1 - at));
  }
  // The loop below would pass on an empty list, so the count makes sure that the odd source did
  // bring out its forms.
  EXPECT_EQ(forms.size(), 9u) << run.out;
  for (const std::string& form : forms) {
    // Forms such as \(FFh), six characters with an h at index 4, stand for a byte by its number.
    // The help need not list each number: for these the two ends, \(00h) and \(FFh), are looked
    // for.
    bool number = form.size() == 6 && form[4] == 'h';
    for (const std::string& named :
         number ? std::vector<std::string>{"\\(00h)", "\\(FFh)"} : std::vector<std::string>{form})
      EXPECT_NE(help.find(named), std::string::npos) << named << " is not in:\n" << help;
  }
}

// Their messages go out as whole lines, as the check's do.
TEST(HelpTextCommands, EachWriteToStandardErrorIsWholeLines) {
  // The 2001 lines with an error each give 2001 messages, far more than one small write, with the
  // limit on errors turned off by --max-errors 0.
  ScratchDir dir;
  std::string quotes;
  for (int i = 0; i < 2000; ++i) quotes += "Gda\u0144sk\n";
  write_file_bytes("quotes.tqt", quotes + "Gda\u0144sk\n");
  write_file_bytes("fine.tqt", "fine\n");
  write_file_bytes("broken.src", "page\0one\f"s);
  // lines is the exact number of line ends expected on standard error. A row needs at least two
  // arguments, as args[1] names it when it fails.
  struct Case {
    std::vector<std::string_view> args;
    std::size_t lines;
  } cases[] = {
      {{"src", "--max-errors", "0", "quotes.tqt", "-o", "-"}, 2001},
      {{"src", "missing.tqt"}, 1},
      {{"src", "fine.tqt", "-o", "nowhere/fine.src"}, 1},
      {{"text", "broken.src", "-o", "-"}, 1},
      {{"text", "missing.src"}, 1},
  };
  for (const Case& c : cases) {
    // Stands behind the error stream and keeps the pieces as they arrive, so the test can see
    // where each write ended and not just the joined text. That is why tqtool::run is called here
    // directly with streams of the test's own.
    tqtool_test::PieceRecorder recorder;
    std::ostream err(&recorder);
    std::ostringstream out;
    tqtool::run(c.args, {out, err});
    std::string all = recorder.all();
    // Counts the pieces that are not made of whole lines; there must be none.
    EXPECT_EQ(recorder.parts_of_lines(), 0u) << c.args[1] << ": " << all;
    EXPECT_EQ(static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')), c.lines) << all;
  }
}

// What an author sets up once: git shows a change of a help source as a
// change of its text.
TEST(HelpTextCommands, GitDiffOfAHelpSourceShowsText) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no git";
  ScratchDir dir;
  std::string tool = TQTOOL_PROGRAM;
  // The repository gets its own name and address, since git refuses to commit without them. Git
  // adds a file name to the textconv command and reads the result from standard output, which is
  // what "-o -" is for; .gitattributes ties the driver to *.src.
  std::string setup =
      "git init -q . && git config user.email a@b && git config user.name a && "
      "git config diff.tqsrc.textconv '" +
      tool + " text -o -' && echo '*.src diff=tqsrc' > .gitattributes";
  ASSERT_EQ(std::system(setup.c_str()), 0);
  write_file_bytes("help.src", HELP_SOURCE);
  // The commit is the state that the diffs below compare the working file with.
  ASSERT_EQ(std::system("git add . && git commit -qm one"), 0);
  // A version that tqc cannot compile still diffs.
  write_file_bytes("help.src", HELP_SOURCE + "\xC3\xA9");
  EXPECT_EQ(std::system("git diff --no-color > /dev/null 2>&1"), 0);
  std::string changed = HELP_SOURCE;
  // Replaces the ten characters of "The index." The literal is split before "ber" because b and e
  // are hex digits and would be read into the escape.
  changed.replace(changed.find("The index."), 10,
                  "The \xE1\x81\xE1"
                  "ber index.");
  write_file_bytes("help.src", changed);
  ASSERT_EQ(std::system("git diff --no-color > diff.txt"), 0);
  std::string diff = read_file_text("diff.txt");
  EXPECT_NE(diff.find("-The index.\n+The \u00fcber index.\n"), std::string::npos) << diff;
}

}  // namespace
