// The title table against the rule it replaces: every page's title compared
// with the link text in index order, the first match winning.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format/page_links.h"
#include "format/title_table.h"

namespace {

// The link's page by the search over all titles.
std::optional<std::uint16_t> first_matching_page(const std::vector<PageEntry>& index, std::string_view link) {
  for (std::size_t i = 0; i < index.size(); ++i)
    if (title_matches_link(index[i].title, link)) return static_cast<std::uint16_t>(i);
  return std::nullopt;
}

PageEntry entry(std::string_view title_bytes) {
  PageEntry e{};
  std::memcpy(e.title, title_bytes.data(), std::min(title_bytes.size(), sizeof e.title));
  return e;
}

TEST(TitleTable, FindsThePageTheSearchOverAllTitlesFinds) {
  const std::string thirty_one(31, 'L');
  const std::string thirty_two(32, 'L');
  std::vector<PageEntry> index = {
      entry("Index"),
      entry("Keys"),
      entry("Index"),                         // a duplicate: page 0 keeps it
      entry(thirty_one),                      // the longest title, its zero in the last byte
      entry(thirty_two),                      // cut: no zero byte, so no title
      entry(std::string("Ke\0junk", 7)),      // bytes after the zero are not the title
      entry(""),                              // an empty title
      entry(std::string("Keys\0other", 10)),  // a duplicate with other bytes after the zero
      entry(thirty_one.substr(0, 30) + "M"),  // differs in the last character only
  };
  const std::vector<std::string> links = {
      "Index",
      "Keys",
      "Ke",
      "K",
      "Keys ",
      "index",
      thirty_one,
      thirty_two,  // a link text cut at 32 bytes
      thirty_one.substr(0, 30) + "M",
      thirty_one.substr(0, 30),
      std::string("Index\0tail", 10),  // compared up to its zero byte
      std::string("\0Index", 6),       // names the empty title
      "",
      std::string("Key\x0Cs", 5),
      "Nowhere",
  };
  TitleTable table(index);
  for (const std::string& link : links) {
    SCOPED_TRACE("link \"" + link + "\"");
    EXPECT_EQ(table.link_target(link), first_matching_page(index, link));
  }
  // The cases above find what the reader expects of them, not just the same.
  EXPECT_EQ(table.link_target("Index"), std::optional<std::uint16_t>(0));
  EXPECT_EQ(table.link_target("Keys"), std::optional<std::uint16_t>(1));
  EXPECT_EQ(table.link_target("Ke"), std::optional<std::uint16_t>(5));
  EXPECT_EQ(table.link_target(thirty_one), std::optional<std::uint16_t>(3));
  EXPECT_EQ(table.link_target(thirty_two), std::nullopt);
  EXPECT_EQ(table.link_target(""), std::optional<std::uint16_t>(6));
}

// A full file's worth of titles, with duplicates and titles that share
// their first or last bytes, so that look-ups pass over taken slots.
TEST(TitleTable, FindsEveryTitleOfAFullIndex) {
  std::vector<PageEntry> index;
  for (int n = 0; n < MAX_HELP_PAGES; ++n) index.push_back(entry("Page " + std::to_string(n % 1200)));
  index[17] = entry(std::string(32, 'x'));
  TitleTable table(index);
  std::vector<std::string> links = {"", "Page", "Page 1200", std::string(31, 'x'), std::string(32, 'x')};
  for (int n = 0; n < 1300; ++n) links.push_back("Page " + std::to_string(n));
  for (const std::string& link : links) {
    SCOPED_TRACE("link \"" + link + "\"");
    EXPECT_EQ(table.link_target(link), first_matching_page(index, link));
  }
  EXPECT_EQ(table.link_target("Page 1199"), std::optional<std::uint16_t>(1199));
  EXPECT_EQ(table.link_target("Page 17"), std::optional<std::uint16_t>(1217));
}

TEST(TitleTable, AnEmptyIndexHasNoPages) {
  TitleTable table;
  EXPECT_EQ(table.link_target("Index"), std::nullopt);
  EXPECT_EQ(TitleTable(std::span<const PageEntry>{}).link_target(""), std::nullopt);
}

}  // namespace
