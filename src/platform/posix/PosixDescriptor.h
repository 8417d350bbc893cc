// POSIX: the owner of the platform layer's file descriptors, closed on
// every path by its destructor.
#pragma once

#include <unistd.h>

#include <utility>

namespace quorvel {

// Owns one open file descriptor; moving it hands the descriptor on.
class Descriptor {
 public:
  explicit Descriptor(int Owned) noexcept : Fd(Owned) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
  Descriptor& operator=(Descriptor&& Other) noexcept {
    if (this != &Other) {
      Close();
      Fd = std::exchange(Other.Fd, -1);
    }
    return *this;
  }
  ~Descriptor() { Close(); }
  explicit operator bool() const noexcept { return Fd >= 0; }
  int Get() const noexcept { return Fd; }
  // Hands the descriptor to whoever closes it from now on.
  int Release() noexcept { return std::exchange(Fd, -1); }

 private:
  void Close() noexcept {
    if (Fd >= 0) close(Fd);
  }
  int Fd;
};

}  // namespace quorvel
