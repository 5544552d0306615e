#include "engine/PhaseDelay.h"

namespace truko
{
void PhaseDelay::prepare (const juce::dsp::ProcessSpec&, float) {}
void PhaseDelay::setTarget (float, double) {}
bool PhaseDelay::isRamping() const noexcept { return false; }
void PhaseDelay::process (juce::dsp::AudioBlock<float>) {}
} // namespace truko
