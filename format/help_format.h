// The help file layout and the page text encoding: the one definition that
// the compiler and the viewer share.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "help file records are stored little-endian, as in memory");

// Limits.
inline constexpr std::uint16_t MAX_PAGE_TEXT = 20000;  // longest page text, its page end included
inline constexpr std::size_t MAX_PAGE_TITLE = 31;      // longest page title
inline constexpr std::size_t MAX_FILE_TITLE = 24;      // longest file title
inline constexpr std::uint16_t MAX_HELP_PAGES = 1636;  // what the 16-bit data_offset can describe

inline constexpr char HELP_MAGIC[] = "TidalQuill Help";  // 15 characters and a zero byte
inline constexpr char HELP_VERSION[] = "V1.0.0";         // 6 characters, then zero bytes
inline constexpr std::uint8_t HELP_CTRL_Z = 0x1A;

// The 64 bytes at the start of a help file.
struct HelpHeader {
  char file_title[25];
  std::uint8_t ctrl_z;
  char magic[16];
  char version[8];
  std::uint16_t data_offset;  // 64 + 40 * page_count
  std::uint16_t page_count;
  std::uint16_t reserved_54;
  std::uint16_t max_page_length;
  std::uint8_t reserved_58[6];
};

// One record of the page index; page n's record lies at offset 64 + 40 * n.
struct PageEntry {
  char title[32];
  std::uint16_t length;  // bytes of page text, its PT_PAGE_END included
  std::uint16_t lines;   // PT_LINE_END codes + 1
  std::uint32_t offset;  // file offset of the page text
};

static_assert(sizeof(HelpHeader) == 64);
static_assert(offsetof(HelpHeader, ctrl_z) == 25);
static_assert(offsetof(HelpHeader, magic) == 26);
static_assert(offsetof(HelpHeader, version) == 42);
static_assert(offsetof(HelpHeader, data_offset) == 50);
static_assert(offsetof(HelpHeader, page_count) == 52);
static_assert(offsetof(HelpHeader, max_page_length) == 56);
static_assert(sizeof(PageEntry) == 40);
static_assert(offsetof(PageEntry, length) == 32);
static_assert(offsetof(PageEntry, lines) == 34);
static_assert(offsetof(PageEntry, offset) == 36);

inline constexpr std::size_t HELP_HEADER_SIZE = sizeof(HelpHeader);
inline constexpr std::size_t PAGE_ENTRY_SIZE = sizeof(PageEntry);

// Page text codes. Every other byte from 20h up is a character.
inline constexpr std::uint8_t PT_SPACE_RUN = 0x09;  // followed by a count of blanks
inline constexpr std::uint8_t PT_LINE_END = 0x0A;
inline constexpr std::uint8_t PT_PAGE_END = 0x0C;  // always the last byte
inline constexpr std::uint8_t PT_GLYPH = 0x0F;     // PT_GLYPH g PT_GLYPH: character g below 20h
inline constexpr std::uint8_t PT_LINK1_ON = 0x10;
inline constexpr std::uint8_t PT_LINK1_OFF = 0x11;
inline constexpr std::uint8_t PT_LINK2_ON = 0x12;
inline constexpr std::uint8_t PT_LINK2_OFF = 0x13;
inline constexpr std::uint8_t PT_EMPH_ON = 0x14;
inline constexpr std::uint8_t PT_EMPH_OFF = 0x15;
inline constexpr std::uint8_t PT_STYLE_FIRST = 0x10;  // 10h..1Fh are style codes; 16h..1Fh reserved
inline constexpr std::uint8_t PT_STYLE_LAST = 0x1F;
