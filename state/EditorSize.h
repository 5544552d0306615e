#pragma once

#include <array>

namespace truko
{
// The sizes the editor offers, in percent of its 512 × 528 layout. The whole layout is
// scaled as one picture, so positions, hit areas and drag distances scale with it.
namespace EditorSize
{
    inline constexpr std::array<int, 5> choices { 100, 125, 150, 175, 200 };
    inline constexpr int standard = 100;

    inline constexpr bool isChoice (int percent) noexcept
    {
        for (auto c : choices)
            if (c == percent)
                return true;
        return false;
    }

    // The next size up, and after the largest the smallest again.
    inline constexpr int next (int percent) noexcept
    {
        for (auto c : choices)
            if (c > percent)
                return c;
        return choices.front();
    }
}
} // namespace truko
