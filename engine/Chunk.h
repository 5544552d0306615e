#pragma once

namespace truko
{
// The longest run of samples the engine's stages take at once: the chain cuts every block
// into chunks of at most this many, and the per-sample arrays of the stages hold one chunk.
// Loops run whole fours of lanes, so it is a multiple of four.
inline constexpr int maxChunkSamples = 128;
static_assert (maxChunkSamples % 4 == 0);
} // namespace truko
