/*
 * Converts a help text twice at once, in one thread for the source bytes and in another for their
 * places, and serves both to a reader through read(), at() and least_from(). One mutex and one
 * condition variable join the three: put_source and put_places wait when too far ahead, read() and
 * at() when what they need is not made yet. What read() and forget_before() have passed is dropped
 * and its buffers used again. start() comes first; finish(), which the destructor also calls, ends
 * both threads.
 */
#include "tqtool/converted_source.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "tqtool/help_text_pages.h"
#include "tqtool/tool_files.h"

namespace tqtool {

namespace {

// Source made and not yet read: the conversion waits beyond it, so that it
// runs ahead of the check by a few pieces only.
constexpr std::size_t MOST_UNREAD = std::size_t{1} << 19;
// The places kept before the first byte that the check still reads, and
// the most made ahead of it.
constexpr std::size_t PLACES_BEHIND = 4096;
constexpr std::size_t PLACES_AHEAD = std::size_t{1} << 20;
constexpr std::size_t SPARE_BUFFERS = 2;
constexpr std::size_t TEXT_PART = std::size_t{1} << 18;

}  // namespace

ConvertedSource::ConvertedSource(const tqsys::InputParts& text, std::size_t size,
                                 const DiagnosticBudget& budget, bool with_contents)
    : text_(text), size_(size), budget_(budget), with_contents_(with_contents) {}

// The threads use this object's members, so both must have ended before those go. After an earlier
// finish(), or with no thread started, the joins do nothing.
ConvertedSource::~ConvertedSource() {
  std::string ignored;
  finish(false, &ignored);
}

bool ConvertedSource::start() {
  bytes_.source = places_of_.source = this;
  places_of_.places = true;
  if (!start(bytes_)) return false;
  // Without the second thread the first is stopped and joined, so a false leaves none running.
  if (start(places_of_)) return true;
  std::string ignored;
  finish(false, &ignored);
  return false;
}

bool ConvertedSource::start(Conversion& conversion) {
  conversion.running = ::pthread_create(&conversion.thread, nullptr, &ConvertedSource::run, &conversion) == 0;
  return conversion.running;
}

void ConvertedSource::join(Conversion& conversion) {
  if (!conversion.running) return;
  ::pthread_join(conversion.thread, nullptr);
  conversion.running = false;
}

void* ConvertedSource::run(void* conversion) {
  Conversion& c = *static_cast<Conversion*>(conversion);
  c.source->convert(c);
  return nullptr;
}

void ConvertedSource::convert(Conversion& conversion) {
  TextToSource how;
  // Each conversion gets a copy of its own: the two run at once, and both must begin from the same
  // budget.
  DiagnosticBudget budget = budget_;
  how.budget = &budget;
  how.source_after_errors = true;
  if (conversion.places) {
    how.keep_origin = true;
    how.source = [](std::string_view) {};  // the other conversion's
    how.origin = [this](std::span<const SourceOrigin::Run> runs, std::size_t end, TextPosition least) {
      put_places(runs, end, least);
    };
  } else {
    how.source = [this](std::string_view bytes) { put_source(bytes); };
  }
  how.diagnostic = [](const TextDiagnostic&) {};  // said by the conversion before
  how.without_contents = !with_contents_;
  std::string error;
  // The text in parts smaller than the reading by parts takes: the more of
  // them, the less room the two conversions hold.
  auto parts = [&](const std::function<bool(std::string_view)>& part) {
    return read_input_by_parts(
        text_, [&](std::string_view bytes) { return !stopping_ && part(bytes); }, &error, TEXT_PART);
  };
  SourceFromText out;
  bool read = help_text_to_source_by(parts, how, &out);
  std::lock_guard lock(mutex_);
  // Set on failure too, and then notified: read() and at() wait for either their bytes or this,
  // and would otherwise wait for ever.
  conversion.done = true;
  if (!read) {
    conversion.failed = true;
    conversion.error = error;
  }
  changed_.notify_all();
}

void ConvertedSource::put_source(std::string_view bytes) {
  if (stopping_ || bytes.empty()) return;
  Piece piece;
  {
    std::unique_lock lock(mutex_);
    // A waiting read overrides the limit, or the two would wait for each other: for a read of
    // 600000 bytes from 0, made_ stops at 524288 with nothing read, and only made_ < wanted_to_
    // lets the conversion go on. The limit is tested before a piece is added, so a piece may pass
    // it.
    changed_.wait(
        lock, [&] { return stopping_ || draining_ || made_ < wanted_to_ || made_ - read_to_ < MOST_UNREAD; });
    if (stopping_) return;
    if (draining_) {
      made_ += bytes.size();
      return;
    }
    // Still right after the mutex is let go for the copy, since only this thread moves made_.
    piece.start = made_;
    if (!spare_.empty()) {
      piece.bytes.swap(spare_.back());
      spare_.pop_back();
    }
  }
  // Copied while the check reads on.
  piece.bytes.assign(bytes);
  std::lock_guard lock(mutex_);
  pieces_.push_back(std::move(piece));
  made_ += bytes.size();
  changed_.notify_all();
}

void ConvertedSource::put_places(std::span<const SourceOrigin::Run> runs, std::size_t end,
                                 TextPosition least_to_come) {
  if (stopping_) return;
  Places places;
  {
    // Not far ahead of the check's reading, unless it waits for a place.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return stopping_ || draining_ || waiting_for_places_ || placed_ < forgotten_ + PLACES_AHEAD;
    });
    if (stopping_ || draining_) return;
    if (!spare_places_.empty()) {
      places = std::move(spare_places_.back());
      spare_places_.pop_back();
    }
  }
  places.runs.assign(runs.begin(), runs.end());
  // A spare buffer still holds the least places of its old block, and least_of takes a list that
  // is not empty as worked out.
  places.least.clear();  // worked out when asked for
  places.end = end;
  std::lock_guard lock(mutex_);
  // Blocks without runs are left out, because the searches look at each block's first run.
  if (!places.runs.empty()) places_.push_back(std::move(places));
  placed_ = end;
  least_to_come_ = least_to_come;
  drop_passed_places();
  if (waiting_for_places_) changed_.notify_all();
}

void ConvertedSource::drop_passed_places() {
  // A block that ends at 10000 goes once forgotten_ reaches 14096.
  while (!places_.empty() && places_.front().end + PLACES_BEHIND <= forgotten_) {
    if (spare_places_.size() < SPARE_BUFFERS) spare_places_.push_back(std::move(places_.front()));
    places_.pop_front();
  }
}

const std::vector<TextPosition>& ConvertedSource::least_of(Places& places) {
  if (places.least.empty()) SourceOrigin::least_from_each(places.runs, &places.least);
  return places.least;
}

bool ConvertedSource::finish(bool whole, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (whole)
      draining_ = true;
    else
      stopping_ = true;
    changed_.notify_all();
  }
  // Joined with the mutex free, which the thread needs to go on, and before stopping_ is set: that
  // would cut the count of a whole source short of size_.
  join(bytes_);
  // The places of what was read are no longer asked for.
  stopping_ = true;
  {
    // stopping_ was set without the mutex. Taking it here means that a thread which tested its
    // condition just before is already asleep, so the notice cannot slip past it.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }
  join(places_of_);
  std::lock_guard lock(mutex_);
  if (bytes_.failed) {
    *error = bytes_.error;
    return false;
  }
  if (whole && made_ != size_) {
    *error = CHANGED_WHILE_READ;
    return false;
  }
  if (places_of_.failed && placed_ < size_) {
    *error = places_of_.error;
    return false;
  }
  return true;
}

void ConvertedSource::drop_read_pieces() {
  // A piece goes once no byte of it can be read again.
  while (!pieces_.empty()) {
    const Piece& first = pieces_.front();
    // Added on the left, as read_to_ - STREAM_REREAD would wrap round early in the source.
    if (first.start + first.bytes.size() + STREAM_REREAD > read_to_) break;
    if (spare_.size() < SPARE_BUFFERS) spare_.push_back(std::move(pieces_.front().bytes));
    pieces_.pop_front();
  }
}

bool ConvertedSource::read(std::size_t offset, std::size_t length, std::uint8_t* into, std::size_t* got) {
  std::unique_lock lock(mutex_);
  if (!bytes_.done && made_ < offset + length) {
    // Needs no reset: once made_ has reached it, it no longer lifts the limit.
    wanted_to_ = offset + length;  // however much it is
    changed_.notify_all();
    changed_.wait(lock, [&] { return bytes_.done || made_ >= offset + length; });
  }
  if (bytes_.failed) return false;
  // Short only at the end of what was made: with made_ 1000, 200 bytes from 900 give 100, and an
  // offset past made_ gives 0 instead of wrapping.
  std::size_t n = made_ > offset ? std::min(length, made_ - offset) : 0;
  std::size_t copied = 0;
  // A read may span pieces: of two with 300 bytes each, 100 bytes from 250 take the last 50 of the
  // first and the first 50 of the second.
  for (const Piece& piece : pieces_) {
    std::size_t piece_end = piece.start + piece.bytes.size();
    if (copied == n) break;
    if (piece_end <= offset + copied) continue;
    if (offset + copied < piece.start) break;  // no longer kept: not read so
    std::size_t from = offset + copied - piece.start;
    std::size_t k = std::min(n - copied, piece.bytes.size() - from);
    std::memcpy(into + copied, piece.bytes.data() + from, k);
    copied += k;
  }
  *got = copied;
  // Reading an earlier part again does not move the mark back.
  read_to_ = std::max(read_to_, offset + copied);
  drop_read_pieces();
  changed_.notify_all();
  return true;
}

void ConvertedSource::forget_before(std::size_t offset) {
  std::lock_guard lock(mutex_);
  forgotten_ = std::max(forgotten_, offset);
  drop_passed_places();
  changed_.notify_all();
}

// Tells of the byte conversion only; a failure of the places comes out through finish().
std::string ConvertedSource::error() const {
  std::lock_guard lock(mutex_);
  return bytes_.error;
}

TextPosition ConvertedSource::at(std::size_t offset) {
  std::unique_lock lock(mutex_);
  // The flag lets put_places run past PLACES_AHEAD until this offset is placed; lowering it
  // afterwards puts the limit back.
  if (placed_ <= offset && !places_of_.done) {
    waiting_for_places_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return places_of_.done || placed_ > offset; });
    waiting_for_places_ = false;
    changed_.notify_all();
  }
  auto block = block_after(offset);
  if (block == places_.begin()) return {};
  --block;
  return SourceOrigin::in_run(block->runs[SourceOrigin::run_holding(block->runs, offset)], offset);
}

TextPosition ConvertedSource::least_from(std::size_t offset) {
  std::lock_guard lock(mutex_);
  // Of bytes whose places are forgotten (a diagnostic held back by the
  // check until its end), nothing is known: no place is above it.
  if (offset < placed_ && (places_.empty() || offset < places_.front().runs.front().start))
    return TextPosition{0, 0};
  // The least of three: the places still to come, the rest of the block that holds the offset, and
  // each later block as a whole. It does not wait for places.
  TextPosition least = least_to_come_;
  auto block = block_after(offset);
  if (block != places_.begin() && offset < std::prev(block)->end) {
    Places& p = *std::prev(block);
    std::size_t r = SourceOrigin::run_holding(p.runs, offset);
    // The offset may stand inside its run, so that run counts from the offset on, and the stored
    // least places serve only from the next run.
    least = std::min(least, SourceOrigin::in_run(p.runs[r], offset));
    if (r + 1 < p.runs.size()) least = std::min(least, least_of(p)[r + 1]);
  }
  for (auto it = block; it != places_.end(); ++it) least = std::min(least, least_of(*it).front());
  return least;
}

// Blocks lie in rising order, so the one before the result is the one that may hold the offset:
// with blocks from 0, 4000 and 9000, offset 4000 gives the block at 9000. The iterator holds only
// while the mutex is kept.
std::deque<ConvertedSource::Places>::iterator ConvertedSource::block_after(std::size_t offset) {
  return std::upper_bound(places_.begin(), places_.end(), offset,
                          [](std::size_t o, const Places& p) { return o < p.runs.front().start; });
}

}  // namespace tqtool
