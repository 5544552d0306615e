#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/Controls.h"
#include "editor/MsDelayForPhaseControl.h"
#include "presetui/BarButton.h"

namespace truko
{
// The advanced panel "+" opens: channel mode, limiter mode, phase flip and alignment delay,
// filter placement, the high-pass, mix and low-pass knobs with their labels, the version, and
// at its foot the Auto Level switch with the gain it applies. Binds each control to its
// parameter and shows what the parameters hold.
class AdvancedPanel : public InfoPanel,
                      private juce::Button::Listener
{
public:
    explicit AdvancedPanel (juce::AudioProcessorValueTreeState& parameters);
    ~AdvancedPanel() override;

    void resized() override;

    // Any of its buttons pressed, before its action (the editor flashes it).
    std::function<void (juce::Component& button)> onPressed;

    // A stereo bus can link or split its channels; a mono one has nothing to link.
    void showBus (bool stereo);
    // The gain Auto Level applies now (to a tenth of a dB, while it is on); repaints only what
    // changed.
    void showAutoLevelGain (float gainDb);

    // The controls in the order the keyboard reaches them.
    std::vector<juce::Component*> focusOrder();
    // Drops the bindings, the knobs' callbacks and label timers (message thread, before the
    // editor goes).
    void release();
    // Only drops what it owns (off the message thread).
    void releaseBindings();

private:
    // The Auto Level gain as the read-out shows it (nothing while Auto Level is off).
    void showReadout();
    void buttonClicked (juce::Button*) override;
    void watch (const char* id, std::function<void (float plain)> show);
    void showChannelMode();
    void showLimiter (int mode);   // 0 off, 1 safe, 2 aggro
    void showPlacement (bool post);
    void showPhase (bool flipped);
    void showAutoLevel (bool on);

    juce::AudioProcessorValueTreeState& parameters;
    BarButton channelModeButton, limiterModeButton, phaseButton, filterPlacementButton, autoLevelButton;
    ReadoutLabel autoLevelReadout;
    MsDelayForPhaseControl msDelayControl;
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label knobLabels[6];   // name, value for hpf, mix, lpf
    juce::Label versionLabel;
    std::unique_ptr<SmallKnobLabelController> labelControllers[3];
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> watches;
    bool stereoBus = true, dualMono = false, autoLevelOn = false;
    float shownGainDb = 0.0f;
};
} // namespace truko
