#pragma once

#include <memory>

#include "editor/Controls.h"
#include "editor/MsDelayForPhaseControl.h"
#include "presetui/BarButton.h"

namespace truko
{
// The advanced panel "+" opens: channel mode, limiter mode, phase flip and alignment delay,
// filter placement, the high-pass, mix and low-pass knobs with their labels, the version, and
// at its foot the Auto Level switch with the gain it applies.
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
    // The switch, and beside it the gain (to a tenth of a dB) while it is on; repaints only
    // what changed.
    void showAutoLevel (bool on, float gainDb);

    // Drops the knobs' callbacks and label timers (message thread, before the editor goes).
    void release();

    BarButton channelModeButton, limiterModeButton, phaseButton, filterPlacementButton, autoLevelButton;
    juce::Label autoLevelReadout;
    MsDelayForPhaseControl msDelayControl;
    InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label knobLabels[6];   // name, value for hpf, mix, lpf
    juce::Label versionLabel;

private:
    std::unique_ptr<SmallKnobLabelController> labelControllers[3];
    bool shownAutoLevelOn = false;
};
} // namespace truko
