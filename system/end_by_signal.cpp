/*
 * Raises sig under its default action, unblocked first because a running handler normally blocks
 * it.
 */
#include "system/end_by_signal.h"

#include <signal.h>

namespace tqsys {

void end_by_signal(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(sig);
}

}  // namespace tqsys
