#pragma once

#include <cstddef>
#include <cstdint>

// How the audio-block fuzz target reads its bytes (and how the seed maker writes them):
//   settingBytes bytes: byte i sets parameter i (0 … 255 over its whole range; bytes past the
//                       last parameter are ignored, so new parameters leave old inputs whole);
//   one byte:           the block size, 1 + 4 · byte;
//   then block by block: two bytes that move one parameter before the block (its index, taken
//                       modulo their number, and its value), and the block's audio: raw floats,
//                       two channels interleaved.
namespace audioblockinput
{
inline constexpr size_t settingBytes = 32;
inline constexpr size_t headerBytes = settingBytes + 1;
inline constexpr size_t moveBytes = 2;
inline constexpr int maxFrames = 4096;

inline int blockSizeFor (uint8_t byte) { return 1 + 4 * (int) byte; }
} // namespace audioblockinput
