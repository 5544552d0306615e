#include "editor/TopBar.h"

#include "presetui/Fonts.h"

namespace truko
{
TopBar::TopBar()
    : presetButton ("Default", montserratMedium (17.0f)),
      prevPresetButton ("<", montserratMedium (18.0f)),
      nextPresetButton (">", montserratMedium (18.0f)),
      slotAButton ("A", montserratMedium (18.0f)),
      slotBButton ("B", montserratMedium (18.0f)),
      advancedButton ("+", montserratMedium (23.0f))
{
    setInterceptsMouseClicks (false, true);

    for (auto* b : { &prevPresetButton, &nextPresetButton })
        b->setForceWhiteText (true);
    presetButton.setTextJustification (juce::Justification::centred);
    presetButton.setForceWhiteText (true);
    presetButton.setTriggeredOnMouseDown (true);
    presetButton.getProperties().set ("isPresetDisplay", true);
    advancedButton.setClickingTogglesState (true);

    for (auto* b : buttons())
    {
        b->setWantsKeyboardFocus (false);
        b->setDrawOutline (false);
        b->setHoverBackground (true);
        b->setCornerRadius (12.0f);
        addAndMakeVisible (*b);
    }
    presetButton.setCornerRadius (0.0f);
    presetButton.setRoundedCorners (false, false, false, false);
    prevPresetButton.setRoundedCorners (true, false, false, true);
    slotAButton.setRoundedCorners (true, false, false, true);
    nextPresetButton.setRoundedCorners (false, true, true, false);
    slotBButton.setRoundedCorners (false, true, true, false);
    advancedButton.setRoundedCorners (true, true, true, true);
}

void TopBar::resized()
{
    prevPresetButton.setBounds (134, 15, 34, 34);
    presetButton.setBounds (168, 15, 176, 34);
    nextPresetButton.setBounds (presetButton.getRight(), 15, 34, 34);
    slotAButton.setBounds (nextPresetButton.getRight() + 8, 15, 34, 34);
    slotBButton.setBounds (slotAButton.getRight(), 15, 34, 34);
    advancedButton.setBounds (slotBButton.getRight() + 8, 15, 34, 34);
}

void TopBar::showPreset (const juce::String& name, bool modified)
{
    presetButton.getProperties().set ("presetName", name);
    presetButton.getProperties().set ("presetDirty", modified);
    presetButton.setButtonText (" " + name + " " + (modified ? "*" : ""));
    presetButton.repaint();
}

void TopBar::setMenuHoverLock (bool on)
{
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        b->getProperties().set ("menuHoverLock", on);
}

void TopBar::lightPresetButtons()
{
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        b->setHoverTarget (1.0f);
}

void TopBar::resetHover (juce::Point<int> mouse)
{
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        if (! b->getBounds().contains (mouse))
            b->setHoverTarget (0.0f);
}
} // namespace truko
