/*
 * Paints a text button whose look follows one number, hoverAmount. Mouse events set a target, the
 * timer moves the amount towards it and repaints, and paintButton() derives the fill, text and
 * outline colours from it. A right press is kept from JUCE's button: rightClickPending is set on
 * the press and makes the release be swallowed too. Owners also steer the button through component
 * properties such as "menuHoverLock" and "isPresetDisplay", which are read at the moment they are
 * needed.
 */
#include "presetui/BarButton.h"

namespace truko
{
// A weighted root mean square; the weights add up to 1, so black gives 0 and white 1. Pure green
// gives about 0.83 and counts as light, pure red about 0.49 and counts as dark. Alpha is ignored.
float perceivedBrightness (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

namespace
{
    // Rounded up, so a text that is a fraction of a pixel too wide does not count as fitting.
    int textWidth (const juce::Font& font, const juce::String& text)
    {
        return text.isEmpty() ? 0 : (int) std::ceil (font.getStringWidthFloat (text));
    }

    constexpr int hoverFadeMs = 150;
}

BarButton::BarButton (const juce::String& buttonText, const juce::Font& f) : juce::Button (buttonText), font (f)
{
    setButtonText (buttonText);
}

BarButton::~BarButton()
{
    stopTimer();
}

// Separate from JUCE's toggle state; in the plain style either one turns the text warm white.
void BarButton::setSelected (bool shouldBeSelected)
{
    if (selected == shouldBeSelected)
        return;
    selected = shouldBeSelected;
    repaint();
}

// Stored clockwise from the top left, an order that shape() relies on.
void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomRight, bool bottomLeft)
{
    roundedCorners = { topLeft, topRight, bottomRight, bottomLeft };
    repaint();
}

void BarButton::setCustomColours (bool use, juce::Colour background, juce::Colour textColour)
{
    customColours = use;
    customBackground = background;
    customTextColour = textColour;
    repaint();
}

// Starts from the current amount, so turning back in mid-fade does not jump: leaving at 0.4 fades
// from 0.4 to 0, over the full duration.
void BarButton::setHoverTarget (float target)
{
    hoverStartValue = hoverAmount;
    hoverTarget = juce::jlimit (0.0f, 1.0f, target);
    hoverStartTime = juce::Time::getMillisecondCounter();
    startTimer (33);
}

void BarButton::stopHover()
{
    stopTimer();
    hoverAmount = hoverStartValue = hoverTarget = 0.0f;
    repaint();
}

void BarButton::timerCallback()
{
    // A hidden button stops its timer and keeps the amount reached; the next setHoverTarget() goes
    // on from there.
    if (! isShowing())
    {
        stopTimer();
        return;
    }
    // Progress comes from the clock and not from counted ticks, so late ticks don't stretch the
    // fade: 75 ms after the start t is 0.5. The unsigned difference stays right when the
    // millisecond counter wraps.
    const auto t = juce::jlimit (0.0f, 1.0f, (float) (juce::Time::getMillisecondCounter() - hoverStartTime) / (float) hoverFadeMs);
    hoverAmount = hoverStartValue + (hoverTarget - hoverStartValue) * t;
    if (t >= 1.0f)
        stopTimer();
    repaint();
}

void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    setHoverTarget (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // While the property is set, the button stays lit after the pointer leaves. Clearing it starts
    // no fade, so whoever does that must also call setHoverTarget (0) or stopHover().
    if (! (bool) getProperties()["menuHoverLock"])
        setHoverTarget (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // A right click opens a menu (when there is one) and never presses the button.
        rightClickPending = true;
        setHoverTarget (1.0f);
        if (onRightClick)
            onRightClick (e);
        return;
    }
    // Clears a flag left by a right press whose release did not arrive, which would otherwise
    // swallow this click.
    rightClickPending = false;
    juce::Button::mouseDown (e);
    setHoverTarget (1.0f);
}

bool BarButton::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes the modifiers, so F10 alone does not match; the text character 0
    // matches any. Without a menu callback the key falls through and is reported as unused.
    if (onMenuRequest != nullptr && key == juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0))
    {
        onMenuRequest();
        return true;
    }
    return pressOnSpaceOrReturn (*this, key);
}

std::unique_ptr<juce::AccessibilityHandler> BarButton::createAccessibilityHandler()
{
    if (auto handler = accessible.makeHandler (*this))
        return handler;
    return makeDescribedHandler (*this, plainButtonDescription (*this));
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickPending)
    {
        rightClickPending = false;
        return;
    }
    juce::Button::mouseUp (e);
}

bool BarButton::isEnabledWithParent() const
{
    return isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
}

// The fill is already the accent colour here, so fading to the accent would show nothing;
// currentFillColour() takes the lighter accent instead.
bool BarButton::isAccentCase() const
{
    return accentHover && getProperties()["role"].toString() == "shortcut"
           && customColours && customBackground == juce::Colour (accentColour);
}

juce::Colour BarButton::currentFillColour() const
{
    const auto amount = juce::jlimit (0.0f, 1.0f, hoverAmount);
    // Amount 0 gives the background and 1 the hover colour. Without an accent hover, light
    // backgrounds fade to white and dark ones to the plain grey.
    if (filledStyle)
    {
        const auto background = customColours ? customBackground : juce::Colour (filledBackground);
        juce::Colour hover;
        if (isAccentCase())
            hover = juce::Colour (lightAccentColour);
        else if (accentHover)
            hover = juce::Colour (accentColour);
        else
            hover = isLightColour (background) ? juce::Colours::white : juce::Colour (plainBackground);
        return background.interpolatedWith (hover, amount);
    }
    // No fade in this style; paintButton() can show the hover as an outline instead.
    if (! hoverBackground)
        return juce::Colour (plainBackground);
    const auto enabled = isEnabledWithParent();
    return juce::Colour (plainRestingBackground).interpolatedWith (juce::Colour (plainBackground), enabled ? amount : 0.0f);
}

juce::Colour BarButton::currentTextColour() const
{
    if (filledStyle)
    {
        if (forceWhiteText)
            return juce::Colours::white;
        // Judged against the fill as it is in mid-fade, so the text can flip on the way: a white
        // button fading to the accent colour, brightness about 0.56, goes from black text to
        // white.
        if (autoContrastText && ! isAccentCase())
            return isLightColour (currentFillColour()) ? juce::Colours::black : juce::Colours::white;
        return customColours ? customTextColour : juce::Colours::white;
    }
    // Comes before the white cases, so a disabled plain button stays dark even when selected.
    if (! isEnabledWithParent())
        return juce::Colour (darkText);
    if (forceWhiteText || getToggleState() || selected)
        return juce::Colour (warmWhite);
    return juce::Colour (darkText);
}

// JUCE takes the corners as top left, top right, bottom left, bottom right, while the array runs
// clockwise; hence index 3 before index 2.
juce::Path BarButton::shape (juce::Rectangle<float> r, float radius) const
{
    juce::Path p;
    const auto anyCorner = roundedCorners[0] || roundedCorners[1] || roundedCorners[2] || roundedCorners[3];
    if (radius <= 0.0f || ! anyCorner)
        p.addRectangle (r);
    else
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), radius, radius,
                               roundedCorners[0], roundedCorners[1], roundedCorners[3], roundedCorners[2]);
    return p;
}

// JUCE's highlighted and down flags are unused: the hover comes from hoverAmount, and a press has
// no look of its own.
void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto fill = currentFillColour();
    const auto textColour = currentTextColour();

    g.setColour (fill);
    g.fillPath (shape ({ 0.0f, 0.0f, w, h }, cornerRadius));

    g.setFont (font);
    g.setColour (textColour);
    if ((bool) getProperties()["isPresetDisplay"])
        drawPresetName (g, textColour);
    else
        g.drawText (getButtonText(), juce::Rectangle<int> (textInset, 0, getWidth() - 2 * textInset, getHeight()),
                    textJustification, true);

    if (drawOutline)
    {
        g.setColour (juce::Colour (darkText));
        // A 2 px stroke is centred on its path, so the path lies 1 px inside to keep the line
        // within the bounds. The radius shrinks by the same 1 px, 12 to 11, to run parallel to the
        // fill's edge.
        g.strokePath (shape ({ 1.0f, 1.0f, w - 2.0f, h - 2.0f }, std::max (0.0f, cornerRadius - 1.0f)), juce::PathStrokeType (2.0f));
    }

    if (! filledStyle && ! hoverBackground && hoverOutline && hoverAmount > 0.001f)
    {
        juce::Colour outline = juce::Colours::white;
        if (autoContrastText)
            outline = isLightColour (fill) ? juce::Colours::black : juce::Colours::white;
        else if (accentHoverOutline)
            outline = juce::Colour (accentColour);
        // The amount becomes the opacity: 0.5 gives an alpha of 127.
        g.setColour (outline.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) (hoverAmount * 255.0f))));
        g.strokePath (shape ({ 0.5f, 0.5f, w - 1.0f, h - 1.0f }, std::max (0.0f, cornerRadius - 0.5f)), juce::PathStrokeType (1.0f));
    }
}

juce::String BarButton::shortenToFit (const juce::String& name, const juce::Font& f, int room)
{
    if (name.isEmpty() || room <= 0)
        return {};
    if (textWidth (f, name) <= room)
        return name;
    const juce::String dots ("...");
    // The dots are returned even when they don't fit, so the result can be wider than the room.
    if (textWidth (f, dots) > room)
        return dots;
    int lo = 0, hi = name.length();
    while (lo < hi)
    {
        // Searches for the most letters that fit with the dots; lo letters are known to fit,
        // starting with none. The middle is rounded up so that lo = mid moves on: with lo 3 and hi
        // 4, rounding down would give 3 again and loop forever.
        const auto mid = (lo + hi + 1) / 2;
        if (textWidth (f, name.substring (0, mid) + dots) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return name.substring (0, lo) + dots;
}

BarButton::PresetDisplay BarButton::presetDisplay() const
{
    const auto& props = getProperties();
    const auto name = props.contains ("presetName") ? props["presetName"].toString() : getButtonText();
    PresetDisplay d;
    d.suffix = (bool) props["presetDirty"] ? "*" : "";
    d.available = std::max (0, std::max (0, getWidth() - 2) - 2);
    // The spaces and the star are reserved before the name is shortened. A width of 100 leaves 96;
    // with spaces of 3 and a star of 5 the name gets 85.
    const auto room = std::max (0, d.available - 2 * textWidth (font, " ") - textWidth (font, d.suffix));
    d.main = " " + shortenToFit (name, font, room) + " ";
    return d;
}

juce::String BarButton::presetDisplayText() const
{
    const auto d = presetDisplay();
    return d.main + d.suffix;
}

void BarButton::drawPresetName (juce::Graphics& g, juce::Colour textColour)
{
    const auto d = presetDisplay();
    const auto mainWidth = textWidth (font, d.main);
    auto x = 2.0f;
    // Centres name and star together: 96 available less 60 and 6 leaves 30, so x is 2 + 15 = 17.
    // With nothing to spare the text starts at the left inset.
    const auto spare = (float) (d.available - mainWidth - textWidth (font, d.suffix));
    if (spare > 0.0f)
        x += spare / 2.0f;
    // Centres the line's height, then goes down by the ascent, because the text is drawn from its
    // baseline: height 24, ascent 12 and descent 4 give 4 + 12 = 16.
    const auto baseline = ((float) getHeight() - (font.getAscent() + font.getDescent())) / 2.0f + font.getAscent();
    g.setColour (textColour);
    g.drawSingleLineText (d.main, juce::roundToInt (x), juce::roundToInt (baseline));
    if (d.suffix.isNotEmpty())
        g.drawSingleLineText (d.suffix, juce::roundToInt (x + (float) mainWidth), juce::roundToInt (baseline));
}
} // namespace truko
