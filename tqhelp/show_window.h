// tqhelp_show's work once its arguments are checked: the help window over
// the host's PC screen, or over a terminal borrowed for the call.
#pragma once

#include <cstdint>

#include "tqhelp/help_handle.h"

namespace tqhelp {

// Shows the window at `page` (which exists) until the user closes it; the
// page shown last, or a negative TQHELP_E_* code.
int show_window(tqhelp_file& file, std::uint16_t page);

}  // namespace tqhelp
