/*
 * Builds the bar's buttons, turns their clicks into calls on the owner's callbacks, and shows the
 * state the owner reports back. A click on a preset, slot or logo button changes nothing shown
 * here: the request goes out, and the display follows when the owner calls showPreset, showSlot or
 * showInfoOpen. The advanced button is the exception, as it flips its own state first and then
 * reports it. Screen reader descriptions read that same state when asked, so the show methods
 * store a value before they announce it.
 */
#include "editor/TopBar.h"

#include "presetui/Fonts.h"

namespace truko
{
// The owner's callbacks are still empty while this runs. The click handlers therefore capture this
// and test each callback when clicked, so the owner can assign them later and leave some unset.
TopBar::TopBar()
    : presetButton ("Default", montserratMedium (17.0f)),
      prevPresetButton ("<", montserratMedium (18.0f)),
      nextPresetButton (">", montserratMedium (18.0f)),
      slotAButton ("A", montserratMedium (18.0f)),
      slotBButton ("B", montserratMedium (18.0f)),
      advancedButton ("+", montserratMedium (23.0f))
{
    setInterceptsMouseClicks (false, true);
    accessible.describe (*this, groupDescription (*this, "Top bar"));

    for (auto* b : { &prevPresetButton, &nextPresetButton })
        b->setForceWhiteText (true);
    presetButton.setTextJustification (juce::Justification::centred);
    presetButton.setForceWhiteText (true);
    presetButton.setTriggeredOnMouseDown (true);
    presetButton.getProperties().set ("isPresetDisplay", true);
    // The button flips its toggle state before onClick runs, so the handler below already reads
    // the new state.
    advancedButton.setClickingTogglesState (true);

    for (auto* b : buttons())
    {
        makeKeyboardReachable (*b);
        b->setDrawOutline (false);
        b->setHoverBackground (true);
        b->setCornerRadius (12.0f);
        addAndMakeVisible (*b);
    }
    // Has to follow the loop, which gave every button a radius of 12. The preset display sits
    // flush between its neighbours, so only the outer ends of the group are rounded; the two slots
    // are joined the same way.
    presetButton.setCornerRadius (0.0f);
    presetButton.setRoundedCorners (false, false, false, false);
    prevPresetButton.setRoundedCorners (true, false, false, true);
    slotAButton.setRoundedCorners (true, false, false, true);
    nextPresetButton.setRoundedCorners (false, true, true, false);
    slotBButton.setRoundedCorners (false, true, true, false);
    advancedButton.setRoundedCorners (true, true, true, true);

    // The invisible button over the maker's logo.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        infoToggle.setColour (id, juce::Colours::transparentBlack);
    infoToggle.setLookAndFeel (&hitboxLookAndFeel);
    addAndMakeVisible (infoToggle);

    // What each asks for. Every button but the preset display flashes first.
    auto pressed = [this] (juce::Component& b) { if (onPressed) onPressed (b); };
    prevPresetButton.onClick = [this, pressed] { pressed (prevPresetButton); if (onStep) onStep (-1); };
    nextPresetButton.onClick = [this, pressed] { pressed (nextPresetButton); if (onStep) onStep (1); };
    presetButton.onClick = [this] { if (onBrowse) onBrowse(); };
    presetButton.onMenuRequest = [this] { if (onBrowse) onBrowse(); };
    // The slot number is captured by value, so each handler keeps its own 0 or 1 after the loop
    // ends. Menu requests skip the pressed call.
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& b = slotButton (slot);
        b.onClick = [this, pressed, slot] { pressed (slotButton (slot)); if (onSlot) onSlot (slot); };
        b.onRightClick = [this, slot] (const juce::MouseEvent&) { if (onSlotMenu) onSlotMenu (slot); };
        b.onMenuRequest = [this, slot] { if (onSlotMenu) onSlotMenu (slot); };
    }
    advancedButton.onClick = [this, pressed]
    {
        pressed (advancedButton);
        showAdvancedOpen (advancedButton.getToggleState());
        if (onAdvanced) onAdvanced (advancedButton.getToggleState());
    };
    infoToggle.onClick = [this] { if (onInfo) onInfo(); };

    // What a screen reader is told.
    auto describe = [] (BarButton& b, juce::AccessibilityRole role, const juce::String& title)
    {
        AccessibleDescription d;
        d.role = role;
        d.title = title;
        // Goes through the ordinary click path, so a screen reader's press toggles, flashes and
        // reports exactly as the mouse does. The reference stays valid because the buttons are
        // members of this bar.
        d.press = [&b] { b.triggerClick(); };
        return d;
    };
    prevPresetButton.accessible.describe (prevPresetButton, describe (prevPresetButton, juce::AccessibilityRole::button, "Previous preset"));
    nextPresetButton.accessible.describe (nextPresetButton, describe (nextPresetButton, juce::AccessibilityRole::button, "Next preset"));
    {
        auto d = describe (presetButton, juce::AccessibilityRole::button, "Preset");
        // Spells the state out in words, where the button's text has only an asterisk.
        d.value = [this] { return shownModified ? shownName + " (modified)" : shownName; };
        d.showMenu = d.press;
        presetButton.accessible.describe (presetButton, std::move (d));
    }
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& b = slotButton (slot);
        auto d = describe (b, juce::AccessibilityRole::toggleButton, slot == 0 ? "Slot A" : "Slot B");
        d.checked = [&b] { return b.isSelected(); };
        d.showMenu = [this, slot] { if (onSlotMenu) onSlotMenu (slot); };
        b.accessible.describe (b, std::move (d));
    }
    {
        auto d = describe (advancedButton, juce::AccessibilityRole::button, "Advanced settings");
        d.expanded = [this] { return advancedButton.getToggleState(); };
        advancedButton.accessible.describe (advancedButton, std::move (d));
    }
    {
        AccessibleDescription d;
        d.title = "Info";
        d.press = [this] { infoToggle.triggerClick(); };
        d.expanded = [this] { return infoOpen; };
        infoToggle.accessible.describe (infoToggle, std::move (d));
    }

    presetButton.setComponentID ("presetButton");
    prevPresetButton.setComponentID ("prevPresetButton");
    nextPresetButton.setComponentID ("nextPresetButton");
    slotAButton.setComponentID ("slotAButton");
    slotBButton.setComponentID ("slotBButton");
    advancedButton.setComponentID ("advancedButton");
    infoToggle.setComponentID ("infoToggle");
    setComponentID ("topBar");
}

TopBar::~TopBar()
{
    release();
}

// Also run by the destructor, so a second call must be harmless. A click still queued afterwards
// finds no handler and does nothing.
void TopBar::release()
{
    for (auto* b : buttons())
    {
        b->onClick = nullptr;
        b->onRightClick = nullptr;
        b->onMenuRequest = nullptr;
    }
    infoToggle.onClick = nullptr;
    infoToggle.setLookAndFeel (nullptr);
}

// Fixed positions, each group chained from its left neighbour: the preset display ends at 168 +
// 176 = 344, next ends at 378, slot A starts 8 further at 386, slot B at 420 and the advanced
// button at 462, ending at 496.
void TopBar::resized()
{
    infoToggle.setBounds (16, 0, 112, 64);
    prevPresetButton.setBounds (134, 15, 34, 34);
    presetButton.setBounds (168, 15, 176, 34);
    nextPresetButton.setBounds (presetButton.getRight(), 15, 34, 34);
    slotAButton.setBounds (nextPresetButton.getRight() + 8, 15, 34, 34);
    slotBButton.setBounds (slotAButton.getRight(), 15, 34, 34);
    advancedButton.setBounds (slotBButton.getRight() + 8, 15, 34, 34);
}

// Left to right as laid out, with the logo, which buttons() leaves out.
std::vector<juce::Component*> TopBar::focusOrder()
{
    return { &infoToggle, &prevPresetButton, &presetButton, &nextPresetButton, &slotAButton, &slotBButton, &advancedButton };
}

void TopBar::showPreset (const juce::String& name, bool modified)
{
    // Compared before the members are overwritten, so repeating the same name and state is not
    // announced again.
    const auto changed = name != shownName || modified != shownModified;
    shownName = name;
    shownModified = modified;
    presetButton.getProperties().set ("presetName", name);
    presetButton.getProperties().set ("presetDirty", modified);
    presetButton.setButtonText (" " + name + " " + (modified ? "*" : ""));
    // Changing properties does not repaint a component by itself.
    presetButton.repaint();
    if (changed)
        notifyValueChanged (presetButton);
}

// Any value other than 0 or 1 deselects both slots. Only a slot whose state really changes is
// announced: going from 0 to 1 announces A, then B.
void TopBar::showSlot (int activeSlot)
{
    for (int slot = 0; slot < 2; ++slot)
    {
        auto& b = slotButton (slot);
        if (b.isSelected() != (activeSlot == slot))
        {
            b.setSelected (activeSlot == slot);
            notifyValueChanged (b);
        }
    }
}

void TopBar::showInfoOpen (bool open)
{
    if (open == infoOpen)
        return;
    infoOpen = open;
    notifyValueChanged (infoToggle);
}

void TopBar::showAdvancedOpen (bool open)
{
    // Without a notification, so that setting the state from outside does not run onClick and call
    // onAdvanced again.
    advancedButton.setToggleState (open, juce::dontSendNotification);
    advancedButton.setButtonText (open ? "-" : "+");
}

// Only sets the flag; the hover level itself is moved by lightPresetButtons and resetHover.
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

// Never lights a button. With the mouse at (150, 30), inside the previous button, the other two
// dim and that one keeps its level; at (400, 30), over slot A, all three dim.
void TopBar::resetHover (juce::Point<int> mouse)
{
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        if (! b->getBounds().contains (mouse))
            b->setHoverTarget (0.0f);
}
} // namespace truko
