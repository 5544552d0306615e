#pragma once

// Makes one chosen allocation fail, to drive code into its out-of-memory paths. This test
// executable replaces operator new (and new[]) process-wide; only the calling thread's
// allocations count, and only while armed.
namespace failingallocator
{
// The n-th allocation made by this thread from now (1 = the next) throws std::bad_alloc.
void failAllocation (long n);

// Stops counting; returns true when the chosen allocation was reached (and failed).
bool disarm();
} // namespace failingallocator
