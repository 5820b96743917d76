// The check's reading of a help source: page by page through the compiler's
// own page compiler, paged as tqc pages it, with an observer that keeps for
// every byte of page text the source byte it came from and notes what the
// compiler drops or takes as markup.
//
// Where the compiler stops at a problem, the reading notes what the compiler
// left (the result, the line it reports) and has the page compiler go on as
// if the offending byte were not there, so that one check finds every
// problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "format/help_format.h"

namespace tqtool {

inline constexpr std::size_t NO_OFFSET = static_cast<std::size_t>(-1);

// Something in the source that the compiler reads in a way an author may not
// expect, noted where it stands.
enum class ScanEventKind : std::uint8_t {
  zero_byte,           // value 1 inside a title directive
  hidden_unclosed,     // a byte C0h-F8h with no equal within reach
  hidden_stretch,      // closed at `other`; `text` when it swallows text
  too_long,            // the length test or the page buffer stops the page here
  load_too_long,       // the page's source is longer than one load
  dropped,             // a control or high byte outside titles that goes nowhere
  line_end_code,       // 0Bh or 8Ch: a line end
  hyphen,              // A9h-AEh: a hyphen, with a line end after AAh, ABh, ADh, AEh
  escape_unclosed,     // E1h whose closing byte (at `other`, or none) is not E1h
  title_ended,         // a title ended by the control byte `value` other than a line end
  file_title_dropped,  // a byte 7Fh-FFh that the file title drops
  rest_not_scanned,    // the page goes on past SCAN_REACH: only its end is looked for
};

// How far into a page the reading takes every byte, once the compiler has
// stopped on the page; past it, only the form feed that ends the page is
// looked for, so that a page of any length takes bounded memory. No page
// that the compiler takes comes near it: the source of one lies within a
// load.
inline constexpr std::size_t SCAN_REACH = 16 * tqc::LOAD_LENGTH;

struct ScanEvent {
  ScanEventKind kind;
  std::uint8_t value;
  std::size_t offset;
  std::size_t other = NO_OFFSET;
  bool text = false;
};

// One \# or \$ directive.
struct TitleDirective {
  std::size_t offset = 0;               // of its backslash
  char title[32] = {};                  // the title it wrote, zero-terminated
  std::size_t length = 0;               // characters stored
  bool full = false;                    // it stopped at the most a title holds
  std::size_t skipped = 0;              // bytes of the word dropped after that
  std::size_t skip_offset = NO_OFFSET;  // first byte after the stored characters
  int terminator = -1;                  // the byte that ended it, -1 for the end of the source
  std::size_t terminator_offset = NO_OFFSET;
};

// Vectors whose new elements are left as they are until written: a page's
// origins are written once each, in bulk.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The source offsets of the bytes of a page text. A source that tqc
// compiles, and the source of any help text, is far below 4 GiB.
using SourceOffsets = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;

struct ScannedPage {
  std::size_t start = 0;                    // source offset of the page's first byte
  std::size_t end = 0;                      // offset after the last byte read for it
  std::vector<std::uint8_t> text;           // the page text, PT_PAGE_END last
  SourceOffsets origin;                     // for each byte of text, the source byte it stands for
  PageEntry entry{};                        // title, length and lines as the compiler leaves them
  std::vector<TitleDirective> titles;       // \# directives in source order
  std::vector<TitleDirective> file_titles;  // \$ directives in source order
  std::vector<ScanEvent> events;

  // What the compiler returns for this page, and where it stopped when that
  // is not PAGE_COMPLETE: the offending byte, the line it reports, and the
  // page text, record and read position it leaves.
  tqc::PageResult result = tqc::PAGE_COMPLETE;
  std::size_t stop_offset = NO_OFFSET;
  std::uint16_t stop_lines = 0;
  std::vector<std::uint8_t> stop_text;
  PageEntry stop_entry{};
  std::size_t stop_end = 0;
};

// The bytes of a source that the reading of a page looks at: those from
// `base` on, `length` of them, of a source of `total` bytes. A page's reading
// looks at the bytes from its start up to SCAN_REACH and a source buffer
// past it at most, asking for them through a SourceReach, and finds the end
// of a page longer than that through it too.
struct SourceView {
  const std::uint8_t* bytes = nullptr;
  std::size_t base = 0;
  std::size_t length = 0;
  std::size_t total = 0;

  std::uint8_t operator[](std::size_t offset) const { return bytes[offset - base]; }
  const std::uint8_t* at(std::size_t offset) const { return bytes + (offset - base); }
  std::size_t end() const { return base + length; }
};

struct SourceReach {
  // The view again, holding the bytes up to `to` at least (up to the end of
  // the source when that comes first), from the same base; one that holds
  // less when the source could not be read.
  std::function<SourceView(std::size_t to)> more;
  // The first form feed from an offset on, or the size of the source when
  // there is none: the end of a page read only in part.
  std::function<std::size_t(std::size_t from)> far;
};

// Reads pages one after the other with the same buffers, so that a page
// costs no memory of its own.
class PageScanner {
 public:
  PageScanner();
  ~PageScanner();
  PageScanner(const PageScanner&) = delete;
  PageScanner& operator=(const PageScanner&) = delete;

  // Reads the page that starts at `start` as tqc compiles it, with its load
  // as tqc loads it. `file_title` is the file title so far, updated by \$.
  // The page stays valid until the next read. Its stop_text is filled only
  // when asked for.
  const ScannedPage& read(const SourceView& source, std::size_t start, char (&file_title)[25],
                          const SourceReach& reach, bool with_stop_text = false);

 private:
  std::unique_ptr<class PageReader> reader_;
};

// The same for a source held whole, stop_text and all.
ScannedPage read_page(std::span<const std::uint8_t> source, std::size_t start, char (&file_title)[25]);

}  // namespace tqtool
