#include "tqtool/check_scan.h"

#include <cstring>

#include "compiler/compile_driver.h"
#include "compiler/page_compiler.h"
#include "format/source_markup.h"

namespace tqtool {

namespace {

constexpr int END_OF_DATA = -1;

// Bytes that make the length test before they are handled; the end of the
// data is tested as the form feed it stands for.
bool is_tested(int b) { return b == END_OF_DATA || makes_length_test(b); }

// Text for the function-code check: what an author reads as words.
bool is_text_byte(std::uint8_t b) {
  return (b >= 0x20 && b < 0x7F) || b == SRC_LINE_FEED || b == SRC_CARRIAGE_RETURN || b == SRC_FORM_FEED;
}

class PageScanner {
 public:
  PageScanner(std::span<const std::uint8_t> source, std::size_t start, std::size_t load_end,
              char (&file_title)[25])
      : source_(source), pos_(start), load_end_(load_end), file_title_(file_title) {
    page_.start = start;
  }

  ScannedPage run() {
    for (;;) {
      if (failed_ && pos_ - page_.start >= SCAN_REACH) {
        skip_rest();
        break;
      }
      std::size_t at = pos_;
      int b = next();
      if (is_tested(b) && length() >= MAX_PAGE_TEXT) too_long(b == END_OF_DATA ? source_.size() : at);
      if (b == END_OF_DATA) break;
      if (b == SRC_FORM_FEED) {
        end_offset_ = at;
        break;
      }
      handle(b, at);
    }
    if (end_offset_ == NO_OFFSET) end_offset_ = source_.size();
    finish_text(page_.text, page_.origin, end_offset_);
    page_.entry.length = static_cast<std::uint16_t>(page_.text.size());
    page_.entry.lines = static_cast<std::uint16_t>(line_ends_ + 1);
    page_.end = pos_;
    if (!failed_) {
      page_.stop_text = page_.text;
      page_.stop_entry = page_.entry;
      page_.stop_end = page_.end;
    }
    return std::move(page_);
  }

 private:
  std::size_t length() const { return page_.text.size(); }

  // The next source byte; reading at the end of the load stops the page as
  // too long, and the reading goes on past it.
  int next() {
    int b = peek();
    if (b != END_OF_DATA) ++pos_;
    return b;
  }
  int peek() {
    if (pos_ >= load_end_ && !load_failed_) {
      load_failed_ = true;
      fail(tqc::PAGE_TOO_LONG, load_end_);
      note(ScanEventKind::load_too_long, 0, load_end_);
    }
    if (pos_ >= source_.size()) return END_OF_DATA;
    return source_[pos_];
  }

  void skip_rest() {
    note(ScanEventKind::rest_not_scanned, 0, pos_);
    const void* form_feed = std::memchr(source_.data() + pos_, SRC_FORM_FEED, source_.size() - pos_);
    if (form_feed == nullptr) {
      pos_ = source_.size();
    } else {
      end_offset_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(form_feed) - source_.data());
      pos_ = end_offset_ + 1;
    }
  }

  void note(ScanEventKind kind, std::uint8_t value, std::size_t offset, std::size_t other = NO_OFFSET,
            bool text = false) {
    page_.events.push_back({kind, value, offset, other, text});
  }

  // The first problem of the page is what the compiler reports; what it
  // leaves is kept as it stands at that moment.
  void fail(tqc::PageResult result, std::size_t offset) {
    if (failed_) return;
    failed_ = true;
    page_.result = result;
    page_.stop_offset = offset;
    page_.stop_lines = static_cast<std::uint16_t>(line_ends_ + 1);
    page_.stop_text = page_.text;
    page_.stop_text.push_back(PT_PAGE_END);
    page_.stop_entry = page_.entry;
    page_.stop_entry.length = static_cast<std::uint16_t>(page_.stop_text.size());
    page_.stop_entry.lines = page_.stop_lines;
    page_.stop_end = pos_;
  }

  // The page is too long at this byte. Only the first such byte is noted;
  // the compiler stops there unless it has stopped before.
  void too_long(std::size_t offset) {
    if (length_failed_) return;
    length_failed_ = true;
    fail(tqc::PAGE_TOO_LONG, offset);
    note(ScanEventKind::too_long, 0, offset);
  }

  static void finish_text(std::vector<std::uint8_t>& text, std::vector<std::size_t>& origin, std::size_t at) {
    text.push_back(PT_PAGE_END);
    origin.push_back(at);
  }

  // The page buffer keeps its last byte for the page end: a byte that does
  // not fit stops the page as too long (and is kept, to read on).
  void put(std::uint8_t b, std::size_t origin) {
    if (length() >= tqc::PAGE_BUFFER_SIZE - 1) too_long(origin);
    page_.text.push_back(b);
    page_.origin.push_back(origin);
  }
  void put_line_end(std::size_t origin) {
    put(PT_LINE_END, origin);
    ++line_ends_;
  }

  void handle(int b, std::size_t at) {
    if (b >= 0x7F) {
      handle_high(static_cast<std::uint8_t>(b), at);
    } else if (b == SRC_DIRECTIVE) {
      handle_backslash(at);
    } else if (b > 0x20) {
      put(static_cast<std::uint8_t>(b), at);
    } else if (b == 0x20) {
      put_blanks(at);
    } else if (is_source_line_end(b)) {
      if (b == SRC_VERTICAL_TAB) note(ScanEventKind::line_end_code, SRC_VERTICAL_TAB, at);
      put_line_end(at);
    } else if (b == 0x00) {
      note(ScanEventKind::zero_byte, 0, at);
      fail(tqc::PAGE_NUL_BYTE, at);
    } else {
      note(ScanEventKind::dropped, static_cast<std::uint8_t>(b), at);
    }
  }

  // A run of blanks: one or two stand as themselves, more as space runs of
  // at most 255, each begun only when its count fits.
  void put_blanks(std::size_t at) {
    unsigned run = 1;
    while (peek() == ' ') {
      ++pos_;
      ++run;
    }
    std::size_t origin = at;
    while (run >= 3) {
      unsigned part = run > 255 ? 255 : run;
      if (length() + 2u > tqc::PAGE_BUFFER_SIZE - 1) too_long(origin);
      page_.text.push_back(PT_SPACE_RUN);
      page_.origin.push_back(origin);
      page_.text.push_back(static_cast<std::uint8_t>(part));
      page_.origin.push_back(origin);
      run -= part;
      origin += part;
    }
    for (; run > 0; --run) put(' ', origin++);
  }

  void handle_backslash(std::size_t at) {
    int next_b = peek();
    if (next_b == SRC_PAGE_TITLE) {
      ++pos_;
      page_title(at);
    } else if (next_b == SRC_FILE_TITLE) {
      ++pos_;
      file_title(at);
    } else {
      if (next_b == SRC_DIRECTIVE) ++pos_;
      put(SRC_DIRECTIVE, at);
    }
  }

  void handle_high(std::uint8_t b, std::size_t at) {
    if (b == SRC_HIGH_LINE_END) {
      note(ScanEventKind::line_end_code, b, at);
      put_line_end(at);
      return;
    }
    if (is_hyphen_code(b) && b != SRC_HYPHEN_NOTHING) {  // ACh, which writes nothing, is dropped below
      note(ScanEventKind::hyphen, b, at);
      put('-', at);
      if (b != SRC_HYPHEN) put_line_end(at);
      return;
    }
    if (std::uint8_t code = style_code_of_mark(b); code != 0) {
      put(code, at);
      return;
    }
    if (b == SRC_LITERAL) {
      escape(at);
    } else if (opens_hidden_stretch(b)) {
      hidden_stretch(b, at);
    } else {
      note(ScanEventKind::dropped, b, at);
    }
  }

  // E1h g c: the character g as it is; c is skipped unread.
  void escape(std::size_t at) {
    int g = next();
    if (g == END_OF_DATA) {
      note(ScanEventKind::escape_unclosed, 0, at);
      return;
    }
    std::size_t close_at = pos_;
    int c = next();
    if (c != SRC_LITERAL)
      note(ScanEventKind::escape_unclosed, 0, at, c == END_OF_DATA ? NO_OFFSET : close_at);
    if (g >= 0x20) {
      put(static_cast<std::uint8_t>(g), at);
    } else {
      put(PT_GLYPH, at);
      put(static_cast<std::uint8_t>(g), at);
      put(PT_GLYPH, at);
    }
  }

  // A word-processor function code: dropped whole up to the same byte again.
  void hidden_stretch(std::uint8_t b, std::size_t at) {
    bool text = false;
    for (int i = 0; i < tqc::HIDDEN_STRETCH_REACH; ++i) {
      std::size_t c_at = pos_;
      int c = next();
      if (c == END_OF_DATA) break;
      if (c == b) {
        note(ScanEventKind::hidden_stretch, b, at, c_at, text);
        return;
      }
      if (is_text_byte(static_cast<std::uint8_t>(c))) text = true;
    }
    note(ScanEventKind::hidden_unclosed, b, at);
    fail(tqc::PAGE_UNCLOSED, at);
    // Read on as if the opening byte were not there.
    pos_ = at + 1;
  }

  // Bytes up to and including the first of 20h or below: the rest of a word
  // that did not fit a title.
  void skip_rest_of_word(TitleDirective& d) {
    d.skip_offset = pos_;
    for (;;) {
      std::size_t at = pos_;
      int c = next();
      if (c == END_OF_DATA) return;
      if (c <= 0x20) {
        d.terminator = c;
        d.terminator_offset = at;
        if (c == 0) {
          note(ScanEventKind::zero_byte, 1, at);
          fail(tqc::PAGE_NUL_BYTE, at);
        }
        return;
      }
      ++d.skipped;
    }
  }

  // A control byte that ends a title: a zero byte stops the page, a form
  // feed or another control byte is taken with the title.
  void title_end(TitleDirective& d, int b, std::size_t at) {
    d.terminator = b;
    d.terminator_offset = at;
    if (b == 0) {
      note(ScanEventKind::zero_byte, 1, at);
      fail(tqc::PAGE_NUL_BYTE, at);
    } else if (b != SRC_LINE_FEED && b != SRC_CARRIAGE_RETURN) {
      note(ScanEventKind::title_ended, static_cast<std::uint8_t>(b), at);
    }
  }

  // A page title (\#) keeps every byte from 20h up and knows the literal
  // escape; the file title (\$) keeps 20h-7Eh only. Both stop at their
  // length and skip the rest of the word.
  TitleDirective title(std::size_t at, char* field, std::size_t most, bool page) {
    TitleDirective d;
    d.offset = at;
    std::size_t n = 0;
    for (;;) {
      std::size_t b_at = pos_;
      int b = next();
      if (b == END_OF_DATA) {
        clear_rest(field, n, most + 1);
        break;
      }
      if (b < 0x20) {
        if (b == 0)
          field[n] = 0;
        else
          clear_rest(field, n, most + 1);
        title_end(d, b, b_at);
        break;
      }
      if (!page && b >= 0x7F) {
        note(ScanEventKind::file_title_dropped, static_cast<std::uint8_t>(b), b_at);
        continue;
      }
      if (page && b == SRC_LITERAL) {  // the literal escape: the next byte is the character
        int g = next();
        if (g == END_OF_DATA) {
          clear_rest(field, n, most + 1);
          break;
        }
        std::size_t close_at = pos_;
        int c = next();
        if (c != SRC_LITERAL)
          note(ScanEventKind::escape_unclosed, 0, b_at, c == END_OF_DATA ? NO_OFFSET : close_at);
        b = g;
      }
      field[n++] = static_cast<char>(b);
      if (n == most) {
        field[most] = 0;
        d.full = true;
        skip_rest_of_word(d);
        break;
      }
    }
    d.length = n;
    std::memcpy(d.title, field, most + 1);
    d.title[most] = 0;
    return d;
  }

  void page_title(std::size_t at) {
    page_.titles.push_back(title(at, page_.entry.title, MAX_PAGE_TITLE, true));
  }
  void file_title(std::size_t at) {
    page_.file_titles.push_back(title(at, file_title_, MAX_FILE_TITLE, false));
  }

  static void clear_rest(char* field, std::size_t n, std::size_t size) {
    for (; n < size; ++n) field[n] = 0;
  }

  std::span<const std::uint8_t> source_;
  std::size_t pos_;
  std::size_t load_end_;
  char* file_title_;
  ScannedPage page_;
  std::uint16_t line_ends_ = 0;
  bool failed_ = false;
  bool length_failed_ = false;
  bool load_failed_ = false;
  std::size_t end_offset_ = NO_OFFSET;
};

}  // namespace

ScannedPage scan_page(std::span<const std::uint8_t> source, std::size_t start, std::size_t load_end,
                      char (&file_title)[25]) {
  return PageScanner(source, start, load_end, file_title).run();
}

std::size_t load_end_for_page(std::size_t source_length, std::size_t start) {
  if (source_length < tqc::CHUNKED_SOURCE_LENGTH) return NO_OFFSET;
  if (source_length - start <= tqc::LOAD_LENGTH) return NO_OFFSET;
  return start + tqc::LOAD_LENGTH;
}

}  // namespace tqtool
