#pragma once

#include <memory>

#include "editor/Controls.h"
#include "editor/MsDelayForPhaseControl.h"
#include "presetui/BarButton.h"

namespace truko
{
// The advanced panel "+" opens: channel mode, limiter mode, phase flip and alignment delay,
// filter placement, the high-pass, mix and low-pass knobs with their labels, and the version.
// It lays out and shows what it is told; the editor binds its controls to the parameters.
class AdvancedPanel : public InfoPanel
{
public:
    AdvancedPanel();

    void resized() override;

    // A stereo bus can link or split its channels; a mono one has nothing to link.
    void showChannelMode (bool stereoBus, bool dualMono);
    void showFiltersAndPhase (bool post, bool flipped);
    void showLimiter (int mode);   // 0 off, 1 safe, 2 aggro

    // Drops the knobs' callbacks and label timers (message thread, before the editor goes).
    void release();

    BarButton channelModeButton, limiterModeButton, phaseButton, filterPlacementButton;
    MsDelayForPhaseControl msDelayControl;
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label knobLabels[6];   // name, value for hpf, mix, lpf
    juce::Label versionLabel;

private:
    std::unique_ptr<SmallKnobLabelController> labelControllers[3];
};
} // namespace truko
