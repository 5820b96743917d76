// Help text turned into help source a part at a time: the text is given in
// parts of any size (a line, a UTF-8 sequence or a CR LF may be cut between
// two), converted a line at a time, and the source is handed on in large
// pieces as it is made, so that neither the text nor the source is held
// whole. help_text_to_source is this with the whole text as its one part.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tqtool/diagnostics.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_compile.h"

namespace tqtool {

// Gives the help text from its start, a part at a time, to `part`, until it
// ends or `part` returns false; false when the text cannot be read.
using TextParts = std::function<bool(const std::function<bool(std::string_view part)>& part)>;

// Where the origins of a source handed on go: runs of SourceOrigin, in
// source order, the offset after the last of them, and a place in the text
// that no origin still to come stands before (the origins of a text are
// not in text order everywhere: a line feed stands at the end of the line
// before it, a filled paragraph is given once it ends).
using OriginSink =
    std::function<void(std::span<const SourceOrigin::Run> runs, std::size_t end, TextPosition least_to_come)>;

struct TextToSource {
  // SourceFromText::origin, with the source held whole; with `source`, the
  // origins go to `origin` instead.
  bool keep_origin = false;
  DiagnosticBudget* budget = nullptr;  // the diagnostics kept, and where the conversion stops
  // With `source`, the source goes there a large piece at a time while the
  // text has shown no error and tqc would compile it so far, instead of
  // into SourceFromText::source (and no origin is kept).
  std::function<void(std::string_view)> source;
  // With `source`: all of it goes there, after an error in the text too,
  // with the characters in error left out, as the check reads it; and
  // with keep_origin, the origins of what went there go to `origin`.
  bool source_after_errors = false;
  OriginSink origin;
  // With `diagnostic`, each diagnostic kept goes there in its order, as soon
  // as no later one can come before it, instead of into
  // SourceFromText::diagnostics; the unclosed marks are then not listed.
  std::function<void(const TextDiagnostic&)> diagnostic;
  // Set to whether the quick look found a line that may be a \contents
  // line; with without_contents, the text is known to hold none, and the
  // look is not made.
  bool* contents_found = nullptr;
  bool without_contents = false;
};

// Converts the text, reading it twice when it lists its pages with
// \contents (the titles are taken from the first reading) and once more for
// a quick look for such a line. With `compiled`, the source (without
// errors) is compiled as tqc would compile it, as it is made, and the
// compile's end put there. false when the text could not be read.
bool help_text_to_source_by(const TextParts& text, const TextToSource& how, SourceFromText* out,
                            CompiledSource* compiled = nullptr);

}  // namespace tqtool
