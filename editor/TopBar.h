#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "editor/Controls.h"
#include "presetui/BarButton.h"

namespace truko
{
// The bar along the top of the editor: the maker's logo (it opens the info panel), the
// preset's name between previous and next, the A and B slots, and "+" for the advanced panel.
// It shows what it is told and tells what the user asked for. Transparent: clicks outside its
// buttons go to what lies behind.
class TopBar : public juce::Component
{
public:
    TopBar();
    ~TopBar() override;

    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return accessible.makeHandler (*this); }

    // What the user asked for.
    std::function<void (int direction)> onStep;          // previous (-1) or next (+1) preset
    std::function<void()> onBrowse;                      // the preset display
    std::function<void (int slot)> onSlot, onSlotMenu;   // a slot pressed; its menu (right click, Shift+F10)
    std::function<void (bool open)> onAdvanced;          // "+"
    std::function<void()> onInfo;                        // the logo
    std::function<void (juce::Component& button)> onPressed;   // any button but the preset display, before its action

    // The preset's name, with a mark while the slot differs from it.
    void showPreset (const juce::String& name, bool modified);
    void showSlot (int activeSlot);
    void showAdvancedOpen (bool open);
    void showInfoOpen (bool open);
    // While the preset browser is open the three preset buttons stay lit.
    void setMenuHoverLock (bool on);
    void lightPresetButtons();
    // Dims the preset buttons the mouse (in this bar's coordinates) is not over.
    void resetHover (juce::Point<int> mouse);

    juce::Component& presetDisplay() noexcept { return presetButton; }
    juce::Component& previousButton() noexcept { return prevPresetButton; }
    BarButton& slotButton (int slot) noexcept { return slot < 1 ? slotAButton : slotBButton; }
    juce::Component& advancedToggle() noexcept { return advancedButton; }
    juce::Component& logo() noexcept { return infoToggle; }
    bool isAdvancedOpen() const noexcept { return advancedButton.getToggleState(); }

    // The controls in the order the keyboard reaches them.
    std::vector<juce::Component*> focusOrder();
    // Drops every callback (message thread, before the editor goes).
    void release();

private:
    std::array<BarButton*, 6> buttons() noexcept
    {
        return { &prevPresetButton, &presetButton, &nextPresetButton, &slotAButton, &slotBButton, &advancedButton };
    }

    BarButton presetButton, prevPresetButton, nextPresetButton, slotAButton, slotBButton, advancedButton;
    KelVOXHitboxLNF hitboxLookAndFeel;   // before the logo, which uses it
    KelVOXPanelToggleHitboxButton infoToggle;
    Describable accessible;
    juce::String shownName;
    bool shownModified = false, infoOpen = false;
};
} // namespace truko
