#include "engine/FilterSection.h"

namespace truko
{
void FilterSection::prepare (const juce::dsp::ProcessSpec&, float, float) {}
void FilterSection::setTargets (float, float, double) {}
bool FilterSection::isRamping() const noexcept { return false; }
void FilterSection::beginChunk (int, bool, bool) {}
void FilterSection::processPre (juce::dsp::AudioBlock<float>) {}
void FilterSection::processPost (juce::dsp::AudioBlock<float>) {}
void FilterSection::clearPre() {}
void FilterSection::clearPost() {}
} // namespace truko
