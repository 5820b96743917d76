#include "tqtool/check_reading.h"

#include <algorithm>
#include <cstring>

#include "compiler/page_walk.h"
#include "format/source_markup.h"

namespace tqtool {

namespace {

// Text for the function-code check: what an author reads as words.
bool is_text_byte(std::uint8_t b) {
  return (b >= 0x20 && b < 0x7F) || b == SRC_LINE_FEED || b == SRC_CARRIAGE_RETURN || b == SRC_FORM_FEED;
}

// What the page compiler tells of a page, kept as the check needs it: the
// origin of each page text byte, the bytes of note, the title directives.
// The compiler's offsets are those of its load, which starts at `base`.
class CheckObserver : public tqc::PageObserver {
 public:
  SourceView source;
  std::size_t base = 0;
  ScannedPage* page = nullptr;
  const char* file_title = nullptr;  // the field that \$ writes
  SourceOffsets origin;              // of the page text bytes in page_buffer
  std::size_t stop_at = NO_OFFSET;   // where the last compile stopped, in the source
  // The last bytes whose outcome was told: from, the end, whether copied.
  std::size_t told_from = 0, told_end = 0;
  bool told_copied = false;
  tqc::PageResult stop_result = tqc::PAGE_COMPLETE;

  void copied(std::size_t from, std::size_t, std::size_t n) {
    std::size_t at = base + from;
    told(at, at + n, true);
    const std::uint8_t* bytes = source.at(at);
    std::size_t kept = origin.size();
    origin.resize(kept + n);
    std::uint32_t* to = origin.data() + kept;
    const auto first = static_cast<std::uint32_t>(at);
    for (std::size_t i = 0; i < n; ++i) to[i] = first + static_cast<std::uint32_t>(i);
    for (const void* found = std::memchr(bytes, SRC_VERTICAL_TAB, n); found != nullptr;) {
      std::size_t k = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
      note(ScanEventKind::line_end_code, SRC_VERTICAL_TAB, at + k);
      found = k + 1 < n ? std::memchr(bytes + k + 1, SRC_VERTICAL_TAB, n - k - 1) : nullptr;
    }
  }

  void written(std::size_t from, std::size_t source_n, std::size_t, std::size_t text_n) {
    std::size_t at = base + from;
    told(at, at + source_n);
    std::uint8_t b = source[at];
    if (b == ' ') {  // a run of blanks: each space run from the blank it begins at
      std::size_t run = source_n, o = at;
      for (; run >= 3; run -= std::min<std::size_t>(run, 255)) {
        origin.push_back(static_cast<std::uint32_t>(o));
        origin.push_back(static_cast<std::uint32_t>(o));
        o += std::min<std::size_t>(run, 255);
      }
      for (; run > 0; --run) origin.push_back(static_cast<std::uint32_t>(o++));
      return;
    }
    if (b == SRC_VERTICAL_TAB || b == SRC_HIGH_LINE_END) {
      note(ScanEventKind::line_end_code, b, at);
    } else if (is_hyphen_code(b)) {
      note(ScanEventKind::hyphen, b, at);
    } else if (b == SRC_LITERAL) {
      escape(at, source_n);
    }
    origin.insert(origin.end(), text_n, static_cast<std::uint32_t>(at));
  }

  void dropped(std::size_t from, std::size_t n) {
    std::size_t at = base + from;
    told(at, at + n);
    std::uint8_t b = source[at];
    if (n > 1) {  // a word-processor function code, closed by the same byte
      bool text = false;
      for (std::size_t i = 1; i + 1 < n; ++i) text = text || is_text_byte(source[at + i]);
      note(ScanEventKind::hidden_stretch, b, at, at + n - 1, text);
    } else if (b == SRC_LITERAL) {
      note(ScanEventKind::escape_unclosed, 0, at);
    } else {
      note(ScanEventKind::dropped, b, at);
    }
  }

  void title_begin(tqc::TitleKind, std::size_t from) {
    title_ = TitleDirective{};
    title_.offset = base + from;
  }
  void title_dropped(std::size_t at) {
    note(ScanEventKind::file_title_dropped, source[base + at], base + at);
  }
  void title_escape(std::size_t at, std::size_t n) { escape(base + at, n); }
  void title_cut(std::size_t at) {
    title_.full = true;
    title_.skip_offset = base + at;
  }
  void title_ended(std::size_t at) {
    title_.terminator = source[base + at];
    title_.terminator_offset = base + at;
  }
  void title(tqc::TitleKind kind, std::size_t from, std::size_t n) {
    TitleDirective& d = title_;
    bool of_page = kind == tqc::TitleKind::page;
    std::size_t most = of_page ? MAX_PAGE_TITLE : MAX_FILE_TITLE;
    std::memcpy(d.title, of_page ? page->entry.title : file_title, most + 1);
    d.title[most] = 0;
    d.length = strnlen(d.title, most);
    std::size_t end = base + from + n;
    told(title_.offset, end);
    if (d.full) d.skipped = (d.terminator_offset != NO_OFFSET ? d.terminator_offset : end) - d.skip_offset;
    if (d.terminator == 0) {
      note(ScanEventKind::zero_byte, 1, d.terminator_offset);
    } else if (!d.full && d.terminator >= 0 && d.terminator != SRC_LINE_FEED &&
               d.terminator != SRC_CARRIAGE_RETURN) {
      note(ScanEventKind::title_ended, static_cast<std::uint8_t>(d.terminator), d.terminator_offset);
    }
    (kind == tqc::TitleKind::page ? page->titles : page->file_titles).push_back(d);
  }

  void stopped(tqc::PageResult result, std::size_t at) {
    stop_result = result;
    stop_at = base + at;
  }

  void note(ScanEventKind kind, std::uint8_t value, std::size_t offset, std::size_t other = NO_OFFSET,
            bool text = false) {
    page->events.push_back({kind, value, offset, other, text});
  }

 private:
  void told(std::size_t from, std::size_t end, bool copied = false) {
    told_from = from;
    told_end = end;
    told_copied = copied;
  }

  // E1h g c: the character g as it is; c is skipped unread.
  void escape(std::size_t at, std::size_t n) {
    if (n < 3)
      note(ScanEventKind::escape_unclosed, 0, at);
    else if (source[at + 2] != SRC_LITERAL)
      note(ScanEventKind::escape_unclosed, 0, at, at + 2);
  }

  TitleDirective title_;
};

}  // namespace

class PageReader {
 public:
  PageReader() : load_(tqc::SOURCE_BUFFER_SIZE), buffer_(tqc::PAGE_BUFFER_SIZE) {
    compiler_.page_buffer = buffer_.data();
    compiler_.observer.page = &page_;
  }

  const ScannedPage& run(const SourceView& source, std::size_t start, char (&file_title)[25],
                         const SourceReach& reach, bool with_stop_text) {
    source_ = source;
    start_ = start;
    reach_ = &reach;
    cut_short_ = false;
    with_stop_text_ = with_stop_text;
    compiler_.file_title_dest = file_title;
    CheckObserver& seen = compiler_.observer;
    seen.source = source;
    seen.file_title = file_title;
    seen.origin.clear();
    seen.stop_at = NO_OFFSET;
    seen.stop_result = tqc::PAGE_COMPLETE;
    seen.base = 0;
    page_.start = start;
    page_.end = 0;
    page_.text.clear();
    page_.origin.clear();
    page_.entry = PageEntry{};
    page_.titles.clear();
    page_.file_titles.clear();
    page_.events.clear();
    page_.result = tqc::PAGE_COMPLETE;
    page_.stop_offset = NO_OFFSET;
    page_.stop_lines = 0;
    page_.stop_text.clear();
    page_.stop_entry = PageEntry{};
    page_.stop_end = 0;
    load_end_noted_ = false;
    part_ = Part{};
    skipped_to_ = NO_OFFSET;
    failed_ = false;
    length_failed_ = false;
    load_end_ = start_ + tqc::page_load_length(source_.total, start_);
    more_after_load_ = load_end_ < source_.total && source_.total >= tqc::CHUNKED_SOURCE_LENGTH;
    compiler_.page_length = 0;
    compiler_.line_ends = 0;
    tqc::PageResult result = compile_from(start_);
    std::size_t end_offset = NO_OFFSET;  // of the form feed that ends the page
    for (;;) {
      if (cut_short_) break;
      std::size_t pos = seen.base + compiler_.read_index;
      bool at_window_end = seen.stop_at == seen.base + compiler_.loaded_length && compiler_.load_end_reached;
      if (more_after_load_ && !load_end_noted_ && compiler_.load_end_reached &&
          seen.base + compiler_.loaded_length == load_end_) {
        // The part read up to the end of tqc's load of the page, whose source
        // is longer: tqc stops the page as too long here, as it stands. The
        // part is read again past the load's end, so that what stands across
        // it is read whole.
        load_end_noted_ = true;
        fail(tqc::PAGE_TOO_LONG, load_end_, load_end_);
        undo_part();
        seen.note(ScanEventKind::load_too_long, 0, load_end_);
        result = compile_from(part_.pos);
        continue;
      }
      std::size_t window_end = seen.base + compiler_.loaded_length;
      if (compiler_.load_end_reached && window_end < source_.total && !part_.ends_early) {
        // Something may stand across the window's end: a construct still
        // being read there, or the last one told, unless that was plain
        // text. The part is read again up to its start, and the rest after.
        std::size_t before = seen.told_end < window_end ? seen.told_end
                             : seen.told_copied         ? window_end
                                                        : seen.told_from;
        if (before > part_.pos && before < window_end) {
          undo_part();
          result = compile_from(part_.pos, before);
          continue;
        }
      }
      if (result == tqc::PAGE_COMPLETE && !at_window_end) {
        end_offset = seen.stop_at;
        break;
      }
      if (result == tqc::PAGE_COMPLETE && pos >= source_.total) break;  // the end of the source
      // Else the end of a part of the page that is read on in, or a problem.
      if (result == tqc::PAGE_NUL_BYTE) {
        // A zero byte that ended a title has been noted with the title.
        if (!ended_title_at(seen.stop_at)) seen.note(ScanEventKind::zero_byte, 0, seen.stop_at);
        fail(result, seen.stop_at, pos);
      } else if (result == tqc::PAGE_UNCLOSED) {
        seen.note(ScanEventKind::hidden_unclosed, source_[seen.stop_at], seen.stop_at);
        fail(result, seen.stop_at, pos);
        pos = seen.stop_at + 1;  // read on as if the opening byte were not there
      } else if (result == tqc::PAGE_TOO_LONG) {
        if (!length_failed_) {
          length_failed_ = true;
          seen.note(ScanEventKind::too_long, 0, seen.stop_at);
          fail(result, seen.stop_at, pos);
        }
        pos = seen.stop_at;  // the byte that did not fit is taken on a fresh page buffer
        if (pos >= source_.total) break;
      }
      if (more_after_load_ && !load_end_noted_ && pos >= load_end_) {
        // Stopped at the load's end: the next byte read is past it.
        load_end_noted_ = true;
        fail(tqc::PAGE_TOO_LONG, load_end_, pos);
        seen.note(ScanEventKind::load_too_long, 0, load_end_);
      }
      if (pos - start_ >= SCAN_REACH) {
        end_offset = skip_rest(pos);
        break;
      }
      // Go on: the page text so far is kept, without its page end.
      take_text(result == tqc::PAGE_TOO_LONG);
      result = compile_from(pos);
    }
    finish(end_offset);
    return page_;
  }

 private:
  // What a part of the page (one compile from pos) found, to undo it.
  struct Part {
    std::size_t pos = 0;
    bool ends_early = false;  // read up to a construct that stood across a window's end
    std::size_t origins = 0, events = 0, titles = 0, file_titles = 0;
    std::uint16_t page_length = 0, line_ends = 0;
    PageEntry entry{};
    char file_title[25] = {};
  };

  // The part of the page from pos on, in a window of the source that ends
  // where tqc's load ends while it is ahead; past it, at a line end where
  // one comes late in a load's length, so that little stands across the
  // window's end, and at SCAN_REACH.
  tqc::PageResult compile_from(std::size_t pos, std::size_t before = NO_OFFSET) {
    part_.pos = pos;
    part_.ends_early = before != NO_OFFSET;
    compiler_.observer.told_from = compiler_.observer.told_end = pos;
    compiler_.observer.told_copied = false;
    part_.origins = compiler_.observer.origin.size();
    part_.events = page_.events.size();
    part_.titles = page_.titles.size();
    part_.file_titles = page_.file_titles.size();
    part_.page_length = compiler_.page_length;
    part_.line_ends = compiler_.line_ends;
    part_.entry = page_.entry;
    std::memcpy(part_.file_title, compiler_.file_title_dest, sizeof part_.file_title);

    // A source that tqc reads whole fits one window. Past the end of tqc's
    // load, the window holds as much as the compiler's source buffer, so
    // that the part read again across that end reads on past it.
    std::size_t end = source_.total < tqc::CHUNKED_SOURCE_LENGTH
                          ? source_.total
                          : std::min(source_.total, pos + tqc::SOURCE_BUFFER_SIZE);
    if (source_.end() < end) {
      source_ = reach_->more(end);
      compiler_.observer.source = source_;
    }
    if (source_.end() < end) {  // not read: the caller finds out why
      cut_short_ = true;
      end = std::max(pos, source_.end());
    }
    if (more_after_load_ && !load_end_noted_) {
      end = std::min(end, load_end_);
    } else if (end < source_.total) {
      const std::uint8_t* from = source_.at(std::max(pos + tqc::SOURCE_BUFFER_SIZE / 2, load_end_));
      const std::uint8_t* last = source_.at(end);
      while (last > from && last[-1] != SRC_LINE_FEED) --last;
      if (last > from) end = static_cast<std::size_t>(last - source_.bytes) + source_.base;
      if (pos < start_ + SCAN_REACH) end = std::min(end, start_ + SCAN_REACH);
    }
    end = std::min(end, before);
    load(pos, end - pos);
    return compiler_.compile_rest_of_page(&page_.entry);
  }

  void undo_part() {
    compiler_.observer.origin.resize(part_.origins);
    page_.events.resize(part_.events);
    page_.titles.resize(part_.titles);
    page_.file_titles.resize(part_.file_titles);
    compiler_.page_length = part_.page_length;
    compiler_.line_ends = part_.line_ends;
    page_.entry = part_.entry;
    std::memcpy(compiler_.file_title_dest, part_.file_title, sizeof part_.file_title);
  }

  void load(std::size_t from, std::size_t length) {
    if (length > 0) std::memcpy(load_.data(), source_.at(from), length);
    compiler_.source_buffer = load_.data();
    compiler_.loaded_length = static_cast<std::uint16_t>(length);
    compiler_.read_index = 0;
    compiler_.load_end_reached = false;
    compiler_.observer.base = from;
  }

  bool ended_title_at(std::size_t at) const {
    for (const auto* titles : {&page_.titles, &page_.file_titles})
      for (const TitleDirective& d : *titles)
        if (d.terminator_offset == at) return true;
    return false;
  }

  // The page text in page_buffer, up to its page end, goes to the page; with
  // fresh, page_buffer is emptied for the rest of the page.
  void take_text(bool fresh) {
    SourceOffsets& origin = compiler_.observer.origin;
    std::size_t kept = origin.size();
    if (fresh) {
      page_.text.insert(page_.text.end(), buffer_.begin(), buffer_.begin() + kept);
      page_.origin.insert(page_.origin.end(), origin.begin(), origin.end());
      origin.clear();
      compiler_.page_length = 0;
    } else {
      compiler_.page_length = static_cast<std::uint16_t>(kept);
    }
  }

  // The first problem of the page is what the compiler reports; what it
  // leaves is kept as it stands at that moment.
  void fail(tqc::PageResult result, std::size_t offset, std::size_t end) {
    if (failed_) return;
    failed_ = true;
    page_.result = result;
    page_.stop_offset = offset;
    page_.stop_lines = page_.entry.lines;
    page_.stop_entry = page_.entry;
    std::size_t kept = compiler_.observer.origin.size();
    if (with_stop_text_) {
      page_.stop_text = page_.text;
      page_.stop_text.insert(page_.stop_text.end(), buffer_.begin(), buffer_.begin() + kept);
      page_.stop_text.push_back(PT_PAGE_END);
    }
    page_.stop_entry.length = static_cast<std::uint16_t>(page_.text.size() + kept + 1);
    page_.stop_end = end;
  }

  // Past SCAN_REACH only the form feed that ends the page is looked for.
  std::size_t skip_rest(std::size_t pos) {
    compiler_.observer.note(ScanEventKind::rest_not_scanned, 0, pos);
    take_text(true);
    std::size_t at = reach_->far(pos);
    if (at >= source_.total) {
      skipped_to_ = source_.total;
      return NO_OFFSET;
    }
    skipped_to_ = at + 1;
    return at;
  }

  void finish(std::size_t end_offset) {
    CheckObserver& seen = compiler_.observer;
    std::size_t kept = seen.origin.size();
    if (skipped_to_ == NO_OFFSET) {
      page_.text.insert(page_.text.end(), buffer_.begin(), buffer_.begin() + kept);
      if (page_.origin.empty())
        page_.origin.swap(seen.origin);  // the page in one part: no copy
      else
        page_.origin.insert(page_.origin.end(), seen.origin.begin(), seen.origin.end());
      page_.end = seen.base + compiler_.read_index;
    } else {
      page_.end = skipped_to_;
    }
    page_.text.push_back(PT_PAGE_END);
    page_.origin.push_back(static_cast<std::uint32_t>(end_offset == NO_OFFSET ? source_.total : end_offset));
    page_.entry.length = static_cast<std::uint16_t>(page_.text.size());
    page_.entry.lines = static_cast<std::uint16_t>(compiler_.line_ends + 1);
    if (!failed_) {
      if (with_stop_text_) page_.stop_text = page_.text;
      page_.stop_entry = page_.entry;
      page_.stop_end = page_.end;
    }
  }

  SourceView source_;
  std::size_t start_ = 0;
  const SourceReach* reach_ = nullptr;
  bool cut_short_ = false;  // the source could not be read as far as the reading went
  bool with_stop_text_ = false;
  std::vector<std::uint8_t> load_;
  std::vector<std::uint8_t> buffer_;
  tqc::PageCompiler<CheckObserver> compiler_;
  ScannedPage page_;
  std::size_t load_end_ = 0;  // where tqc's load of the page ends
  bool more_after_load_ = false;
  bool load_end_noted_ = false;
  Part part_;
  std::size_t skipped_to_ = NO_OFFSET;
  bool failed_ = false;
  bool length_failed_ = false;
};

PageScanner::PageScanner() : reader_(std::make_unique<PageReader>()) {}
PageScanner::~PageScanner() = default;

const ScannedPage& PageScanner::read(const SourceView& source, std::size_t start, char (&file_title)[25],
                                     const SourceReach& reach, bool with_stop_text) {
  return reader_->run(source, start, file_title, reach, with_stop_text);
}

ScannedPage read_page(std::span<const std::uint8_t> source, std::size_t start, char (&file_title)[25]) {
  SourceView whole{source.data(), 0, source.size(), source.size()};
  SourceReach reach;
  reach.more = [&](std::size_t) { return whole; };
  reach.far = [&](std::size_t from) {
    const void* form_feed = std::memchr(source.data() + from, SRC_FORM_FEED, source.size() - from);
    return form_feed == nullptr
               ? source.size()
               : static_cast<std::size_t>(static_cast<const std::uint8_t*>(form_feed) - source.data());
  };
  PageReader reader;
  return reader.run(whole, start, file_title, reach, true);
}

}  // namespace tqtool
