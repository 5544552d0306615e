/*
 * Lays out a column of text buttons around the oversampling block and connects each to its action.
 * A click reaches the owner through onPressed by way of the shared listener, while the button's
 * own onClick does its work. The shortcut switch writes straight to the atomic flag it was given;
 * the size button only asks through onSize, and the owner reports the result back with showSize().
 */
#include "editor/InfoPanelView.h"

#include "presetui/Fonts.h"
#include "state/EditorSize.h"
#include "state/Parameters.h"

namespace truko
{
InfoPanelView::InfoPanelView (juce::AudioProcessorValueTreeState& parameters, std::atomic<bool>& shortcuts)
    : InfoPanel ("Info"),
      shortcutsEnabled (shortcuts),
      sizeButton ("SIZE 100%", montserratMedium (15.0f)),
      manualButton ("MANUAL", montserratMedium (15.0f)),
      websiteButton ("WEBSITE", montserratMedium (15.0f)),
      shortcutsButton ("SHORTCUTS", montserratMedium (15.0f)),
      oversamplingButtons (parameters.getParameter (ParamIDs::oversampling), parameters.getParameter (ParamIDs::renderOversampling))
{
    setOpaque (false);
    for (auto* b : { &manualButton, &websiteButton, &shortcutsButton, &sizeButton })
    {
        b->setPanelStyle();
        makeKeyboardReachable (*b);
        b->setAccentHover (true);
        b->setAutoContrastText (true);
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    shortcutsButton.getProperties().set ("role", "shortcut");
    addAndMakeVisible (oversamplingButtons);

    // Tested at the click, so the owner may set onSize after construction and release() may clear
    // it.
    sizeButton.onClick = [this] { if (onSize) onSize(); };
    manualButton.onClick = [] { juce::URL (TRUKO_MANUAL_URL).launchInDefaultBrowser(); };
    websiteButton.onClick = [] { juce::URL (TRUKO_WEBSITE_URL).launchInDefaultBrowser(); };
    shortcutsButton.onClick = [this]
    {
        // The reference is to the owner's flag, so the change is seen at once by whoever else
        // reads it.
        shortcutsEnabled = ! shortcutsEnabled.load();
        showShortcuts();
    };
    showShortcuts();

    auto describe = [] (BarButton& b, const juce::String& title)
    {
        AccessibleDescription d;
        d.title = title;
        // Goes through the button's own click, so an assistive press runs the same listener and
        // onClick as the mouse.
        d.press = [&b] { b.triggerClick(); };
        return d;
    };
    {
        auto d = describe (sizeButton, "Editor size");
        // Read when asked, so it follows later calls to showSize().
        d.value = [this] { return juce::String (shownSize) + " %"; };
        sizeButton.accessible.describe (sizeButton, std::move (d));
    }
    manualButton.accessible.describe (manualButton, describe (manualButton, "Manual"));
    websiteButton.accessible.describe (websiteButton, describe (websiteButton, "Website"));
    {
        auto d = describe (shortcutsButton, "Keyboard shortcuts");
        d.role = juce::AccessibilityRole::toggleButton;
        d.checked = [this] { return shortcutsEnabled.load(); };
        shortcutsButton.accessible.describe (shortcutsButton, std::move (d));
    }

    setComponentID ("infoPanel");
    sizeButton.setComponentID ("sizeButton");
    manualButton.setComponentID ("manualButton");
    websiteButton.setComponentID ("websiteButton");
    shortcutsButton.setComponentID ("shortcutsButton");
}

InfoPanelView::~InfoPanelView()
{
    release();
}

// Cuts the ways out to the owner. The destructor calls it too, and a second call does no harm.
void InfoPanelView::release()
{
    for (auto* b : { &manualButton, &websiteButton, &shortcutsButton, &sizeButton })
    {
        b->onClick = nullptr;
        b->removeListener (this);
    }
    onSize = nullptr;
    onPressed = nullptr;
}

void InfoPanelView::buttonClicked (juce::Button* button)
{
    // JUCE calls button listeners before onClick, so the owner hears of the press before the
    // button acts.
    if (onPressed)
        onPressed (*button);
}

void InfoPanelView::resized()
{
    // Rows are 32 high with gaps of 8. The oversampling block takes two rows and the gap between
    // them, 32 + 8 + 32 = 72, so the next row starts at 72 + 72 + 8 = 152.
    sizeButton.setBounds (56, 32, 128, 32);
    oversamplingButtons.setBounds (56, 72, 128, 72);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);
}

std::vector<juce::Component*> InfoPanelView::focusOrder()
{
    std::vector<juce::Component*> order { &sizeButton };
    for (auto* c : oversamplingButtons.focusOrder())
        order.push_back (c);
    for (auto* c : { &manualButton, &websiteButton, &shortcutsButton })
        order.push_back (c);
    return order;
}

void InfoPanelView::showShortcuts()
{
    const auto enabled = shortcutsEnabled.load();
    // The flag is already set; a notification here could be taken for another click.
    shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
    shortcutsButton.setColours (enabled ? 0xFFD368AC : 0xFF2D2D2D, 0xFFFFFFFF);
    notifyValueChanged (shortcutsButton);
}

void InfoPanelView::showSize (int percent)
{
    shownSize = percent;
    sizeButton.setButtonText ("SIZE " + juce::String (percent) + "%");
    // Any size but the standard one gets the light fill with dark text, smaller ones included.
    const auto enlarged = percent != EditorSize::standard;
    sizeButton.setColours (enlarged ? 0xFFE6E7E8 : 0xFF2D2D2D, enlarged ? 0xFF000000 : 0xFFFFFFFF);
    notifyValueChanged (sizeButton);
}
} // namespace truko
