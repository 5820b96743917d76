// The PC character set's table lives with the help file format.
#pragma once

#include "format/cp437.h"
