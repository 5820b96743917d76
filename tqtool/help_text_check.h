// The checks of a help source, made on the source that help text becomes and
// reported in the lines and columns (characters) of the help text, with the
// help text's own errors and warnings among them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/input_file.h"
#include "tqtool/check.h"

namespace tqtool {

// Whether a file is help text rather than a help source, by its name.
bool is_help_text_name(std::string_view name);

// Every diagnostic, in the order of the help text.
std::vector<Diagnostic> check_help_text(std::span<const std::uint8_t> text, const CheckOptions& options);

// The same for a text read a part at a time: it is converted once for its
// own diagnostics and the titles of its pages, then again, beside the
// check, while the check reads the source a page at a time; neither the
// text nor its source is held whole. (A source that tqc does not compile
// whole is put aside in unnamed temporary files instead, with the places in
// the text of its bytes, and read back.) The diagnostics go to the sink in
// the order of the help text. false when the text could not be read, or
// changed while it was read, with the reason in *error.
bool check_help_text_parts(const tqsys::InputParts& text, const CheckOptions& options,
                           const DiagnosticSink& sink, std::string* error);

}  // namespace tqtool
