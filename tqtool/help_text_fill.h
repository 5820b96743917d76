// Filled paragraphs of help text: the words of a paragraph set anew into
// lines of at most FILL_COLUMNS columns, as the help window shows them
// without a row left over.
#pragma once

#include <span>
#include <vector>

#include "format/text_area.h"
#include "tqtool/help_text.h"
#include "tqtool/help_text_lines.h"

namespace tqtool {

// A line of exactly the text area's width is followed by an empty row in the
// help window, so a filled line stays one column short of it.
inline constexpr int FILL_COLUMNS = TEXT_COLS - 1;

// A line that filling keeps as it stands and that parts paragraphs: one
// with a box-drawing character (a table or a frame), a title, or a page end.
bool is_kept_line(const TextLine& line);

// A line of blanks only, or none: it ends a paragraph.
bool is_blank_line(const TextLine& line);

// The columns of the page line that a line's leading blanks take.
int indent_columns(const TextLine& line);

// The lines of one paragraph filled: the first keeps its indent, the others
// take the indent of the paragraph's second line. Words are parted at
// blanks; a link is one word with its blanks, and emphasis that goes on
// past a line end is closed there and opened again on the next line. A word
// wider than a line stands whole on a row of its own, with a warning.
std::vector<TextLine> fill_paragraph(std::span<const TextLine> paragraph,
                                     std::vector<TextDiagnostic>* diagnostics);

}  // namespace tqtool
