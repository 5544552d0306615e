#include "editor/InfoPanelView.h"

#include "presetui/Fonts.h"
#include "state/EditorSize.h"

namespace truko
{
InfoPanelView::InfoPanelView (juce::RangedAudioParameter* oversampling, juce::RangedAudioParameter* renderOversampling)
    : sizeButton ("SIZE 100%", montserratMedium (15.0f)),
      manualButton ("MANUAL", montserratMedium (15.0f)),
      websiteButton ("WEBSITE", montserratMedium (15.0f)),
      shortcutsButton ("SHORTCUTS", montserratMedium (15.0f)),
      oversamplingButtons (oversampling, renderOversampling)
{
    setOpaque (false);
    for (auto* b : { &manualButton, &websiteButton, &shortcutsButton, &sizeButton })
    {
        b->setPanelStyle();
        b->setAccentHover (true);
        b->setAutoContrastText (true);
        addAndMakeVisible (*b);
    }
    shortcutsButton.getProperties().set ("role", "shortcut");
    addAndMakeVisible (oversamplingButtons);
}

void InfoPanelView::resized()
{
    sizeButton.setBounds (56, 32, 128, 32);
    oversamplingButtons.setBounds (56, 72, 128, 72);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);
}

void InfoPanelView::showShortcuts (bool enabled)
{
    shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
    shortcutsButton.setColours (enabled ? 0xFFD368AC : 0xFF2D2D2D, 0xFFFFFFFF);
}

void InfoPanelView::showSize (int percent)
{
    sizeButton.setButtonText ("SIZE " + juce::String (percent) + "%");
    const auto enlarged = percent != EditorSize::standard;
    sizeButton.setColours (enlarged ? 0xFFE6E7E8 : 0xFF2D2D2D, enlarged ? 0xFF000000 : 0xFFFFFFFF);
}
} // namespace truko
