/*
 * A box showing a delay in milliseconds, changed by drag, wheel, keys, double-click or assistive
 * tools. Edits go through setShownValue(), which rounds to hundredths and passes changes to the
 * setValue callback, with beginGesture and endGesture called around them. Between edits the timer
 * reads the value back through getValue, so changes made elsewhere appear here. The same timer
 * runs the hover fade and ends a wheel gesture once the wheel rests.
 */
#include "editor/MsDelayForPhaseControl.h"

#include "presetui/Fonts.h"

namespace truko
{
MsDelayForPhaseControl::MsDelayForPhaseControl()
{
    setOpaque (false);
    makeKeyboardReachable (*this);
    startTimer (33);
}

juce::String MsDelayForPhaseControl::valueText() const
{
    return juce::String (std::round (value * 100.0f) * 0.01f, 2) + " ms";
}

// Sets a value as one complete gesture. An open wheel gesture is closed first so the two do not
// nest, and the current value is read again so the comparison below is not made with a stale one.
void MsDelayForPhaseControl::setAsOneGesture (float ms)
{
    if (! setValue)
        return;
    if (wheelActive)
        closeWheelGesture();
    if (getValue)
        value = quantise (getValue());
    // Compared after rounding, so a request that changes nothing opens no gesture.
    if (std::abs (quantise (ms) - value) <= 1.0e-6f)
        return;
    if (beginGesture) beginGesture();
    setShownValue (ms);
    if (endGesture) endGesture();
    notifyValueChanged (*this);
}

bool MsDelayForPhaseControl::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Keys are refused during a drag, which has its own gesture open.
    if (mods.isShiftDown() || mods.isAltDown() || dragging)
        return false;
    // Ctrl or Cmd only makes the arrow steps finer; with either held, the page, Home, End and
    // delete keys are left unhandled.
    const auto fine = mods.isCtrlDown() || mods.isCommandDown();
    const auto code = key.getKeyCode();
    // From between two steps, a step goes to the next one.
    auto stepped = [this] (float size, int direction)
    {
        // With a size of 0.1, a value of 0.25 goes up to 0.3 or down to 0.2, and 0.3 goes up to
        // 0.4. The 0.001 tolerance stops a float just below a step from counting as between two.
        const auto scaled = value / size;
        return (direction > 0 ? std::floor (scaled + 1.0e-3f) + 1.0f : std::ceil (scaled - 1.0e-3f) - 1.0f) * size;
    };
    float target;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = stepped (fine ? fineKeyStep : keyStep, 1);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = stepped (fine ? fineKeyStep : keyStep, -1);
    else if (fine)
        return false;
    else if (code == juce::KeyPress::pageUpKey)
        target = stepped (coarseKeyStep, 1);
    else if (code == juce::KeyPress::pageDownKey)
        target = stepped (coarseKeyStep, -1);
    else if (code == juce::KeyPress::homeKey || code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        target = 0.0f;
    else if (code == juce::KeyPress::endKey)
        target = maxMs;
    else
        return false;
    // A target beyond either end is clamped by quantise(). The key counts as handled even if the
    // value was already there.
    setAsOneGesture (target);
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> MsDelayForPhaseControl::createAccessibilityHandler()
{
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::slider;
    d.title = getTitle();
    d.value = [this] { return valueText(); };
    AccessibleDescription::Number number;
    number.get = [this] { return (double) value; };
    number.set = [this] (double ms) { setAsOneGesture ((float) ms); };
    // Drops the unit and any sign, so "2.50 ms" is read as 2.5.
    number.fromText = [] (const juce::String& text) { return text.retainCharacters ("0123456789.").getDoubleValue(); };
    number.range = juce::AccessibilityValueInterface::AccessibleValueRange ({ 0.0, (double) maxMs }, (double) fineKeyStep);
    d.number = number;
    return makeDescribedHandler (*this, std::move (d));
}

float MsDelayForPhaseControl::quantise (float ms) noexcept
{
    // Clamps to the range, then rounds to hundredths: 1.237 becomes 1.24. NaN passes through the
    // clamp, so the check below turns it into 0.
    const auto q = (float) std::round (juce::jlimit (0.0f, maxMs, ms) * 100.0f) * 0.01f;
    return std::isfinite (q) ? q : 0.0f;
}

void MsDelayForPhaseControl::setCallbacks (std::function<float()> get, std::function<void (float)> set,
                                           std::function<void()> begin, std::function<void()> end)
{
    getValue = std::move (get);
    setValue = std::move (set);
    beginGesture = std::move (begin);
    endGesture = std::move (end);
    // Takes over the current value without writing it back or opening a gesture.
    if (getValue)
        value = quantise (getValue());
    repaint();
}

void MsDelayForPhaseControl::clearCallbacks()
{
    // Stopped first, so no later tick works with the cleared callbacks.
    stopTimer();
    getValue = nullptr;
    setValue = nullptr;
    beginGesture = endGesture = nullptr;
}

juce::String MsDelayForPhaseControl::shownText() const
{
    return juce::String (std::round (value * 100.0f) * 0.01f, 2) + "ms";
}

// Opens no gesture itself; callers do that around it. Movement smaller than a hundredth changes
// nothing and sends nothing.
void MsDelayForPhaseControl::setShownValue (float x)
{
    const auto a = quantise (x);
    if (std::abs (a - value) <= 1.0e-6f)
        return;
    value = a;
    if (setValue)
        setValue (a);
    repaint();
}

void MsDelayForPhaseControl::animateHover (float towards)
{
    // Starts from the present shade, so leaving halfway through the fade does not jump.
    hoverFrom = hover;
    hoverTo = juce::jlimit (0.0f, 1.0f, towards);
    hoverStart = now();
    hoverAnimating = true;
}

void MsDelayForPhaseControl::closeWheelGesture()
{
    wheelActive = false;
    if (endGesture)
        endGesture();
}

void MsDelayForPhaseControl::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    animateHover (1.0f);
}

void MsDelayForPhaseControl::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    animateHover (0.0f);
}

void MsDelayForPhaseControl::mouseDown (const juce::MouseEvent& e)
{
    // The wheel gesture may still be waiting for its timeout; it must end before a new one begins.
    if (wheelActive)
        closeWheelGesture();
    if (getValue)
        value = quantise (getValue());

    // Alt-click resets to zero in a gesture of its own. dragging stays false, so the mouseDrag()
    // and mouseUp() that follow do nothing.
    if (e.mods.isAltDown())
    {
        if (! setValue)
            return;
        if (std::abs (quantise (0.0f) - value) > 1.0e-6f)
        {
            if (beginGesture) beginGesture();
            setShownValue (0.0f);
            if (endGesture) endGesture();
        }
        else
        {
            value = 0.0f;
            repaint();
        }
        return;
    }

    dragStartValue = value;
    dragStartY = e.getPosition().y;
    // The extent is the number of pixels that covers the whole range. Shift is read only at the
    // press, so changing it during a drag has no effect.
    dragExtent = e.mods.isShiftDown() ? fineExtent : normalExtent;
    dragging = true;
    if (beginGesture)
        beginGesture();
    repaint();
}

void MsDelayForPhaseControl::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the start of the drag, so rounding does not add up. Moving up raises the
    // value: half of dragExtent adds half of maxMs.
    if (dragging)
        setShownValue (dragStartValue + (float) (dragStartY - e.getPosition().y) * maxMs / (float) dragExtent);
}

void MsDelayForPhaseControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    // The final value is sent even if the drag changed nothing, and before the gesture ends.
    if (setValue)
        setValue (quantise (value));
    if (endGesture)
        endGesture();
    repaint();
}

// JUCE reports this after the second mouseUp(), so the drag's gesture is already closed.
void MsDelayForPhaseControl::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! setValue)
        return;
    if (beginGesture) beginGesture();
    setShownValue (0.0f);
    if (endGesture) endGesture();
}

void MsDelayForPhaseControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! setValue)
        return;
    // Only the sign of the movement counts, not its size.
    auto direction = wheel.deltaY >= 0.0f ? 1.0f : -1.0f;
    if (wheel.isReversed)
        direction = -direction;
    // Wheel events that follow closely share one gesture, and the first decides whether Shift
    // makes the steps fine.
    if (! wheelActive)
    {
        wheelActive = true;
        wheelExtent = e.mods.isShiftDown() ? fineExtent : normalExtent;
        if (beginGesture)
            beginGesture();
    }
    lastWheel = now();
    setShownValue (value + direction * maxMs / (float) wheelExtent);
}

void MsDelayForPhaseControl::timerCallback()
{
    const auto t = now();
    if (hoverAnimating)
    {
        // The fade lasts 150 ms and eases at both ends: a quarter of the way through it has
        // covered about 0.16 of the distance.
        const auto f = juce::jlimit (0.0f, 1.0f, (float) (juce::uint32) (t - hoverStart) / 150.0f);
        hover = hoverFrom + (hoverTo - hoverFrom) * (3.0f - 2.0f * f) * f * f;
        if (f >= 1.0f)
        {
            hover = hoverTo;
            hoverAnimating = false;
        }
        repaint();
    }
    // The wheel has no release event, so a pause longer than wheelTimeout ends the gesture.
    if (wheelActive && (juce::uint32) (t - lastWheel) > (juce::uint32) wheelTimeout)
        closeWheelGesture();
    // Not read during a drag or wheel gesture, so the source cannot pull the value back under the
    // user's hand.
    if (! dragging && ! wheelActive && getValue)
    {
        const auto v = quantise (getValue());
        if (std::abs (v - value) > 0.0005f)
        {
            value = v;
            repaint();
            notifyValueChanged (*this);
        }
    }
}

void MsDelayForPhaseControl::paint (juce::Graphics& g)
{
    static const juce::Colour darkBase (0xFF2D2D2D), lightBase (0xFFE6E7E8), darkHover (0xFF4C4C4C),
        lightHover (0xFFFFFFFF), dragFill (0xFF4C4C4C), white (0xFFFFFFFF), black (0xFF000000);
    static const auto font = montserratMedium (15.0f);

    const auto shown = std::round (value * 100.0f) * 0.01f;
    // Zero gets the dark fill and any other value the light one, judged by the rounded number on
    // display.
    const auto zero = std::abs (shown) <= 1.0e-6f;
    auto fill = (zero ? darkBase : lightBase).interpolatedWith (zero ? darkHover : lightHover, juce::jlimit (0.0f, 1.0f, hover));
    if (dragging)
        fill = dragFill;
    g.setColour (fill);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    // Black text goes only with the light fill; the drag fill is dark whatever the value.
    g.setColour (! dragging && ! zero ? black : white);
    g.setFont (font);
    g.drawText (shownText(), getLocalBounds(), juce::Justification::centred, false);
}
} // namespace truko
