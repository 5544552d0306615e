#pragma once

#include <atomic>

namespace truko
{
// Sets an atomic flag for the length of a scope and clears it however the scope is left, so
// a failure part-way through never leaves it set.
class ScopedFlag
{
public:
    explicit ScopedFlag (std::atomic<bool>* f) noexcept : flag (f)
    {
        if (flag != nullptr)
            *flag = true;
    }
    explicit ScopedFlag (std::atomic<bool>& f) noexcept : ScopedFlag (&f) {}

    ~ScopedFlag()
    {
        if (flag != nullptr)
            *flag = false;
    }

    ScopedFlag (const ScopedFlag&) = delete;
    ScopedFlag& operator= (const ScopedFlag&) = delete;

private:
    std::atomic<bool>* flag;
};
} // namespace truko
