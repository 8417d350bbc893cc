// Given first to the files built under strict POSIX.1-2008 headers on Linux
// (see CMakeLists.txt). GCC's C++ library, built for glibc with _GNU_SOURCE,
// calls two functions that only _GNU_SOURCE declares from its inline code
// (<memory> and <atomic> need them): they are declared here as glibc does,
// and nothing else beyond POSIX is.
#pragma once

#include <pthread.h>
#include <time.h>

extern "C" {
long syscall(long Number, ...) noexcept;
int pthread_cond_clockwait(pthread_cond_t* Condition, pthread_mutex_t* Mutex, clockid_t Clock,
                           const struct timespec* Until) noexcept;
}
