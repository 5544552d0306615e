#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// JUCE writes a mono or stereo 32-bit float WAV with the plain float header. Players and
// tools expect the extensible form for float data (its channel mask and sub-format) and a
// 'fact' chunk with the frame count; this rewrites a finished file that way, its other
// chunks and its audio untouched. Files of any other kind are left as they are. Returns an
// error message, or nothing.
std::optional<juce::String> makeFloatWavHeaderExtensible (const juce::File& wav);
} // namespace render
