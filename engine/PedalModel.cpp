#include "engine/PedalModel.h"

namespace truko
{
void PedalModel::prepare (const juce::dsp::ProcessSpec&) { prepared = true; }
void PedalModel::reset() {}
void PedalModel::process (juce::dsp::AudioBlock<float>) {}
} // namespace truko
