#pragma once

#include "presetui/BarButton.h"

namespace truko
{
// The A/B right-click menu: copy to the other slot, copy state, paste state, reset.
class KelStateMenu : public juce::Component
{
public:
    KelStateMenu (const juce::String& firstRowLabel, bool canPaste, std::function<void()> copyToOther,
                  std::function<void()> copyState, std::function<void()> pasteState, std::function<void()> resetState,
                  std::function<void()> onClose);
    ~KelStateMenu() override;

    void resized() override;
    BarButton& row (int index) noexcept { return *rows[(size_t) juce::jlimit (0, 3, index)]; }

    // The keyboard lands on the first row; Up and Down move between the rows, round the ends.
    void focusGained (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The arrows moved through the rows: the keyboard is in use.
    std::function<void()> onKeyboardUse;

private:
    std::function<void()> onClose;
    std::array<std::unique_ptr<BarButton>, 4> rows;
};
} // namespace truko
