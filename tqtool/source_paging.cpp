/*
 * Hands source pieces from the caller to a paging thread through a queue bounded by bytes, and
 * gives the pages back once that thread is joined. mutex_ guards the queue, the spare buffers and
 * the end flag; compile_ and pages_ need no lock, since the caller touches them only after the
 * join or when no thread was started. Calls of add come before finish.
 */
#include "tqtool/source_paging.h"

#include <utility>

namespace tqtool {

namespace {

// Bytes handed over and not yet paged: beyond them, add waits.
constexpr std::size_t MOST_QUEUED = std::size_t{1} << 20;
constexpr std::size_t SPARE_BUFFERS = 4;

}  // namespace

SourcePaging::SourcePaging() : compile_(&pages_.titles, &pages_.ends) {
  running_ = ::pthread_create(&thread_, nullptr, &SourcePaging::run, this) == 0;
}

SourcePaging::~SourcePaging() {
  SourcePages ignored;
  finish(&ignored);
}

void* SourcePaging::run(void* self) {
  static_cast<SourcePaging*>(self)->page_pieces();
  return nullptr;
}

void SourcePaging::page_pieces() {
  std::string piece;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      if (!piece.empty() && spare_.size() < SPARE_BUFFERS) spare_.push_back(std::move(piece));
      changed_.wait(lock, [&] { return ended_ || !pieces_.empty(); });
      if (pieces_.empty()) return;  // ended, and all paged
      piece = std::move(pieces_.front());
      pieces_.pop_front();
      queued_ -= piece.size();
      changed_.notify_all();
    }
    compile_.add(piece);
  }
}

void SourcePaging::add(std::string_view bytes) {
  if (!running_) {
    compile_.add(bytes);
    return;
  }
  std::string piece;
  {
    std::unique_lock lock(mutex_);
    // Tested before the new piece is counted, so the queue can pass MOST_QUEUED by up to one
    // piece, and a piece larger than the limit still gets in.
    changed_.wait(lock, [&] { return queued_ < MOST_QUEUED; });
    if (!spare_.empty()) {
      piece = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  piece.assign(bytes);  // copied while the paging goes on
  std::lock_guard lock(mutex_);
  queued_ += piece.size();
  pieces_.push_back(std::move(piece));
  changed_.notify_all();
}

bool SourcePaging::finish(SourcePages* pages) {
  if (running_) {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      changed_.notify_all();
    }
    ::pthread_join(thread_, nullptr);
    running_ = false;
  }
  // The destructor calls finish again, so compile_ is finished only the first time.
  if (!finished_) {
    finished_ = true;
    compile_.finish();
  }
  *pages = std::move(pages_);
  spare_.clear();
  return compile_.result().result == SourceCompileResult::complete;
}

}  // namespace tqtool
