/*
 * Closes a held descriptor and marks the object empty, so repeated Resets are harmless.
 */
#include "link/socket.h"

#include <unistd.h>

namespace lumetra {

void Socket::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace lumetra
