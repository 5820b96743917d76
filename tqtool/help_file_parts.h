// A help file read a part at a time: its header and index first, which hold
// the titles that links lead to, then each page's text when it is wanted,
// so that only one page of a file is held at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "format/help_format.h"
#include "system/input_file.h"

namespace tqtool {

class HelpFileParts {
 public:
  // The parts of a file that is open, or of one in memory.
  explicit HelpFileParts(const tqsys::InputParts& input) : input_(&input) {}
  explicit HelpFileParts(std::span<const std::uint8_t> file) : file_(file) {}

  // Reads the header and the index records that the file holds; false when
  // the file cannot be read, with the reason in error().
  bool read_index();
  // The file up to the end of its index, or to its end when it ends first.
  std::span<const std::uint8_t> head() const;
  std::uint64_t size() const { return input_ != nullptr ? input_->size() : file_.size(); }
  // The page's text as page_text_in_file gives it of the whole file, valid
  // until the next page is asked for; none when it cannot be read.
  std::optional<std::span<const std::uint8_t>> page_text(const PageEntry& entry);
  // Why a part could not be read, or empty.
  const std::string& error() const { return error_; }

 private:
  bool read(std::uint64_t offset, std::size_t length, std::string* bytes);

  const tqsys::InputParts* input_ = nullptr;
  std::span<const std::uint8_t> file_;  // when there is no input
  std::string head_, page_, error_;
};

}  // namespace tqtool
