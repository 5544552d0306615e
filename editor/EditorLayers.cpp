/*
 * Holds the stacking order of everything drawn over the pedal and runs its fades and flashes.
 * Three overlays are added hidden as children of the editor, then shown, coloured and placed on
 * demand. Changes that can disturb the order end in refreshZOrder, which raises the visible layers
 * one after another from the bottom up, so the last one raised lies on top. The overlays must be
 * added before the layout or the flashes are of use.
 */
#include "editor/EditorLayers.h"

#include "presetui/BarButton.h"

namespace truko
{
EditorLayers::EditorLayers (Links l) : links (std::move (l))
{
    bypassOverlay.setComponentID ("bypassOverlay");
    presetFlashOverlay.setComponentID ("presetFlashOverlay");
    clickFlashOverlay.setComponentID ("clickFlashOverlay");
}

void EditorLayers::addOverlays (bool bypassed)
{
    auto& editor = links.editor;
    editor.addChildComponent (bypassOverlay);
    bypassOverlay.setFillColour (juce::Colour (0xFF000000));
    bypassOverlay.setCornerRadius (0.0f);
    editor.addChildComponent (presetFlashOverlay);
    presetFlashOverlay.setFillColour (juce::Colour (0xFFFFFFFF));
    presetFlashOverlay.setCornerRadius (0.0f);
    presetFlashOverlay.setRoundedCorners ({ false, false, false, false });
    editor.addChildComponent (clickFlashOverlay);

    // A pedal bypassed when the editor opens is dark at once.
    bypassShown = bypassed;
    if (bypassed)
    {
        bypassOverlay.toFront (false);
        bypassOverlay.showFor (1, 0.72f);
    }
    else
    {
        bypassOverlay.setAlpha (0.0f);
        bypassOverlay.setVisible (false);
    }
}

void EditorLayers::layOut()
{
    const auto h = links.editor.getHeight();
    // The veil starts below the top 64 pixels and never gets a negative height: an editor 500 high
    // gives 436, one 64 high or less gives 0.
    bypassOverlay.setBounds (0, 64, links.editor.getWidth(), h - 64 < 1 ? 0 : h - 64);
    refreshZOrder();
}

void EditorLayers::showBypass (bool bypassed)
{
    if (bypassed == bypassShown)
        return;
    bypassShown = bypassed;
    bypassOverlay.toFront (false);
    // Fading out is skipped when the veil is already hidden and clear, so there is nothing to
    // animate.
    if (bypassed)
        bypassOverlay.showFor (200, 0.72f);
    else if (bypassOverlay.isVisible() || bypassOverlay.getAlpha() > 0.001f)
        bypassOverlay.fadeOutAndHide();
    refreshZOrder();
}

void EditorLayers::flashButton (juce::Component& button, float strength)
{
    flashOverlayOver (button, juce::Colour (0xFFFFFFFF), juce::jlimit (0.0f, 1.0f, strength), 1);
}

void EditorLayers::flashSlot (juce::Component& button)
{
    flashOverlayOver (button, juce::Colour (0xFFB84444), 0.4f, 2);
}

void EditorLayers::flashPresetDisplay (juce::Component& display)
{
    // The display's bounds are relative to its own parent, so they are converted to the editor's
    // coordinates, where this overlay lives.
    presetFlashOverlay.setBounds (links.editor.getLocalArea (display.getParentComponent(), display.getBounds()));
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.flash (50, 300, 0.4f, 1);
    presetFlashOverlay.toFront (false);
}

void EditorLayers::flashOverlayOver (juce::Component& button, juce::Colour colour, float peak, int repeats)
{
    clickFlashOverlay.setFillColour (colour);
    // A bar button lends the flash its own corners, so the flash does not spill past its shape;
    // other buttons get a radius of 12 on all four corners.
    if (auto* bar = dynamic_cast<BarButton*> (&button))
    {
        clickFlashOverlay.setCornerRadius (bar->getCornerRadius());
        clickFlashOverlay.setRoundedCorners (bar->getRoundedCorners());
    }
    else
    {
        clickFlashOverlay.setCornerRadius (12.0f);
        clickFlashOverlay.setRoundedCorners ({ true, true, true, true });
    }
    // The overlay moves into the button's own parent, so the button's bounds can be used below
    // without conversion. Adding it to a new parent takes it out of the old one.
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : &links.editor;
    if (clickFlashOverlay.getParentComponent() != parent)
        parent->addChildComponent (clickFlashOverlay);
    clickFlashOverlay.setVisible (true);
    clickFlashOverlay.setBounds (button.getBounds());
    clickFlashOverlay.toFront (false);
    clickFlashOverlay.flash (60, 260, peak, repeats);
    clickFlashOverlay.toFront (false);
    refreshZOrder();
}

void EditorLayers::fade (juce::Component& panel, bool in)
{
    if (in)
    {
        panel.toFront (false);
        panel.setVisible (true);
        panelAnimator.fadeIn (&panel, 200);
    }
    else if (panel.isVisible())
    {
        if (panel.isShowing())
            panelAnimator.fadeOut (&panel, 200);
        panel.setVisible (false);
    }
}

void EditorLayers::setAdvancedOpen (bool open)
{
    fade (links.advancedPanel, open);
    if (open)
        refreshZOrder();
}

void EditorLayers::setInfoOpen (bool open)
{
    fade (links.infoPanel, open);
    refreshZOrder();
}

void EditorLayers::closeInfoOnPressOutside (const juce::MouseEvent& e)
{
    if (! links.infoPanel.isVisible())
        return;
    auto& editor = links.editor;
    // The press may come from any nested child, so its position is converted to the editor's
    // coordinates before it is compared. The logo's area counts as inside and leaves the panel
    // open.
    const auto position = e.getEventRelativeTo (&editor).getPosition();
    const auto logoArea = editor.getLocalArea (links.logo.getParentComponent(), links.logo.getBounds());
    if (links.infoPanel.getBounds().contains (position) || logoArea.contains (position))
        return;
    setInfoOpen (false);
}

void EditorLayers::refreshZOrder()
{
    // The order of these calls is the order on screen, lowest first; moving a line moves its
    // layer.
    auto& advanced = links.advancedPanel;
    auto& info = links.infoPanel;
    if (advanced.isVisible()) advanced.toFront (false);
    if (info.isVisible()) info.toFront (false);
    if (bypassOverlay.isVisible()) bypassOverlay.toFront (false);
    links.topBar.toFront (false);
    if (presetFlashOverlay.isVisible()) presetFlashOverlay.toFront (false);
    if (clickFlashOverlay.isVisible()) clickFlashOverlay.toFront (false);
    // Callouts may take the focus here, which is why the dialog's focus is checked only after
    // them.
    for (auto* callout : links.openCallouts())
        if (callout != nullptr)
            callout->toFront (true);
    if (auto* dialog = links.dialogs.top())
    {
        // The dialog keeps the focus; one of its own fields (the preset name) keeps it too.
        const auto takeFocus = ! dialog->hasKeyboardFocus (true) && dialog->isShowing();
        dialog->setBounds (links.editor.getLocalBounds());
        dialog->toFront (takeFocus);
        if (takeFocus)
            dialog->grabKeyboardFocus();
    }
    if (links.ring.isVisible())
        links.ring.toFront (false);
}
} // namespace truko
