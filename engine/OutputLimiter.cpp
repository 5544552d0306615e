#include "engine/OutputLimiter.h"

namespace truko
{
void OutputLimiter::prepare (const juce::dsp::ProcessSpec&, int, int) {}
void OutputLimiter::setTargets (int, int, int, double) {}
bool OutputLimiter::isRamping() const noexcept { return false; }
bool OutputLimiter::isActive() const noexcept { return false; }
void OutputLimiter::process (juce::dsp::AudioBlock<float>) {}
void OutputLimiter::skip (int) {}
} // namespace truko
