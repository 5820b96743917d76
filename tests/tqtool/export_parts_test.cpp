// tqtool export --html reads a help file a page at a time: whatever the file
// holds, cut short anywhere, the page is the one that the file read whole
// gives.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "format/help_file_reader.h"
#include "tests/support/compile_help_source.h"
#include "tests/tqtool/tool_test_support.h"
#include "tqtool/export_html.h"
#include "tqtool/tqtool.h"

namespace {

using tqtool::ExitStatus;
using tqtool_test::run_tool;

// The export of the whole file held in memory: what the parts must give.
std::string html_of_whole(std::span<const std::uint8_t> file) {
  HelpFileLayout layout = read_help_layout(file);
  layout.index.resize(index_records_in_file(file, layout.header));
  std::vector<std::span<const std::uint8_t>> texts;
  for (const PageEntry& entry : layout.index) texts.push_back(page_text_in_file(file, entry));
  return tqtool::export_html(field_text(layout.header.file_title), layout.index, texts, {});
}

TEST(ExportParts, AFileCutShortAnywhereExportsAsTheWholeFileGives) {
  std::vector<std::uint8_t> file = compile_help_source("\\$Book\n\\#One\nsee [[Two]]\f\\#Two\n" +
                                                       std::string(300, 'x') + "\n**end**\f\\#Three\nlast\f");
  ASSERT_FALSE(file.empty());
  const std::size_t data_offset = HELP_HEADER_SIZE + 3 * PAGE_ENTRY_SIZE;
  const struct {
    const char* name;
    std::size_t size;
  } cases[] = {
      {"whole", file.size()},
      {"inside the last page", file.size() - 3},
      {"inside the second page", data_offset + 40},
      {"at the first page", data_offset},
      {"inside the second index record", HELP_HEADER_SIZE + PAGE_ENTRY_SIZE + 10},
      {"the header alone", HELP_HEADER_SIZE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::span<const std::uint8_t> cut = std::span<const std::uint8_t>(file).first(c.size);
    ScratchDir dir;
    write_file_bytes("cut.hlp", std::string(cut.begin(), cut.end()));
    auto run = run_tool({"export", "--html", "cut.hlp"});
    EXPECT_EQ(run.status, ExitStatus::success) << run.err;
    EXPECT_EQ(run.out, html_of_whole(cut));
  }
  // Too short for its magic: no help file, as before.
  ScratchDir dir;
  write_file_bytes("cut.hlp", std::string(file.begin(), file.begin() + 10));
  auto run = run_tool({"export", "--html", "cut.hlp"});
  EXPECT_EQ(run.status, ExitStatus::found_errors);
  EXPECT_NE(run.err.find("tqtool: cut.hlp is not a help file"), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty());
}

// Plain text is passed over in blocks: a character that HTML gives a
// meaning, or that has a glyph of its own, is written as such at every place
// of a block.
TEST(ExportHtml, WritesEachMarkedCharacterAtEveryPlaceOfARun) {
  const struct {
    char byte;
    const char* html;
  } marked[] = {{'&', "&amp;"},     {'<', "&lt;"},      {'>', "&gt;"},     {'"', "&quot;"},
                {'\x7F', "\u2302"}, {'\x80', "\u00c7"}, {'\xFF', "\u00a0"}};
  const std::vector<std::uint8_t> plain = compile_help_source("\\#One\n" + std::string(40, 'a') + "\n\f");
  ASSERT_FALSE(plain.empty());
  const std::size_t at = read_help_layout(plain).index[0].offset;
  for (const auto& m : marked) {
    for (std::size_t place = 0; place < 40; ++place) {
      std::vector<std::uint8_t> file = plain;
      file[at + place] = static_cast<std::uint8_t>(m.byte);
      std::string row = std::string(place, 'a') + m.html + std::string(39 - place, 'a') + "\n";
      EXPECT_NE(html_of_whole(file).find(row), std::string::npos) << m.html << " at " << place;
    }
  }
}

}  // namespace
