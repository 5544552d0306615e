#pragma once

#include "editor/Controls.h"
#include "editor/OversamplingButtons.h"
#include "presetui/BarButton.h"

namespace truko
{
// The info panel the logo opens: the editor's size, the oversampling choices, the manual and
// website links and the keyboard-shortcut switch. It shows what it is told; the editor acts on
// its buttons.
class InfoPanelView : public InfoPanel
{
public:
    InfoPanelView (juce::RangedAudioParameter* oversampling, juce::RangedAudioParameter* renderOversampling);

    void resized() override;

    void showShortcuts (bool enabled);
    void showSize (int percent);

    BarButton sizeButton, manualButton, websiteButton, shortcutsButton;
    OversamplingButtons oversamplingButtons;
};
} // namespace truko
