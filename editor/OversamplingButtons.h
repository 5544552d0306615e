#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presetui/BarButton.h"

#include <vector>

namespace truko
{
// The two oversampling choices in the info panel, one bar button each: live playback ("HQ OFF",
// "HQ 2X" …) and offline bounces ("BOUNCE SAME", "BOUNCE 16X" …). A click steps to the next
// choice, round to the first again.
class OversamplingButtons : public juce::Component
{
public:
    OversamplingButtons (juce::RangedAudioParameter* live, juce::RangedAudioParameter* render);

    void resized() override;
    // Only a row for its two buttons: they are the info panel's own controls.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createIgnoredAccessibilityHandler (*this); }
    std::vector<juce::Component*> focusOrder() { return { &live.button, &render.button }; }

private:
    struct Choice
    {
        Choice (juce::RangedAudioParameter* parameter, juce::String prefix, juce::StringArray texts);

        void stepToNext();
        void show (float plainIndex);

        juce::RangedAudioParameter* parameter;
        juce::String prefix;
        juce::StringArray texts;
        BarButton button;
        std::unique_ptr<juce::ParameterAttachment> attachment;
    };

    Choice live, render;
};
} // namespace truko
