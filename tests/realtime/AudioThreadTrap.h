#pragma once

// Counts heap allocations, lock operations and blocking system calls made by the calling
// thread between begin() and end(). The allocator, the pthread lock functions and a set of
// system-call wrappers are replaced process-wide with counting versions that forward to
// the C library.
namespace audiothreadtrap
{
struct Counts
{
    int allocations = 0;
    int locks = 0;
    int systemCalls = 0;
    const char* first = nullptr;   // name of the first offending call

    bool clean() const { return allocations == 0 && locks == 0 && systemCalls == 0; }
};

void begin();
Counts end();
} // namespace audiothreadtrap
