#pragma once

#include <atomic>
#include <cstdint>

// A word that threads sleep on until another thread changes it (a futex):
// a sleeper takes no lock and spins not at all, and a wake is one system
// call for as many sleepers as it wakes.
class WaitWord {
public:
    // The word itself, for a state that threads change as they like and
    // sleep on until it leaves a value.
    std::atomic<std::uint32_t>& Value() { return word_; }
    const std::atomic<std::uint32_t>& Value() const { return word_; }
    std::uint32_t Load() const { return word_.load(std::memory_order_acquire); }
    // Changes the word, so that a thread about to sleep on the value it saw does not.
    void Bump() { word_.fetch_add(1, std::memory_order_release); }
    // Sleeps while the word holds `seen`; may also return for no reason,
    // so the caller looks again at what it waits for.
    void Wait(std::uint32_t seen) const;
    // Wakes up to `count` threads sleeping on the word.
    void Wake(int count) const;

private:
    std::atomic<std::uint32_t> word_{0};
};
