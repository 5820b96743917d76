#include "tqtool/help_text_check.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "system/file_descriptor.h"
#include "tqtool/check_window.h"
#include "tqtool/converted_source.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"
#include "tqtool/help_text_pages.h"
#include "tqtool/source_paging.h"
#include "tqtool/tool_files.h"

namespace tqtool {

namespace {

// What the checks say of bytes that help text never leaves in its source:
// the tabs in it keep blank runs apart and lengthen a short last page, and
// every other character is written through the literal escape.
bool cannot_concern_help_text(CheckKind kind) {
  switch (kind) {
    case CheckKind::tab:
    case CheckKind::control_byte:
    case CheckKind::utf8_run:
    case CheckKind::high_byte:
    case CheckKind::escape:
    case CheckKind::hidden_stretch_text:
    case CheckKind::crlf_line_ends:
    case CheckKind::lone_cr_line_ends:
      return true;
    default:
      return false;
  }
}

// Which diagnostics of the converted source concern the user of the text.
std::function<bool(CheckKind, std::size_t, int)> wanted_on_text(const SourceFromText& converted,
                                                                const PositionOf& position_of) {
  return [&converted, position_of](CheckKind kind, std::size_t offset, int page) {
    if (cannot_concern_help_text(kind)) return false;
    // A page that its contents made too long has its error at the \contents line.
    if (kind == CheckKind::page_too_long && page == converted.contents_too_long_page) return false;
    // A mark left open on its line has been reported as the error it is,
    // and so has what follows from it: a link that runs to the line end
    // leads nowhere because it is open.
    if (kind == CheckKind::link_no_page || kind == CheckKind::link_empty) {
      SourcePosition p = position_of(offset);
      TextPosition at{static_cast<std::uint32_t>(p.line), static_cast<std::uint32_t>(p.column)};
      return std::find(converted.unclosed_marks.begin(), converted.unclosed_marks.end(), at) ==
             converted.unclosed_marks.end();
    }
    if (kind != CheckKind::style_not_closed) return true;
    std::uint32_t line = static_cast<std::uint32_t>(position_of(offset).line);
    return !std::binary_search(converted.unclosed_mark_lines.begin(), converted.unclosed_mark_lines.end(),
                               line);
  };
}

std::vector<Diagnostic> text_diagnostics(const SourceFromText& converted) {
  std::vector<Diagnostic> found;
  for (const TextDiagnostic& d : converted.diagnostics)
    found.push_back({d.severity == TextSeverity::error ? Severity::error : Severity::warning,
                     d.kind,
                     0,
                     {d.at.line, d.at.column},
                     -1,
                     d.message});
  return found;
}

// The order of the help text; those at one place in the order they came.
void sort_by_place(std::vector<Diagnostic>* found) {
  std::stable_sort(found->begin(), found->end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.position < b.position; });
}

// The diagnostics of the text, and those of its source as the check finds
// them, handed on in the order of the help text (those at one place: the
// text's first, then the source's in the order they came), each as soon as
// nothing found later can come before it.
class PlaceOrder {
 public:
  PlaceOrder(std::vector<Diagnostic> text, const DiagnosticSink& sink) : text_(std::move(text)), sink_(sink) {
    sort_by_place(&text_);
  }
  // One of the source's.
  void add(Diagnostic d) {
    auto at = std::upper_bound(held_.begin(), held_.end(), d.position,
                               [](const SourcePosition& p, const Diagnostic& h) { return p < h.position; });
    held_.insert(at, std::move(d));
  }
  // Hands on what stands at `least` or before, where nothing found later
  // stands (all of it without `least`).
  void release(const SourcePosition* least) {
    for (;;) {
      bool from_text =
          next_ < text_.size() && (held_.empty() || !(held_.front().position < text_[next_].position));
      const Diagnostic* d = from_text ? &text_[next_] : held_.empty() ? nullptr : &held_.front();
      if (d == nullptr || (least != nullptr && *least < d->position)) return;
      sink_(*d);
      if (from_text)
        ++next_;
      else
        held_.pop_front();
    }
  }

 private:
  std::vector<Diagnostic> text_;
  std::size_t next_ = 0;
  std::deque<Diagnostic> held_;  // in the order they go out
  const DiagnosticSink& sink_;
};

// The origins of a converted source, as they are made, in a file of their
// own: blocks of runs, of which the first offsets and one block at a time
// are held, so that the place of any source byte is found with a read.
class OriginSpool {
 public:
  using Run = SourceOrigin::Run;
  explicit OriginSpool(int fd) : fd_(fd) {}

  void add(std::span<const Run> runs, std::size_t end) {
    for (const Run& run : runs) {
      if (block_.size() == BLOCK) write_block();
      block_.push_back(run);
    }
    size_ = end;
  }
  // false with errno set when they could not all be written.
  bool finish() {
    if (!block_.empty()) write_block();
    // The first place of each block from then on, for least_from.
    for (std::size_t b = least_.size(); b-- > 1;) least_[b - 1] = std::min(least_[b - 1], least_[b]);
    return error_ == 0 || (errno = error_, false);
  }

  std::size_t size() const { return size_; }
  // The place of the byte at `offset` (< size()).
  TextPosition at(std::size_t offset) {
    std::size_t r = run_of(offset);
    return SourceOrigin::in_run(block_[r], offset);
  }
  // The first place in the text of the bytes from `offset` (< size()) on.
  TextPosition least_from(std::size_t offset) {
    std::size_t r = run_of(offset);
    TextPosition least = SourceOrigin::in_run(block_[r], offset);
    if (r + 1 < block_least_.size()) least = std::min(least, block_least_[r + 1]);
    if (loaded_ + 1 < least_.size()) least = std::min(least, least_[loaded_ + 1]);
    return least;
  }
  // The reason a block could not be read back, or 0.
  int error() const { return error_; }

 private:
  static constexpr std::size_t BLOCK = 4096;  // runs

  // The run that holds the byte at `offset`, in its block, which is read.
  std::size_t run_of(std::size_t offset) {
    std::size_t b =
        static_cast<std::size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), offset) - firsts_.begin()) -
        1;
    if (b != loaded_) {
      std::size_t n = b + 1 < firsts_.size() ? BLOCK : last_count_;
      block_.resize(n);
      loaded_ = b;
      if (!tqsys::read_exactly_at(fd_, block_.data(), n * sizeof(Run),
                                  std::uint64_t{b} * BLOCK * sizeof(Run))) {
        error_ = errno;
        block_.assign(1, Run{firsts_[b], {}, 0});
      }
      SourceOrigin::least_from_each(block_, &block_least_);
    }
    return SourceOrigin::run_holding(block_, offset);
  }

  void write_block() {
    if (error_ == 0 &&
        !tqsys::write_all(fd_, reinterpret_cast<const char*>(block_.data()), block_.size() * sizeof(Run)))
      error_ = errno != 0 ? errno : EIO;
    firsts_.push_back(block_.front().start);
    least_.push_back(std::min_element(block_.begin(), block_.end(), [](const Run& a, const Run& b) {
                       return a.at < b.at;
                     })->at);
    last_count_ = block_.size();
    block_.clear();
  }

  int fd_;
  std::vector<Run> block_;  // being written, then the one read back
  // Of each block: the offset of its first byte, and the first place of
  // its bytes and those after it; of the block read back, the first place
  // from each run on.
  std::vector<std::size_t> firsts_;
  std::vector<TextPosition> least_, block_least_;
  std::size_t last_count_ = 0;
  std::size_t loaded_ = SIZE_MAX;
  std::size_t size_ = 0;
  int error_ = 0;
};

// The whole text from `text`, for where no temporary file can be had.
bool read_whole(const tqsys::InputParts& text, std::string* bytes, std::string* error) {
  bytes->assign(static_cast<std::size_t>(text.size()), '\0');
  return read_input_exactly(text, 0, bytes->size(), bytes->data(), error);
}

}  // namespace

bool is_help_text_name(std::string_view name) { return name.size() > 4 && name.ends_with(".tqt"); }

std::vector<Diagnostic> check_help_text(std::span<const std::uint8_t> text, const CheckOptions& options) {
  SourceFromText converted = help_text_to_source(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), true, options.budget);
  std::vector<Diagnostic> found = text_diagnostics(converted);
  if (options.budget != nullptr && options.budget->stopped()) return found;
  CheckOptions on_text = options;
  on_text.position_of = [&](std::size_t offset) {
    if (converted.origin.empty()) return SourcePosition{};
    const TextPosition& at = converted.origin[std::min(offset, converted.origin.size() - 1)];
    return SourcePosition{at.line, at.column};
  };
  on_text.wanted = wanted_on_text(converted, on_text.position_of);
  const auto* source = reinterpret_cast<const std::uint8_t*>(converted.source.data());
  for (Diagnostic& d : check_source({source, converted.source.size()}, on_text))
    found.push_back(std::move(d));
  sort_by_place(&found);
  return found;
}

namespace {

// The check with the converted source and its origins put aside in
// temporary files, and read back: for a source that tqc does not compile
// as a whole (the first pass of the check then reads it its own way), and
// where no thread can be had.
bool check_through_files(const tqsys::InputParts& text, const CheckOptions& options,
                         const DiagnosticSink& sink, std::string* error) {
  tqsys::Descriptor source_file(tqsys::unnamed_temporary_file());
  tqsys::Descriptor origin_file(source_file.get() >= 0 ? tqsys::unnamed_temporary_file() : -1);
  const DiagnosticBudget budget_before = options.budget != nullptr ? *options.budget : DiagnosticBudget();
  // Where the converted source and its origins cannot be put aside, the
  // text is checked held whole.
  auto held_whole = [&] {
    if (options.budget != nullptr) *options.budget = budget_before;
    std::string bytes;
    if (!read_whole(text, &bytes, error)) return false;
    for (const Diagnostic& d : check_help_text(byte_span(bytes), options)) sink(d);
    return true;
  };
  if (origin_file.get() < 0) return held_whole();

  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    return read_input_by_parts(text, part, error);
  };
  OriginSpool origins(origin_file.get());
  int write_error = 0;
  TextToSource how;
  how.keep_origin = true;
  how.budget = options.budget;
  how.source_after_errors = true;
  how.source = [&](std::string_view bytes) {
    if (write_error == 0 && !tqsys::write_all(source_file.get(), bytes.data(), bytes.size()))
      write_error = errno != 0 ? errno : EIO;
  };
  how.origin = [&](std::span<const SourceOrigin::Run> runs, std::size_t end, TextPosition) {
    origins.add(runs, end);
  };
  SourceFromText converted;
  if (!help_text_to_source_by(parts, how, &converted)) return false;
  if (write_error != 0 || !origins.finish()) return held_whole();

  std::vector<Diagnostic> found = text_diagnostics(converted);
  if (options.budget != nullptr && options.budget->stopped()) {
    for (const Diagnostic& d : found) sink(d);
    return true;
  }
  tqsys::InputParts source;
  if (!source.adopt(source_file.release())) return held_whole();
  CheckOptions on_text = options;
  on_text.position_of = [&](std::size_t offset) {
    if (origins.size() == 0) return SourcePosition{};
    TextPosition at = origins.at(std::min(offset, origins.size() - 1));
    return SourcePosition{at.line, at.column};
  };
  on_text.wanted = wanted_on_text(converted, on_text.position_of);
  // The check hands its diagnostics on in source order: none found later
  // stands before the first place of the bytes from the last one's on.
  PlaceOrder order(std::move(found), sink);
  std::string check_error;
  bool checked = check_source_parts(
      source, on_text,
      [&](const Diagnostic& d) {
        order.add(d);
        if (origins.size() == 0) return;
        TextPosition least = origins.least_from(std::min(d.offset, origins.size() - 1));
        SourcePosition at{least.line, least.column};
        order.release(&at);
      },
      &check_error);
  if (!checked || origins.error() != 0) {
    *error = "its source could not be read back: " +
             (checked ? std::string(std::strerror(origins.error())) : check_error);
    return false;
  }
  order.release(nullptr);
  return true;
}

// Whether more than one processor is at hand: the conversions beside the
// check would otherwise only take turns with it, and putting the source
// aside costs less than making it twice more.
bool processors_to_share() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 1;
  return ::sysconf(_SC_NPROCESSORS_ONLN) > 1;
}

// What the first conversion of a text tells: its own diagnostics, the size
// of its source, whether it may list its pages, and the pages as tqc pages
// them, when it compiles them all.
struct FirstConversion {
  SourceFromText converted;
  std::size_t size = 0;
  bool with_contents = false;
  SourcePages pages;
  bool compiles = false;
};

bool convert_first(const tqsys::InputParts& text, DiagnosticBudget* budget, FirstConversion* first,
                   std::string* error) {
  SourcePaging paging;
  TextToSource how;
  how.budget = budget;
  how.source_after_errors = true;
  how.source = [&](std::string_view bytes) {
    first->size += bytes.size();
    paging.add(bytes);
  };
  how.contents_found = &first->with_contents;
  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    return read_input_by_parts(text, part, error);
  };
  if (!help_text_to_source_by(parts, how, &first->converted)) return false;
  first->compiles = paging.finish(&first->pages);
  std::string().swap(first->converted.source);  // its room: the source went to the paging
  return true;
}

}  // namespace

bool check_help_text_parts(const tqsys::InputParts& text, const CheckOptions& options,
                           const DiagnosticSink& sink, std::string* error) {
  const DiagnosticBudget budget_before = options.budget != nullptr ? *options.budget : DiagnosticBudget();
  auto through_files = [&] {
    if (options.budget != nullptr) *options.budget = budget_before;
    return check_through_files(text, options, sink, error);
  };
  if (!processors_to_share()) return check_through_files(text, options, sink, error);
  // The first conversion: the text's own diagnostics, and the pages of its
  // source as tqc pages it, their titles for the links.
  FirstConversion first;
  if (!convert_first(text, options.budget, &first, error)) return false;
  const SourceFromText& converted = first.converted;
  const std::size_t size = first.size;
  std::vector<Diagnostic> found = text_diagnostics(converted);
  if (options.budget != nullptr && options.budget->stopped()) {
    for (const Diagnostic& d : found) sink(d);
    return true;
  }
  // A page that tqc does not compile is read by the check in a way of its own.
  if (!first.compiles) return through_files();

  // The source made again, and checked as it is made.
  ConvertedSource again(text, size, budget_before, first.with_contents);
  if (!again.start()) return through_files();
  CheckOptions on_text = options;
  on_text.position_of = [&](std::size_t offset) {
    if (size == 0) return SourcePosition{};
    TextPosition at = again.at(std::min(offset, size - 1));
    return SourcePosition{at.line, at.column};
  };
  on_text.wanted = wanted_on_text(converted, on_text.position_of);
  PlaceOrder order(std::move(found), sink);
  std::string check_error;
  bool checked = check_source_stream(
      again, first.pages, on_text,
      [&](const Diagnostic& d) {
        order.add(d);
        if (size == 0) return;
        TextPosition least = again.least_from(std::min(d.offset, size - 1));
        SourcePosition at{least.line, least.column};
        order.release(&at);
      },
      &check_error);
  const bool stopped = options.budget != nullptr && options.budget->stopped();
  if (!again.finish(checked && !stopped, error)) return false;
  if (!checked) {
    *error = check_error;
    return false;
  }
  order.release(nullptr);
  return true;
}

}  // namespace tqtool
