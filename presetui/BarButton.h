#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presetui/Accessibility.h"

namespace truko
{
// How bright a colour looks (0 … 1); above 0.65 it takes dark text.
float perceivedBrightness (juce::Colour c) noexcept;
inline bool isLightColour (juce::Colour c) noexcept { return perceivedBrightness (c) > 0.65f; }

// The product's one text button: top bar, panel buttons, dialog buttons and menu rows.
// A plain or a filled style, an eased hover, and a right click that never clicks.
class BarButton : public juce::Button,
                  private juce::Timer
{
public:
    static constexpr juce::uint32 accentColour = 0xFFD368AC, lightAccentColour = 0xFFDC91C2,
                                  filledBackground = 0xFF2D2D2D, plainBackground = 0xFF4C4C4C,
                                  plainRestingBackground = 0xFF383838, darkText = 0xFF1C1C1C, warmWhite = 0xFFF2F0E9;

    BarButton (const juce::String& buttonText, const juce::Font& font);
    ~BarButton() override;

    std::function<void (const juce::MouseEvent&)> onRightClick;
    // The button's menu from the keyboard (Shift+F10) or a screen reader; none: it has none.
    std::function<void()> onMenuRequest;
    // What a screen reader is told; without it the button reads as its text.
    Describable accessible;

    void setFont (const juce::Font& f) { font = f; repaint(); }
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }
    void setDrawOutline (bool b) { drawOutline = b; repaint(); }
    void setForceWhiteText (bool b) { forceWhiteText = b; repaint(); }
    void setCornerRadius (float r) { cornerRadius = r; repaint(); }
    float getCornerRadius() const noexcept { return cornerRadius; }
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft);
    const std::array<bool, 4>& getRoundedCorners() const noexcept { return roundedCorners; }
    void setFilledStyle (bool b) { filledStyle = b; repaint(); }
    void setAccentHover (bool b) { accentHover = b; repaint(); }
    void setCustomColours (bool use, juce::Colour background, juce::Colour textColour);
    // Custom fill and text colours, and whether the hover outline takes the accent colour.
    void setColours (juce::uint32 fill, juce::uint32 textArgb, bool accentOutline = false)
    {
        setCustomColours (true, juce::Colour (fill), juce::Colour (textArgb));
        setAccentHoverOutline (accentOutline);
    }
    // The look of the buttons in the info and advanced panels: filled, without an outline.
    void setPanelStyle()
    {
        setDrawOutline (false);
        setForceWhiteText (false);
        setFilledStyle (true);
    }
    void setAccentHoverOutline (bool b) { accentHoverOutline = b; repaint(); }
    void setAutoContrastText (bool b) { autoContrastText = b; repaint(); }
    void setHoverBackground (bool b) { hoverBackground = b; repaint(); }
    void setHoverOutline (bool b) { hoverOutline = b; repaint(); }
    void setTextJustification (juce::Justification j) { textJustification = j; repaint(); }
    void setTextInset (int inset) { textInset = inset; repaint(); }

    juce::Colour getCustomBackground() const noexcept { return customBackground; }
    juce::Colour getCustomTextColour() const noexcept { return customTextColour; }

    // Hover animation: 150 ms linear from the current amount to the target.
    void setHoverTarget (float target);
    float getHoverAmount() const noexcept { return hoverAmount; }
    float getHoverTarget() const noexcept { return hoverTarget; }
    void stopHover();   // stops the animation and rests at 0

    // What the preset display shows: " name " with a "*" that is never shortened away.
    static juce::String shortenToFit (const juce::String& name, const juce::Font& font, int room);
    juce::String presetDisplayText() const;

    // The colours the last paint would use (for tests and the snapshot tool).
    juce::Colour currentFillColour() const;
    juce::Colour currentTextColour() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // Space and Return press it, Shift+F10 opens its menu.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    juce::Path shape (juce::Rectangle<float> r, float radius) const;
    bool isAccentCase() const;
    bool isEnabledWithParent() const;
    struct PresetDisplay
    {
        juce::String main, suffix; // " name " (shortened to fit) and the "*" when modified
        int available = 0;         // width inside the 2 px insets
    };
    PresetDisplay presetDisplay() const;
    void drawPresetName (juce::Graphics&, juce::Colour textColour);

    juce::Font font;
    bool selected = false, drawOutline = false, forceWhiteText = false;
    float cornerRadius = 12.0f;
    std::array<bool, 4> roundedCorners { true, true, true, true };
    bool filledStyle = false, accentHover = false, customColours = false;
    juce::Colour customBackground, customTextColour;
    bool accentHoverOutline = false, autoContrastText = false, rightClickPending = false;
    bool hoverBackground = false, hoverOutline = true;
    float hoverAmount = 0.0f, hoverStartValue = 0.0f, hoverTarget = 0.0f;
    juce::uint32 hoverStartTime = 0;
    juce::Justification textJustification = juce::Justification::centred;
    int textInset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
} // namespace truko
