// Windows: the owners of the platform layer's handles, each closed on every
// path by its destructor.
#pragma once

#include <windows.h>

#include <utility>

namespace quorvel {

// Owns one HANDLE and closes it with Close; move-only.
template <BOOL(WINAPI* Close)(HANDLE)>
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE Owned) noexcept : Handle(Owned) {}
  ScopedHandle(ScopedHandle&& Other) noexcept : Handle(std::exchange(Other.Handle, INVALID_HANDLE_VALUE)) {}
  ScopedHandle& operator=(ScopedHandle&& Other) noexcept {
    std::swap(Handle, Other.Handle);
    return *this;
  }
  ~ScopedHandle() {
    if (*this) Close(Handle);
  }
  explicit operator bool() const noexcept { return Handle != INVALID_HANDLE_VALUE && Handle != nullptr; }
  HANDLE Get() const noexcept { return Handle; }

 private:
  HANDLE Handle;
};

using FindHandle = ScopedHandle<FindClose>;
using FileHandle = ScopedHandle<CloseHandle>;

}  // namespace quorvel
