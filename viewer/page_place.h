// A place on a page: a page line (from 0) and a cell of that line (from 1),
// counted as the link lookup counts them.
#pragma once

#include <compare>

namespace tqview {

struct PagePlace {
  int line = 0;
  int cell = 1;
  friend auto operator<=>(const PagePlace&, const PagePlace&) = default;
};

}  // namespace tqview
