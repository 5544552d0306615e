#pragma once

namespace truko
{
// Runs work a host asked for. No exception may cross back into the host (it would take the
// host down); returns false when the work threw, so the caller can answer as it does for
// unreadable input.
template <typename Work>
bool runWithoutThrowing (Work&& work) noexcept
{
    try
    {
        work();
        return true;
    }
    catch (...)
    {
        return false;
    }
}
} // namespace truko
