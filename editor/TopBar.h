#pragma once

#include <array>

#include "presetui/BarButton.h"

namespace truko
{
// The bar along the top of the editor: the preset's name between previous and next, the A and
// B slots, and "+" for the advanced panel. It lays out and shows; the editor acts on its
// buttons. Transparent: clicks outside its buttons go to what lies behind (the logo).
class TopBar : public juce::Component
{
public:
    TopBar();

    void resized() override;

    // The preset's name, with a mark while the slot differs from it.
    void showPreset (const juce::String& name, bool modified);
    // While the preset browser is open the three preset buttons stay lit.
    void setMenuHoverLock (bool on);
    void lightPresetButtons();
    // Dims the preset buttons the mouse (in this bar's coordinates) is not over.
    void resetHover (juce::Point<int> mouse);

    BarButton& slotButton (int slot) noexcept { return slot < 1 ? slotAButton : slotBButton; }
    std::array<BarButton*, 6> buttons() noexcept
    {
        return { &prevPresetButton, &presetButton, &nextPresetButton, &slotAButton, &slotBButton, &advancedButton };
    }

    BarButton presetButton, prevPresetButton, nextPresetButton, slotAButton, slotBButton, advancedButton;
};
} // namespace truko
