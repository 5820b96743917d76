/*
 * Pushes a whole buffer out through a descriptor, carrying on after short writes, interruptions
 * and a full non-blocking descriptor; another error leaves the rest unsent.
 */
#include "platform/terminal/terminal_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void terminal_write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Left non-blocking by another program: wait until it takes more.
        struct pollfd out {
          fd, POLLOUT, 0
        };
        // An interrupted wait also goes back to write, which tests the descriptor again.
        if (poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace platform
