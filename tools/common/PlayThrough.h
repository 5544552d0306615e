#pragma once

#include "ProgramMaterial.h"
#include "tools/render/HostedPlugin.h"

#include <functional>

// Program material through a hosted plug-in as a host plays it, for the benchmark and the tests.
namespace trukotools
{
// A parameter set from its display text, inside a gesture, as a host's automation sets it.
inline bool setByText (render::HostedPlugin& plugin, const juce::String& parameter, const juce::String& text)
{
    auto* p = plugin.findParameter (parameter);
    if (p == nullptr)
        return false;
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getValueForText (text));
    p->endChangeGesture();
    return true;
}

// The material through the plug-in, stereo, in blocks of 512, lined up with its input (the
// reported latency taken out). It starts from the settings already made (a silent block carries
// them in, then it is prepared afresh, as the render tool does). beforeBlock (seconds from the
// start) may automate.
inline Stereo playThrough (render::HostedPlugin& plugin, const Stereo& input,
                           const std::function<void (double seconds)>& beforeBlock = {})
{
    auto& instance = plugin.instance();
    constexpr int blockSize = 512;
    instance.prepareToPlay (input.rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();
    instance.processBlock (buffer, midi);
    instance.releaseResources();
    instance.prepareToPlay (input.rate, blockSize);
    const auto latency = instance.getLatencySamples();

    Stereo output;
    output.rate = input.rate;
    output.resize (input.length());
    const auto total = input.length() + latency;
    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        for (int i = 0; i < n && start + i < input.length(); ++i)
        {
            buffer.setSample (0, i, input.left[(size_t) (start + i)]);
            buffer.setSample (1, i, input.right[(size_t) (start + i)]);
        }
        if (beforeBlock)
            beforeBlock (start / input.rate);
        instance.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            if (const auto k = start + i - latency; k >= 0 && k < output.length())
            {
                output.left[(size_t) k] = buffer.getSample (0, i);
                output.right[(size_t) k] = buffer.getSample (1, i);
            }
    }
    instance.releaseResources();
    return output;
}
} // namespace trukotools
