// The checks that every help file written by tqc must pass: the layout of
// the header and the page index, and the page text rules the viewer relies on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Success when the file is a well-formed help file: header fields, index
// offsets chained from data_offset, max_page_length, the file size, and in
// every page text a single final page end, lines = line ends + 1, complete
// space runs and glyph triples, and no code that is never written.
testing::AssertionResult help_file_invariants_hold(const std::vector<std::uint8_t>& file);

// Whether the file holds a whole header with the magic: what the compiler
// writes last, so that a help file cut short never passes for a whole one.
bool help_header_written(const std::string& file);
