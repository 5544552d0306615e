#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/Controls.h"
#include "editor/Meters.h"

namespace truko
{
// The pedal itself: Drive and Level, the voicing lever, the footswitch with its LED, and the
// input and output sliders with their meters. Binds each control to its parameter; tells the
// editor when the bypass changes (the editor dims the pedal). Transparent, the size of the
// editor: the pedal is drawn by the editor's background.
class PedalFace : public juce::Component
{
public:
    struct Sources
    {
        std::function<float()> inputLevel, outputLevel;
        std::function<bool()> metersActive;
    };

    PedalFace (juce::AudioProcessorValueTreeState& parameters, Sources sources);
    ~PedalFace() override;

    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return accessible.makeHandler (*this); }

    // Whether the pedal is bypassed, each time that changes (message thread).
    std::function<void (bool bypassed)> onBypassChanged;
    bool isBypassed() const noexcept { return bypassed; }

    // From the editor's tick.
    void updateMeters();
    // The controls in the order the keyboard reaches them.
    std::vector<juce::Component*> focusOrder();
    // Drops the bindings and the meters' sources (message thread, before the editor goes).
    void release();
    // Only drops what it owns (off the message thread).
    void releaseBindings();

private:
    void showBypass (bool isOn);

    Describable accessible;
    juce::Image ledPicture, footswitchPicture, leverPicture;
    InteractiveSlider driveKnob, levelKnob;
    SimpleVUMeter inputMeter, outputMeter;
    IOVerticalSlider inputSlider { "IN" }, outputSlider { "OUT" };
    juce::ImageComponent ledImage;
    ToggleImageButton modeSwitch { "trukoSwitch" }, bypassSwitch { "bypassOn" };
    std::unique_ptr<juce::ButtonParameterAttachment> modeAttachment, bypassAttachment;
    std::unique_ptr<juce::ParameterAttachment> bypassWatch;
    bool bypassed = false;
};
} // namespace truko
