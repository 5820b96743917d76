// tqtool dump and export: what a help file holds, its codes and its
// problems, as text and JSON; the file as HTML and as plain text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/export_html.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;
using File = std::vector<std::uint8_t>;

std::string as_string(const File& f) { return std::string(f.begin(), f.end()); }

// Three pages; the second holds a run, a glyph, emphasis, a link that leads
// to page 0 and one that leads nowhere, and a brace.
const char SAMPLE[] =
    "\\$Sample\n\\#One\nfirst {x}\f\\#Two\nsee    \x92One\x93 and \x94Nope\x95\n\xE1\x01\xE1 x\x9D"
    "bold\x9C\f\\#Three\nlast page\f";

class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = compile_help_source(SAMPLE);
    ASSERT_FALSE(file_.empty());
  }
  void write(const File& f) { write_file_bytes("help.hlp", as_string(f)); }
  ScratchDir dir_;
  File file_;
};

TEST_F(DumpTest, ShowsTheHeaderTheIndexAndEachPageWithItsCodes) {
  write(file_);
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_TRUE(run.err.empty());
  EXPECT_EQ(run.out,
            "help.hlp: 238 bytes\n"
            "\n"
            "Header\n"
            "  file title    \"Sample\"\n"
            "  ctrl-z        1Ah\n"
            "  magic         \"TidalQuill Help\"\n"
            "  version       \"V1.0.0\"\n"
            "  page count    3\n"
            "  largest page  34\n"
            "  data offset   184\n"
            "\n"
            "Index\n"
            "  page  length  lines   offset  title\n"
            "     0      10      1      184  \"One\"\n"
            "     1      34      2      194  \"Two\"\n"
            "     2      10      1      228  \"Three\"\n"
            "\n"
            "Page 0 \"One\"\n"
            "    0  first {{x}}\n"
            "\n"
            "Page 1 \"Two\"\n"
            "    0  see{run 4}{link1 to page 0 \"One\"}One{/link1} and {link2 to no page}Nope{/link2}\n"
            "    1  {glyph 01h \xE2\x98\xBA} x{emphasis}bold{/emphasis}\n"
            "\n"
            "Page 2 \"Three\"\n"
            "    0  last page\n"
            "\n"
            "Problems\n"
            "  none: the file is as tqc writes it\n");
}

TEST_F(DumpTest, NamesEveryProblemWithItsPageAndOffset) {
  File f = file_;
  f[64 + 40 + 34] = 7;     // page 1's lines
  f[194 + 3] = 0x01;       // page 1's run becomes a code and a count
  f.resize(f.size() - 4);  // page 2 cut short
  write(f);
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  for (const char* line : {
           "  unwritten-code (page 1, offset 197): the code 01h at byte 3 is never written\n",
           "  unwritten-code (page 1, offset 198): the code 04h at byte 4 is never written\n",
           "  lines (page 1, offset 138): lines is 7 for 1 line ends\n",
           "  text-outside-file (page 2, offset 180): the text at 228 of 10 bytes reaches past the end of "
           "the file "
           "at 234\n",
           "  file-size (offset 234): the file holds 234 bytes, data_offset + the lengths make 238\n",
           "    0  see{code 01h}{code 04h}{link1 to page 0 \"One\"}",
           "  (the file holds 6 of its 10 bytes)\n",
       })
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

TEST_F(DumpTest, AnyBytesAreDumpedAndAnEmptyFileHasItsProblems) {
  write({});
  auto run = run_tool({"dump", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.out.find("short-header (offset 0)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("magic (offset 26)"), std::string::npos) << run.out;
  // More pages than records: only the records the file holds are listed.
  File f = file_;
  f[52] = 0xFF;
  f[53] = 0xFF;
  write(f);
  run = run_tool({"dump", "--json", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.out.find("\"page_count\": 65535"), std::string::npos);
  run = run_tool({"dump", "help.hlp"});
  EXPECT_NE(run.out.find("Index (the file holds 5 of its 65535 records)"), std::string::npos) << run.out;
}

// A regular file is read a part at a time, a pipe whole: the dump is the
// same but for the name, for a whole file and for damaged ones.
TEST_F(DumpTest, AFileReadInPartsDumpsAsOneReadWhole) {
  File cut_in_text(file_.begin(), file_.end() - 12);  // the last page cut short
  File cut_in_index(file_.begin(), file_.begin() + 64 + 40 + 20);
  File far_page = file_;
  far_page[64 + 40 + 39] = 0x7F;  // the second page's offset past the end
  const std::string tool = TQTOOL_PROGRAM;
  for (const File& f : {file_, cut_in_text, cut_in_index, far_page}) {
    write(f);
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::to_string(f.size()) + (json ? " bytes, json" : " bytes"));
      auto in_parts = json ? run_tool({"dump", "--json", "help.hlp"}) : run_tool({"dump", "help.hlp"});
      Child piped(
          {"/bin/bash", "-c", "exec " + tool + (json ? " dump --json" : " dump") + " <(cat help.hlp)"});
      ASSERT_TRUE(piped.wait());
      EXPECT_EQ(piped.exit_status(), static_cast<int>(in_parts.status)) << piped.err();
      // What follows the name.
      std::string_view after = json ? "\"size\"" : ": ";
      std::string whole = piped.out();
      ASSERT_NE(in_parts.out.find(after), std::string::npos) << in_parts.out;
      ASSERT_NE(whole.find(after), std::string::npos) << whole;
      EXPECT_EQ(in_parts.out.substr(in_parts.out.find(after)), whole.substr(whole.find(after)));
    }
  }
}

TEST_F(DumpTest, ExportAsTextHasEachPageUnderItsTitle) {
  write(file_);
  auto run = run_tool({"export", "--text", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_EQ(run.out,
            "Page 0: One\nfirst {x}\n\f\n"
            "Page 1: Two\nsee    One and Nope\n\xE2\x98\xBA xbold\n\f\n"
            "Page 2: Three\nlast page\n");
}

TEST_F(DumpTest, ExportAsHtmlDrawsRowsAsTheHelpWindowDoes) {
  // A line of 60 characters goes on in the next row; one of exactly 59 is
  // followed by an empty row; a space run that passes the row's end too.
  File f = compile_help_source("\\#Wide\n" + std::string(60, 'a') + "\n" + std::string(59, 'b') + "\nc\n" +
                               std::string(57, 'd') + "     e\f");
  ASSERT_FALSE(f.empty());
  write(f);
  auto run = run_tool({"export", "--html", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  std::string want = "<pre class=\"page\">" + std::string(59, 'a') + "\na\n" + std::string(59, 'b') +
                     "\n\nc\n" + std::string(57, 'd') + "  \n   e</pre>";
  EXPECT_NE(run.out.find(want), std::string::npos) << run.out;
  // The sample's links: one anchor to its page, one marked as leading nowhere.
  write(file_);
  run = run_tool({"export", "--html", "help.hlp"});
  EXPECT_NE(run.out.find("<span class=\"link1\"><a href=\"#one\">One</a></span>"), std::string::npos);
  EXPECT_NE(run.out.find(
                "<span class=\"link2\"><span class=\"dead\" title=\"leads to no page\">Nope</span></span>"),
            std::string::npos);
  EXPECT_NE(run.out.find("<span class=\"emphasis\">bold</span>"), std::string::npos);
  EXPECT_NE(run.out.find("<li><a href=\"#three\">Three</a></li>"), std::string::npos);
}

// The page for readers: a language, the words of its headings, links from
// each page to the list and its neighbours, and anchors of the titles that
// keep the old page numbers as second names.
TEST_F(DumpTest, ExportAsHtmlForReaders) {
  write(file_);
  std::string html = run_tool({"export", "--html", "help.hlp"}).out;
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html>\n")) << "no language unless one is named";
  EXPECT_NE(html.find("line-height: 1;"), std::string::npos);
  EXPECT_NE(html.find("<section id=\"two\">\n<a id=\"page-1\"></a>\n<h2 class=\"page-title\">Two</h2>\n"
                      "<p class=\"page-nav\"><a href=\"#top\">Contents</a> <a href=\"#one\" rel=\"prev\">"
                      "Previous</a> <a href=\"#three\" rel=\"next\">Next</a></p>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<p class=\"page-nav\"><a href=\"#top\">Contents</a> <a href=\"#two\" rel=\"prev\">"
                      "Previous</a></p>"),
            std::string::npos);
  EXPECT_NE(html.find("<nav id=\"top\">\n<h2>Contents</h2>"), std::string::npos);

  html = run_tool({"export", "--html", "--lang", "fr", "--contents-word", "Sommaire", "--previous-word",
                   "Pr\u00e9c\u00e9dente", "--next-word", "Suivante & <fin>", "help.hlp"})
             .out;
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"fr\">\n"));
  EXPECT_NE(html.find("<h2>Sommaire</h2>"), std::string::npos);
  EXPECT_NE(html.find(">Pr\u00e9c\u00e9dente</a>"), std::string::npos);
  EXPECT_NE(html.find(">Suivante &amp; &lt;fin&gt;</a>"), std::string::npos);
  EXPECT_EQ(html.find("Contents"), std::string::npos);

  // Help text is compiled first, and its \lang line names the language.
  write_file_bytes("help.tqt", "\\lang de\n\\#Eins\n[[Zwei]]\n\\page\n\\#Zwei\nx\n");
  html = run_tool({"export", "--html", "help.tqt"}).out;
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"de\">\n")) << html;
  EXPECT_NE(html.find("<a href=\"#zwei\">Zwei</a>"), std::string::npos);
  EXPECT_TRUE(run_tool({"export", "--html", "--lang", "en", "help.tqt"})
                  .out.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n"));
  write_file_bytes("broken.tqt", "[[open\n");
  auto run = run_tool({"export", "--html", "broken.tqt"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(run.err, "broken.tqt:1:1: error: '[[' is not closed on its line [unclosed-mark]\n");
  EXPECT_EQ(run.out, "");

  run = run_tool({"export", "--html", "--theme", "dark", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_EQ(run.err, "tqtool: export: no theme 'dark' (readable or pc)\nTry 'tqtool --help'.\n");
  run = run_tool({"export", "--html", "help.hlp", "--lang"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_EQ(run.err, "tqtool: export: --lang needs a value\nTry 'tqtool --help'.\n");
  EXPECT_NE(run_tool({"export", "--html", "--theme", "pc", "help.hlp"}).out.find("background: #00aaaa;"),
            std::string::npos);
}

TEST(HtmlAnchors, AreMadeFromTitlesAndStayWhenPagesAreAdded) {
  auto anchors = [](std::vector<std::string> titles) {
    std::vector<PageEntry> index(titles.size());
    for (std::size_t n = 0; n < titles.size(); ++n) titles[n].copy(index[n].title, 31);
    return tqtool::page_anchors(index);
  };
  using Anchors = std::vector<std::string>;
  EXPECT_EQ(anchors({"Index", "Using the Mouse", "  F1 -- Help!  ", "Caf\x82 cr\x8Ame", "", "Index", "Top",
                     "Page 1", "+++",
                     "\x90T\x8E \x9C"
                     "5"}),
            (Anchors{"index", "using-the-mouse", "f1-help", "caf\u00e9-cr\u00e8me", "page-4", "index-2",
                     "top-2", "page-1-2", "page-8", "\u00e9t\u00e4-5"}));
  // A page put in before them changes no title's anchor.
  EXPECT_EQ(anchors({"New", "Index", "Using the Mouse"}), (Anchors{"new", "index", "using-the-mouse"}));
}

// Every text colour of the readable theme stands out from the colour behind
// it by the contrast that WCAG's level AA asks of text, 4.5 to 1.
TEST(HtmlTheme, ReadableColoursMeetTheContrastOfLevelAA) {
  auto luminance = [](std::string_view hex) {
    EXPECT_EQ(hex.size(), 7u);
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
      double c = std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0;
      rgb[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  };
  auto contrast = [&](std::string_view a, std::string_view b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  // The formula itself: black on white is 21, a colour on itself 1.
  EXPECT_NEAR(contrast("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_NEAR(contrast("#777777", "#777777"), 1.0, 1e-9);
  EXPECT_NEAR(contrast("#767676", "#ffffff"), 4.54, 0.01);
  std::vector<tqtool::TextColours> colours = tqtool::text_colours(tqtool::readable_theme());
  EXPECT_EQ(colours.size(), 8u);
  for (const auto& c : colours)
    EXPECT_GE(contrast(c.text, c.background), 4.5) << c.what << ": " << c.text << " on " << c.background;
  // The help window's own colours do not all meet it, which is why they are
  // not the default.
  bool all = true;
  for (const auto& c : tqtool::text_colours(tqtool::pc_theme()))
    all = all && contrast(c.text, c.background) >= 4.5;
  EXPECT_FALSE(all);
  // The page uses the theme's colours.
  std::vector<PageEntry> index(1);
  std::vector<std::uint8_t> text = {'x', 0x0C};
  std::vector<std::span<const std::uint8_t>> texts = {text};
  std::string html = tqtool::export_html("h", index, texts, {});
  for (const auto& c : colours) {
    EXPECT_NE(html.find(std::string(c.text) + ";"), std::string::npos) << c.what;
    EXPECT_NE(html.find(std::string(c.background) + ";"), std::string::npos) << c.what;
  }
}

TEST_F(DumpTest, OutputFilesAreWrittenWholeAndNeverOverTheInput) {
  write(file_);
  auto run = run_tool({"export", "--text", "-o", "help.txt", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::success);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(read_file_text("help.txt"), run_tool({"export", "--text", "help.hlp"}).out);
  run = run_tool({"export", "--html", "-o", "help.hlp", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_NE(run.err.find("tqtool: cannot write help.hlp: it is the input file"), std::string::npos)
      << run.err;
  EXPECT_TRUE(read_file_bytes("help.hlp") == file_);
  run = run_tool({"decompile", "-o", "./help.hlp", "help.hlp"});
  EXPECT_EQ(run.status, ExitStatus::usage_error);
  EXPECT_TRUE(read_file_bytes("help.hlp") == file_);
}

TEST_F(DumpTest, UsageErrorsAndUnreadableFiles) {
  write(file_);
  std::filesystem::create_directory("folder");
  struct Case {
    std::vector<std::string_view> args;
    const char* said;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {{"dump"}, "tqtool: dump needs a help file", ExitStatus::usage_error},
      {{"dump", "a.hlp", "b.hlp"}, "tqtool: dump takes one help file", ExitStatus::usage_error},
      {{"dump", "--xml", "help.hlp"}, "tqtool: dump: unknown option '--xml'", ExitStatus::usage_error},
      {{"dump", "missing.hlp"},
       "tqtool: cannot read missing.hlp: No such file or directory",
       ExitStatus::usage_error},
      {{"dump", "folder"}, "tqtool: cannot read folder: Is a directory", ExitStatus::usage_error},
      {{"export", "help.hlp"}, "tqtool: export needs --html or --text", ExitStatus::usage_error},
      {{"export", "--html", "--text", "help.hlp"},
       "tqtool: export: --html or --text, not both",
       ExitStatus::usage_error},
      {{"export", "--html", "help.hlp", "-o"},
       "tqtool: export: -o needs a file name",
       ExitStatus::usage_error},
      {{"export", "--text", "-o", "folder/", "help.hlp"},
       "tqtool: cannot write folder/: ",
       ExitStatus::usage_error},
      {{"export", "--text", "folder"}, "tqtool: cannot read folder: Is a directory", ExitStatus::usage_error},
      // The first fault in the order of the arguments is the one told.
      {{"export", "--html", "a.hlp", "b.hlp", "--xml"},
       "tqtool: export takes one help file",
       ExitStatus::usage_error},
      {{"export", "--xml", "--html", "--text"},
       "tqtool: export: unknown option '--xml'",
       ExitStatus::usage_error},
      {{"export", "--html", "--theme", "dark", "--xml"},
       "tqtool: export: no theme 'dark' (readable or pc)",
       ExitStatus::usage_error},
      {{"export", "--html", "--next-word"},
       "tqtool: export: --next-word needs a value",
       ExitStatus::usage_error},
      {{"export", "--html", "--", "--text"}, "tqtool: cannot read --text: ", ExitStatus::usage_error},
      {{"decompile"}, "tqtool: decompile needs a help file", ExitStatus::usage_error},
      {{"decompile", "-o", "a", "-o", "b", "help.hlp"},
       "tqtool: decompile: -o is given twice",
       ExitStatus::usage_error},
      {{"decompile", "missing.hlp"}, "tqtool: cannot read missing.hlp: ", ExitStatus::usage_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string_view> args = c.args;
    std::ostringstream out, err;
    ExitStatus status = tqtool::run(args, {out, err});
    EXPECT_EQ(status, c.status);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
  }
  // A file that is not a help file is no help file to export.
  write_file_bytes("plain.txt",
                   "just some text, long enough to fill a help file's header and more of it.....");
  auto run = run_tool({"export", "--html", "plain.txt"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_EQ(run.err, "tqtool: plain.txt is not a help file\n");
}

}  // namespace
