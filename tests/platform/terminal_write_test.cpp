#include "platform/terminal/terminal_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace platform;

namespace {

// A terminal left in non-blocking mode by another program refuses writes
// while its buffer is full; the bytes must still all go out, in order.
TEST(TerminalWrite, AllBytesReachANonBlockingTerminalWhoseBufferFills) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETPIPE_SZ, 4096);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK), 0);

  std::string sent;
  for (int i = 0; i < 64 * 1024; ++i) sent += static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] {
    char buffer[512];
    for (;;) {
      usleep(200);  // slower than the writer, so the buffer fills
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  terminal_write_all(fds[1], sent.data(), sent.size());
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

}  // namespace
