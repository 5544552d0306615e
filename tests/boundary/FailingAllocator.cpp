/*
 * Replaces the global new and delete with malloc and free, and counts down to one allocation that
 * fails. failAllocation arms the count, shouldFail lowers it on each allocation, and disarm stops
 * it and reports whether it ran out. Both variables are per thread, so arm and disarm on the
 * thread that does the work.
 */
#include "FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local long countdown = 0;
thread_local bool fired = false;

bool shouldFail() noexcept
{
    // With n = 3 the count goes 2, 1, 0 and the third call fails. It then rests at 0, which also
    // means disarmed, so later allocations succeed.
    if (countdown > 0 && --countdown == 0)
    {
        fired = true;
        return true;
    }
    return false;
}

void* allocate (std::size_t size)
{
    if (shouldFail())
        throw std::bad_alloc();
    // malloc (0) may return null, which would look like running out of memory, so an empty request
    // takes one byte.
    if (auto* p = std::malloc (size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateNoThrow (std::size_t size) noexcept
{
    if (shouldFail())
        return nullptr;
    return std::malloc (size != 0 ? size : 1);
}
} // namespace

namespace failingallocator
{
void failAllocation (long n)
{
    fired = false;
    countdown = n;
}

bool disarm()
{
    countdown = 0;
    return fired;
}
} // namespace failingallocator

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateNoThrow (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
