#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace truko
{
// Single-precision tanh without a library call, within about 2.2e-7 relative of std::tanh:
// an odd polynomial below |x| = 0.625 and 1 − 2 / (e^{2|x|} + 1) above, with e^y from a
// range-reduced polynomial. The scalar and the four-lane forms run the same operations in
// the same order, so they give the same bits.
namespace fastmath
{
    constexpr float smallLimit = 0.625f;
    constexpr float saturation = 9.5f;   // tanh rounds to ±1 beyond this
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2High = 0.693359375f, ln2Low = -2.12194440e-4f;
    constexpr float e6 = 1.9875691500e-4f, e5 = 1.3981999507e-3f, e4 = 8.3334519073e-3f,
                    e3 = 4.1665795894e-2f, e2 = 1.6666665459e-1f, e1 = 5.0000001201e-1f;
    constexpr float t4 = -5.70498872745e-3f, t3 = 2.06390887954e-2f, t2 = 5.37397155531e-2f,
                    t1 = 1.33314422036e-1f, t0 = 3.33332819422e-1f;

    inline float smallTanh (float x) noexcept
    {
        const auto z = x * x;
        const auto p = (((t4 * z + t3) * z - t2) * z + t1) * z - t0;
        return x + x * z * p;
    }

    // e^y for 0 ≤ y ≤ 19.
    inline float expPositive (float y) noexcept
    {
        const auto n = (std::int32_t) (y * log2e + 0.5f);   // y ≥ 0: truncation is floor
        const auto nf = (float) n;
        auto r = y - nf * ln2High;
        r = r - nf * ln2Low;
        const auto r2 = r * r;
        const auto p = (((((e6 * r + e5) * r + e4) * r + e3) * r + e2) * r + e1) * r2 + r + 1.0f;

        const auto bits = (std::uint32_t) (n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }
}

inline float fastTanh (float x) noexcept
{
    using namespace fastmath;
    const auto a = std::abs (x);
    if (a < smallLimit)
        return smallTanh (x);

    const auto e = expPositive (2.0f * (a < saturation ? a : saturation));
    const auto t = 1.0f - 2.0f / (e + 1.0f);
    return std::copysign (t, x);
}

// The instruction sets the array loops can run on. Every path gives the same bits: the wider
// one runs the same operations in the same order, eight lanes at a time, without fused
// multiply-adds (which would round differently).
enum class InstructionPath { sse2, avx2 };

// The widest path this CPU (and its operating system) runs; chosen once, on first use.
InstructionPath bestInstructionPath() noexcept;
bool canRun (InstructionPath path) noexcept;
// The path the array loops take from now on; a path the CPU cannot run is ignored. For tests
// and the benchmark: the product always runs the best path.
void useInstructionPath (InstructionPath path) noexcept;
InstructionPath activeInstructionPath() noexcept;
const char* nameOf (InstructionPath path) noexcept;

// data[i] = fastTanh (data[i]) * gain for a whole array, on the active instruction path (a
// gain of 1 leaves the tanh exact).
void fastTanhInPlace (float* data, int numSamples, float gain = 1.0f) noexcept;
} // namespace truko
