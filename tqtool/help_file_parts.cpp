/*
 * Gives out a help file's header, index and page texts, either from file_, held in memory, or
 * piece by piece through input_ when that is set. With input_, read_index must come before head(),
 * since it fills head_.
 */
#include "tqtool/help_file_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "format/help_file_reader.h"
#include "tqtool/tool_files.h"

namespace tqtool {

// The bytes from offset on, at most length of them, into bytes.
bool HelpFileParts::read(std::uint64_t offset, std::size_t length, std::string* bytes) {
  bytes->resize(length);
  std::size_t got = 0;
  if (!input_->read(offset, length, bytes->data(), &got)) {
    error_ = std::strerror(errno);
    return false;
  }
  // Input that ends early is no failure; the string is just shorter than asked.
  bytes->resize(got);
  return true;
}

bool HelpFileParts::read_index() {
  if (input_ == nullptr) return true;
  if (!read(0, HELP_HEADER_SIZE, &head_)) return false;
  // The header must be read first, for its page count tells how far the index reaches. The second
  // read starts at 0 again, so that head_ holds both.
  std::size_t index_end = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * read_help_header(byte_span(head_)).page_count;
  return read(0, index_end, &head_);
}

std::span<const std::uint8_t> HelpFileParts::head() const {
  if (input_ != nullptr) return byte_span(head_);
  std::size_t index_end = HELP_HEADER_SIZE + PAGE_ENTRY_SIZE * read_help_header(file_).page_count;
  return file_.first(std::min(index_end, file_.size()));
}

std::optional<std::span<const std::uint8_t>> HelpFileParts::page_text(const PageEntry& entry) {
  if (input_ == nullptr) return page_text_in_file(file_, entry);
  // The buffer only grows, so that a page's read fills no bytes first.
  if (page_.size() < entry.length) page_.resize(entry.length);
  std::size_t got = 0;
  if (!input_->read(entry.offset, entry.length, page_.data(), &got)) {
    error_ = std::strerror(errno);
    return std::nullopt;
  }
  // The buffer may be longer than this page: after one of 500 bytes, a page of 200 gives only the
  // first 200.
  return byte_span(page_).first(got);
}

}  // namespace tqtool
