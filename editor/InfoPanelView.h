#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

#include "editor/Controls.h"
#include "editor/OversamplingButtons.h"
#include "presetui/BarButton.h"

namespace truko
{
// The info panel the logo opens: the editor's size, the oversampling choices, the manual and
// website links and the keyboard-shortcut switch. Binds the oversampling choices and the
// shortcut switch itself; tells the editor when the size is to change.
class InfoPanelView : public InfoPanel,
                      private juce::Button::Listener
{
public:
    InfoPanelView (juce::AudioProcessorValueTreeState& parameters, std::atomic<bool>& shortcutsEnabled);
    ~InfoPanelView() override;

    void resized() override;

    std::function<void()> onSize;                             // the next size
    std::function<void (juce::Component& button)> onPressed;  // any of its text buttons, as it acts

    void showSize (int percent);
    // The controls in the order the keyboard reaches them.
    std::vector<juce::Component*> focusOrder();
    void release();

private:
    void buttonClicked (juce::Button*) override;
    void showShortcuts();

    std::atomic<bool>& shortcutsEnabled;
    BarButton sizeButton, manualButton, websiteButton, shortcutsButton;
    OversamplingButtons oversamplingButtons;
    int shownSize = 100;
};
} // namespace truko
