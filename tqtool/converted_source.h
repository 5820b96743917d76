// The help source of a help text made again while the check reads it: the
// text is converted in a thread of its own, and the source handed over a
// piece at a time, so that only the pieces not yet read are kept. A second
// conversion beside it, which also keeps the place in the text of each
// byte, hands on those places, of which only those of the bytes that the
// check still looks at are kept: the check waits for it only when it asks
// for a place. The check of a long text then takes about as long as the
// longest of them, not all one after the other.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/input_file.h"
#include "tqtool/check_window.h"
#include "tqtool/diagnostics.h"
#include "tqtool/help_text.h"

namespace tqtool {

class ConvertedSource final : public SourceStream {
 public:
  // `size`: the bytes of source that the text gave when it was converted
  // before; `budget`: the conversion's budget as it was then, so that it
  // makes the same source.
  // `with_contents`: whether the text may list its pages with \contents.
  ConvertedSource(const tqsys::InputParts& text, std::size_t size, const DiagnosticBudget& budget,
                  bool with_contents);
  ~ConvertedSource() override;  // stops the conversion and waits for it
  ConvertedSource(const ConvertedSource&) = delete;
  ConvertedSource& operator=(const ConvertedSource&) = delete;

  // Starts the conversions; false when no thread can be had for them.
  bool start();
  // Waits for the conversions to end: with `whole`, after the whole source
  // was read, for all of it, and false when the text now gives another
  // size of source; otherwise it is stopped. false, with the reason in
  // *error, also when the text could not be read.
  bool finish(bool whole, std::string* error);

  std::size_t size() const override { return size_; }
  bool read(std::size_t offset, std::size_t length, std::uint8_t* into, std::size_t* got) override;
  void forget_before(std::size_t offset) override;
  std::string error() const override;

  // The place in the text of the source byte at `offset` (< size()), which
  // has been read and not forgotten.
  TextPosition at(std::size_t offset);
  // A place that none of the source bytes from `offset` on stands before
  // (line 0 for bytes whose places are forgotten).
  TextPosition least_from(std::size_t offset);

 private:
  struct Piece {
    std::size_t start = 0;
    std::string bytes;
  };
  // Runs of places, as the conversion hands them on, and the least place
  // from each run on in the block (once it is asked for).
  struct Places {
    std::vector<SourceOrigin::Run> runs;
    std::vector<TextPosition> least;
    std::size_t end = 0;  // the offset after the last run
  };

  // One conversion, in a thread of its own: of the bytes, or of their places.
  struct Conversion {
    ConvertedSource* source = nullptr;
    bool places = false;
    pthread_t thread{};
    bool running = false;
    bool done = false;  // under mutex_
    bool failed = false;
    std::string error;
  };
  static void* run(void* conversion);
  void convert(Conversion& conversion);
  bool start(Conversion& conversion);
  void join(Conversion& conversion);
  void put_source(std::string_view bytes);
  void put_places(std::span<const SourceOrigin::Run> runs, std::size_t end, TextPosition least_to_come);
  void drop_read_pieces();
  void drop_passed_places();
  // The least place from each run on, worked out once a least place is asked for.
  static const std::vector<TextPosition>& least_of(Places& places);
  // The first block of places_ that starts after `offset` (under mutex_).
  std::deque<Places>::iterator block_after(std::size_t offset);

  const tqsys::InputParts& text_;
  const std::size_t size_;
  const DiagnosticBudget budget_;
  const bool with_contents_;
  Conversion bytes_, places_of_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_: the pieces from the one that holds the bytes that may be
  // read again on, and their buffers once read, for the pieces to come.
  std::deque<Piece> pieces_;
  std::vector<std::string> spare_;
  std::size_t made_ = 0;       // source bytes handed over
  std::size_t read_to_ = 0;    // the end of the last read
  std::size_t wanted_to_ = 0;  // the end of the read that waits, if any
  // The places from those of the bytes the check still looks at on.
  std::deque<Places> places_;
  std::vector<Places> spare_places_;
  std::size_t placed_ = 0;     // source bytes whose places were handed over
  std::size_t forgotten_ = 0;  // the check needs no place before it
  TextPosition least_to_come_;
  bool waiting_for_places_ = false;
  bool draining_ = false;  // the whole source was read: what follows is only counted
};

}  // namespace tqtool
