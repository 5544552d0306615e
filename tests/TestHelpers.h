#pragma once

#include <gtest/gtest.h>

#include "SignalHelpers.h"
#include "processor/PluginProcessor.h"
#include "tools/common/MessagePump.h"

namespace trukotest
{
using Processor = VantosTrukoAudioProcessor;

// One input and one output bus.
inline juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// The same channel set in and out: one channel is mono, two are stereo.
inline juce::AudioProcessor::BusesLayout layoutFor (int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    return layoutOf (set, set);
}

// Sets a parameter to a plain (unnormalised) value, as a host would.
inline void setPlain (Processor& p, const juce::String& id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline float getPlain (Processor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Something in both slots: A dirty on drive (7.25), B active and dirty on mix (35 %), the
// bypass on and the shortcuts off.
inline void fillBothSlots (Processor& p)
{
    p.prepareToPlay (44100.0, 512);
    setPlain (p, "trukoDrive", 7.25f);
    p.switchToSlotB();
    setPlain (p, "globalMix", 35.0f);
    setPlain (p, "bypassOn", 1.0f);
    p.uiShortcutsEnabled = false;
}

// Runs a whole buffer through the processor in blocks of the given size.
inline void processInBlocks (Processor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (view, midi);
    }
}

// Runs the message loop for a while so timers and async updates fire.
// Counts what a host hears of one parameter while it lives: gestures and value changes.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    GestureCounter (Processor& p, const juce::String& id) : param (p.parameters.getParameter (id)) { param->addListener (this); }
    ~GestureCounter() override { param->removeListener (this); }
    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

    juce::AudioProcessorParameter* param;
    int begins = 0, ends = 0;
    std::atomic<int> changes { 0 };
};

using trukotools::pumpMessages;
using trukotools::pumpMessagesUntil;
} // namespace trukotest
