// The bytes of a help file made from compiled pages, laid out as the
// compile driver writes them: the header, the page index with its chained
// offsets, the page texts.
#pragma once

#include <string>

#include "tqtool/help_text.h"

namespace tqtool {

// The pages must be those of a complete compile: at least one, at most
// MAX_HELP_PAGES, each text at most MAX_PAGE_TEXT bytes.
std::string help_file_image(const HelpContent& content);

}  // namespace tqtool
