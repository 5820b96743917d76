// The compile driver: loads the source, has each page compiled, keeps the
// page texts in the temporary file and assembles the help file.
#pragma once

#include <cstdint>

#include "compiler/run_state.h"
#include "format/help_format.h"

namespace tqc {

inline constexpr std::uint32_t CHUNKED_SOURCE_LENGTH = 65300;  // from here on the source is read in loads
inline constexpr std::uint16_t LOAD_LENGTH = 65100;            // one load in chunked mode
inline constexpr std::uint16_t RELOAD_INDEX = 45000;           // a page ending past it brings a new load
inline constexpr std::uint32_t END_SLACK = 5;                  // fewer bytes left after a page: the end
inline constexpr std::size_t TEMP_GATHER_SIZE = 256 * 1024;    // page texts written to it in one piece
inline constexpr std::size_t READ_AHEAD = 512 * 1024;          // source read at once beyond a load's room
inline constexpr std::uint32_t COPY_PIECE = READ_AHEAD;        // pieces of the copy by hand, in that space

// Compiles the run's input_file into its output_file, once in a run, which
// begins with a fresh RunState. true when the help file was written; false
// after a page problem or a failed file operation, with output_file left
// empty and the message printed. header_image's page count is 0 after a
// failed compile.
bool compile_source(RunState& run);

}  // namespace tqc
