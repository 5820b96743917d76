// The pages of a help source made a piece at a time, found as tqc pages it
// (each page's title and end, SourceCompileStream) in a thread of its own,
// so that what makes the source does not wait for the compile; where no
// thread can be had, as the pieces come.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/check.h"
#include "tqtool/help_text_compile.h"

namespace tqtool {

class SourcePaging {
 public:
  SourcePaging();
  ~SourcePaging();
  SourcePaging(const SourcePaging&) = delete;
  SourcePaging& operator=(const SourcePaging&) = delete;

  // The next bytes of the source.
  void add(std::string_view bytes);
  // The source ends: whether tqc compiles every page of it, and each page's
  // title and end.
  bool finish(SourcePages* pages);

 private:
  static void* run(void* self);
  void page_pieces();  // in the paging thread

  SourcePages pages_;
  SourceCompileStream compile_;
  pthread_t thread_{};
  bool running_ = false;
  bool finished_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_: the pieces not yet paged, and buffers for those to come.
  std::deque<std::string> pieces_;
  std::vector<std::string> spare_;
  std::size_t queued_ = 0;  // bytes in pieces_
  bool ended_ = false;
};

}  // namespace tqtool
