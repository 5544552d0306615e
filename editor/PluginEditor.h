#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VantosTrukoAudioProcessor;

// The plug-in window: a fixed 512 × 528 editor.
class VantosTrukoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        private juce::Timer
{
public:
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;

    explicit VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& processor);
    ~VantosTrukoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    VantosTrukoAudioProcessor& processorRef;
    juce::GenericAudioProcessorEditor controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantosTrukoAudioProcessorEditor)
};
