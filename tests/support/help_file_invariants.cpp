/*
 * Turns the problems found in a help file into one test result with a line for each, and tells
 * separately whether a file begins with a complete header.
 */
#include "tests/support/help_file_invariants.h"

#include <span>

#include "format/help_file_reader.h"

testing::AssertionResult help_file_invariants_hold(const std::vector<std::uint8_t>& file) {
  std::vector<HelpFileProblem> problems = find_help_file_problems(file);
  if (problems.empty()) return testing::AssertionSuccess();
  testing::AssertionResult failure = testing::AssertionFailure() << "help file:";
  for (const HelpFileProblem& problem : problems) {
    failure << "\n  " << help_file_fault_name(problem.fault) << ": ";
    if (problem.page) failure << "page " << *problem.page << ": ";
    failure << problem.text;
  }
  return failure;
}

bool help_header_written(const std::string& file) {
  std::span bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  // The size is tested first, so that read_help_header is not called with fewer bytes than a
  // header has.
  return file.size() >= HELP_HEADER_SIZE && help_magic_matches(read_help_header(bytes));
}
