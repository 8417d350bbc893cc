// POSIX: the owner of the platform layer's file descriptors, closed on
// every path by its destructor.
#pragma once

#include <unistd.h>

namespace quorvel {

// Owns one open file descriptor.
class Descriptor {
 public:
  explicit Descriptor(int Owned) noexcept : Fd(Owned) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (Fd >= 0) close(Fd);
  }
  explicit operator bool() const noexcept { return Fd >= 0; }
  int Get() const noexcept { return Fd; }

 private:
  int Fd;
};

}  // namespace quorvel
