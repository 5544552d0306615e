#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "editor/DialogStack.h"
#include "editor/FocusRing.h"
#include "editor/Meters.h"

namespace truko
{
// What lies over the pedal and in which order: the two panels (fading in and out), the dark
// veil of a bypassed pedal, the white flashes over pressed buttons, the callouts, the dialogs
// and the focus ring on top.
class EditorLayers
{
public:
    struct Links
    {
        juce::Component& editor;
        juce::Component& topBar;
        juce::Component& advancedPanel;
        juce::Component& infoPanel;
        juce::Component& logo;
        DialogStack& dialogs;
        FocusRing& ring;
        std::function<std::vector<juce::Component*>()> openCallouts;
    };

    explicit EditorLayers (Links links);

    // Adds the overlays to the editor (after its other children).
    void addOverlays (bool bypassed);
    void layOut();

    // The pedal dimmed while bypassed, fading.
    void showBypass (bool bypassed);
    // White over a pressed button, fading; the red double flash over a slot after a copy.
    void flashButton (juce::Component& button, float strength);
    void flashSlot (juce::Component& button);
    void flashPresetDisplay (juce::Component& display);

    void setAdvancedOpen (bool open);
    bool isAdvancedOpen() const { return links.advancedPanel.isVisible(); }
    void setInfoOpen (bool open);
    bool isInfoOpen() const { return links.infoPanel.isVisible(); }
    // A press outside the info panel and the logo closes the panel.
    void closeInfoOnPressOutside (const juce::MouseEvent& e);

    void refreshZOrder();
    juce::ComponentAnimator& animator() noexcept { return panelAnimator; }
    void cancelAnimations() { panelAnimator.cancelAllAnimations (true); }

    EphemeralOverlay bypassOverlay, presetFlashOverlay, clickFlashOverlay;

private:
    void flashOverlayOver (juce::Component& button, juce::Colour colour, float peak, int repeats);
    void fade (juce::Component& panel, bool in);

    Links links;
    juce::ComponentAnimator panelAnimator;
    bool bypassShown = false;
};
} // namespace truko
