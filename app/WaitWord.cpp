#include "app/WaitWord.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel waits on the word itself");

namespace {

long Futex(const std::atomic<std::uint32_t>& word, int operation, std::uint32_t value) {
    // The kernel reads the word only; FUTEX_WAKE does not touch it at all.
    auto* address = const_cast<std::uint32_t*>(reinterpret_cast<const volatile std::uint32_t*>(&word));
    return syscall(SYS_futex, address, operation, value, nullptr, nullptr, 0);
}

}  // namespace

void WaitWord::Wait(std::uint32_t seen) const {
    // EAGAIN (changed already) and EINTR both send the caller back to look.
    Futex(word_, FUTEX_WAIT_PRIVATE, seen);
}

void WaitWord::Wake(int count) const {
    if (count > 0) Futex(word_, FUTEX_WAKE_PRIVATE, static_cast<std::uint32_t>(count < INT_MAX ? count : INT_MAX));
}
