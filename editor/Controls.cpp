/*
 * Provides the parameter-bound sliders, picture and hitbox buttons, fading knob labels and panel
 * background that an editor is put together from. Binding a slider attaches it to its parameter
 * and picks its keyboard steps and title; key presses and screen reader edits then both go through
 * setAsOneGesture, so the host sees each as a complete edit. The fades share one scheme: note the
 * starting values and the time, run a 16 ms timer, and work out the progress from the clock
 * instead of counting ticks. A knob's label controller sits outside the slider and is driven by
 * its drag and value callbacks.
 */
#include "editor/Controls.h"

#include "presetui/Fonts.h"
#include "presetui/PanelPainter.h"
#include "state/Parameters.h"

#include <optional>

namespace truko
{
KeyboardSteps KeyboardSteps::forParameter (const juce::String& id)
{
    using namespace ParamIDs;
    // The values are the normal, fine and coarse step, then whether they are measured along the
    // slider's travel instead of in the parameter's own unit.
    if (id == trukoDrive)
        return { 0.1, 0.01, 1.0, false };
    if (id == trukoLevel || id == inputGain || id == outputGain)
        return { 0.5, 0.1, 5.0, false };
    if (id == globalMix)
        return { 1.0, 0.1, 10.0, false };
    return {}; // the filters: a hundredth of the travel
}

double KeyboardSteps::stepFrom (juce::Slider& slider, double value, int direction, bool fineStep) const
{
    // The size of direction only selects the coarse step; after that its sign alone counts. Page
    // Up passes 10 and still moves by one coarse step, not ten.
    const auto size = std::abs (direction) > 1 ? coarse : fineStep ? fine : step;
    // From between two multiples a step goes to the next one, not one step past it.
    auto land = [&] (double position)
    {
        const auto scaled = position / size;
        // Values come back from the parameter in single precision: a thousandth of a step is
        // still "on" a multiple.
        const auto tolerance = 1.0e-3;
        // With a step of 0.1, going up from 0.23 gives floor (2.301) + 1 = 3, so 0.3, and going
        // down gives ceil (2.299) - 1 = 2, so 0.2. A stored 0.7 may come back as 0.69999999;
        // without the tolerance its floor would be 6 and the step up would land on 0.7 again,
        // leaving the key stuck.
        return (direction > 0 ? std::floor (scaled + tolerance) + 1.0 : std::ceil (scaled - tolerance) - 1.0) * size;
    };
    if (alongTravel)
    {
        // A step that lands where the value stays (inside a filter's OFF zone) goes on to the
        // first one that moves it.
        auto position = slider.valueToProportionOfLength (value);
        for (int i = 0; i < 100; ++i)
        {
            // The clamp makes next equal position at either end of the travel, which ends the
            // search there. The count of 100 bounds it otherwise, and if nothing moved by then the
            // value is returned unchanged.
            const auto next = juce::jlimit (0.0, 1.0, land (position));
            const auto landed = slider.proportionOfLengthToValue (next);
            if (landed != value || next == position)
                return landed;
            position = next;
        }
        return value;
    }
    // A step that would overshoot stops at the end of the range, even where that end is not a
    // multiple of the step.
    return juce::jlimit (slider.getMinimum(), slider.getMaximum(), land (value));
}

//==============================================================================
ParameterSlider::ParameterSlider()
{
    makeKeyboardReachable (*this);
}

ParameterSlider::~ParameterSlider() = default;

void ParameterSlider::bindTo (juce::RangedAudioParameter* p)
{
    // The old attachment has to go before a new one is made, or the slider would drive two
    // parameters. A null parameter therefore just leaves the slider unbound.
    unbind();
    if (p == nullptr)
        return;
    parameter = p;
    attachment = std::make_unique<juce::SliderParameterAttachment> (*p, *this);
    // The default is stored as 0 to 1 and the slider works in plain values, so it is converted
    // first. It comes after the attachment, which sets a double-click value of its own.
    setDoubleClickReturnValue (true, p->convertFrom0to1 (p->getDefaultValue()), juce::ModifierKeys::altModifier);
    steps = KeyboardSteps::forParameter (p->paramID);
    if (const auto* facts = findParameterFacts (p->paramID))
        setTitle (facts->title);
    // The handler copies the title and the step size when it is created, so one made before
    // binding would go on telling the old ones.
    invalidateAccessibilityHandler();
}

void ParameterSlider::unbind()
{
    // The attachment goes first because it is tied to both the slider and the parameter. Title and
    // steps stay as they were until the next binding.
    attachment.reset();
    parameter = nullptr;
}

juce::String ParameterSlider::valueText() const
{
    if (parameter == nullptr)
        return juce::String (getValue(), 2);
    // The text is made from the slider's own value, not from what the parameter holds at the
    // moment. An unbound slider has no unit to show and gives two decimals.
    return valueTextWithUnit (*parameter, parameter->convertTo0to1 ((float) getValue()));
}

void ParameterSlider::setAsOneGesture (double value)
{
    // No change means no gesture, so a key held at the end of the range doesn't send the host
    // empty edits.
    if (juce::approximatelyEqual (value, getValue()))
        return;
    // The scope raises the drag start and end callbacks, which the attachment turns into the
    // host's gesture and which also fade a knob's label. The value must be sent synchronously, or
    // it would arrive after the gesture had closed.
    const ScopedDragNotification gesture (*this);
    setValue (value, juce::sendNotificationSync);
}

bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Returning false hands the key on to the parent component. Shift and Alt combinations are
    // never used here, and with Ctrl or Command only the arrows are.
    if (mods.isShiftDown() || mods.isAltDown() || ! isEnabled())
        return false;
    const auto fine = mods.isCtrlDown() || mods.isCommandDown();
    const auto code = key.getKeyCode();

    std::optional<double> target;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = steps.stepFrom (*this, getValue(), 1, fine);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = steps.stepFrom (*this, getValue(), -1, fine);
    else if (fine)
        return false;
    else if (code == juce::KeyPress::pageUpKey)
        target = steps.stepFrom (*this, getValue(), 10, false);
    else if (code == juce::KeyPress::pageDownKey)
        target = steps.stepFrom (*this, getValue(), -10, false);
    else if (code == juce::KeyPress::homeKey)
        target = getMinimum();
    else if (code == juce::KeyPress::endKey)
        target = getMaximum();
    else if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        target = parameter != nullptr ? (double) parameter->convertFrom0to1 (parameter->getDefaultValue()) : getDoubleClickReturnValue();
    if (! target.has_value())
        return false;
    // A recognised key counts as handled even when the value can't move further, so it doesn't
    // reach the parent. keyboardMoved still runs then, which lets a slider show its value.
    setAsOneGesture (*target);
    keyboardMoved();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ParameterSlider::createAccessibilityHandler()
{
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::slider;
    d.title = getTitle();
    // The functions read the slider each time they are asked, whereas the title and range above
    // and below are fixed when the handler is made. Edits from a reader take the same path as the
    // keys.
    d.value = [this] { return valueText(); };
    AccessibleDescription::Number number;
    number.get = [this] { return getValue(); };
    number.set = [this] (double v) { setAsOneGesture (v); };
    number.fromText = [this] (const juce::String& text) { return getValueFromText (text); };
    // Along a filter's travel no one step in hertz fits: a reader uses its own.
    number.range = juce::AccessibilityValueInterface::AccessibleValueRange ({ getMinimum(), getMaximum() }, steps.alongTravel ? 0.0 : steps.step);
    d.number = number;
    return makeDescribedHandler (*this, std::move (d));
}

//==============================================================================
InteractiveSlider::InteractiveSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setPopupDisplayEnabled (false, false, nullptr);
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Set again on each move, so pressing or letting go of Shift in the middle of a drag changes
    // the speed at once.
    setMouseDragSensitivity (e.mods.isShiftDown() ? fineDragExtent : normalDragExtent);
    if (isEnabled())
        Slider::mouseDrag (e);
}

//==============================================================================
namespace
{
    // Eases a 0 to 1 progress: slow at both ends, with 0, 0.5 and 1 unchanged. At 0.25 it gives
    // 2.5 * 0.0625, about 0.16.
    float smoothstep (float t) { return (3.0f - 2.0f * t) * t * t; }
    float elapsedFraction (juce::uint32 start, float duration)
    {
        // The subtraction is unsigned, so it stays right when the millisecond counter wraps. The
        // limit at 1 gives the timers a definite end to stop on.
        return juce::jlimit (0.0f, 1.0f, (float) (juce::Time::getMillisecondCounter() - start) / duration);
    }

    // "-0.0 dB" reads "0.0 dB": a minus sign before a number whose digits are all zero goes.
    juce::String withoutMinusZero (const juce::String& text)
    {
        const auto trimmed = text.trimStart();
        if (! trimmed.startsWithChar ('-'))
            return text;
        // "-0.0 dB" leaves "00" and loses its sign, "-0.5 dB" leaves "05" and keeps it. Text
        // without digits is returned as it came.
        const auto digits = trimmed.retainCharacters ("0123456789");
        return digits.isNotEmpty() && digits.containsOnly ("0") ? trimmed.substring (1) : text;
    }
}

IOVerticalSlider::IOVerticalSlider (const juce::String& text) : caption (text)
{
    setLookAndFeel (&lnf);
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition (true);
    onValueChange = [this] { repaint(); };
}

IOVerticalSlider::~IOVerticalSlider()
{
    stopTimer();
    // The look is a member of this slider, so it is detached before the members are destroyed.
    setLookAndFeel (nullptr);
}

int IOVerticalSlider::trackTop() const noexcept
{
    // The lowest 60 pixels are kept for the text, so a height of 300 leaves 240 for the track. At
    // 60 or less nothing is left, and the minimums here and in trackLength keep the results from
    // going negative.
    const auto trackRegion = getHeight() - std::min (60, getHeight());
    return std::min (trackRegion, inset());
}

int IOVerticalSlider::trackLength() const noexcept
{
    const auto trackRegion = getHeight() - std::min (60, getHeight());
    const auto top = trackTop();
    return trackRegion - top - std::min (trackRegion - top, std::max (inset(), thumbSize));
}

int IOVerticalSlider::IoInteractionLnf::getSliderThumbRadius (juce::Slider& s)
{
    // The cast relies on this look being installed only on an IOVerticalSlider, as its constructor
    // does.
    return static_cast<IOVerticalSlider&> (s).inset();
}

juce::Slider::SliderLayout IOVerticalSlider::IoInteractionLnf::getSliderLayout (juce::Slider& s)
{
    auto& io = static_cast<IOVerticalSlider&> (s);
    juce::Slider::SliderLayout layout;
    // JUCE turns mouse positions into values with these bounds. They come from the same two
    // functions as the drawing, so the thumb stays under the pointer.
    layout.sliderBounds = { 0, io.trackTop(), io.getWidth(), io.trackLength() };
    return layout;
}

bool IOVerticalSlider::hitTest (int x, int y)
{
    // Takes the full width, but ends an inset below the track, so clicks on the text underneath
    // don't move the slider.
    return x >= 0 && x < getWidth() && y >= 0 && y < trackLength() + 2 * inset();
}

void IOVerticalSlider::showReadOut()
{
    showValue = true;
    textAlpha = 1.0f;
    // Cancels a fade that is under way: otherwise the next tick would dim or replace the value
    // while it is being changed.
    stopTimer();
    hintState = 0;
    repaint();
}

void IOVerticalSlider::mouseDown (const juce::MouseEvent& e)
{
    // A plain click jumps to the mouse; with Shift the drag is relative.
    setSliderSnapsToMousePosition (! e.mods.isShiftDown());
    // This is the distance in pixels for the whole range, so with Shift the same movement changes
    // the value an eighth as much. It must be set, like the snapping, before the base class
    // handles the press.
    setMouseDragSensitivity (e.mods.isShiftDown() ? 4000 : 500);
    Slider::mouseDown (e);
    showReadOut();
}

void IOVerticalSlider::mouseDrag (const juce::MouseEvent& e)
{
    setMouseDragSensitivity (e.mods.isShiftDown() ? 4000 : 500);
    if (isEnabled())
        Slider::mouseDrag (e);
    showReadOut();
}

void IOVerticalSlider::mouseUp (const juce::MouseEvent& e)
{
    Slider::mouseUp (e);
    // A press with Shift turned snapping off, so the default is put back for whatever follows.
    setSliderSnapsToMousePosition (true);
    fadeReadOutLater();
}

void IOVerticalSlider::fadeReadOutLater()
{
    // State 1 holds the value for 1500 ms, 2 fades it out in 250 ms, 3 fades the caption in over
    // another 250 ms, and 0 is rest. The caption is thus fully back about two seconds after the
    // last change.
    hintState = 1;
    hintStart = juce::Time::getMillisecondCounter();
    startTimer (16);
}

void IOVerticalSlider::keyboardMoved()
{
    showReadOut();
    fadeReadOutLater();
}

void IOVerticalSlider::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (hintState == 1)
    {
        if (now - hintStart >= 1500)
        {
            hintState = 2;
            hintStart = now;
        }
        // Nothing on screen changes while the value is held, so no repaint is asked for.
        return;
    }

    const auto t = elapsedFraction (hintStart, 250.0f);
    if (hintState == 2)
    {
        textAlpha = 1.0f - t;
        if (t >= 1.0f)
        {
            // The text is swapped while it is fully transparent, so the change itself is not seen.
            showValue = false;
            hintState = 3;
            hintStart = now;
        }
    }
    else if (hintState == 3)
    {
        textAlpha = t;
        if (t >= 1.0f)
        {
            stopTimer();
            hintState = 0;
        }
    }
    repaint();
}

juce::String IOVerticalSlider::shownText() const
{
    // JUCE's getTextFromValue is not const, hence the cast; it is used here only to read the text.
    return showValue ? withoutMinusZero (const_cast<IOVerticalSlider*> (this)->getTextFromValue (getValue())) : caption;
}

void IOVerticalSlider::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto T = (float) thumbSize;
    const auto top = (float) trackTop();
    const auto length = (float) trackLength();
    const auto range = getRange();
    // An empty range would divide by zero, so the thumb then rests at the bottom.
    const auto p = range.getLength() > 0.0 ? (float) juce::jlimit (0.0, 1.0, (getValue() - range.getStart()) / range.getLength()) : 0.0f;

    const auto D = 1.5f * T;
    // Gives the top edge of a thumb whose centre runs from the bottom of the track at 0 to its top
    // at 1. With top 20, length 200 and p 0.25 the centre is at 170.
    const auto y0 = top + length - p * length - D * 0.5f;
    const auto cx = (float) (w / 2);
    const auto x0 = cx - D * 0.5f;
    const auto shadowW = 1.35f * D, shadowH = 0.45f * D;

    {
        juce::Graphics::ScopedSaveState save (g);
        // The faint upper shadow is cut off at the thumb's centre and the stronger lower one
        // starts at that same rounded row, so they never overlap. The thumb is drawn after both
        // and hides their inner parts.
        g.reduceClipRegion (0, 0, w, juce::roundToInt (y0 + D * 0.5f));
        const juce::Rectangle<float> e (cx - shadowW * 0.5f, y0 - 0.8f * shadowH, shadowW, shadowH);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x0D000000), 0.0f, e.getBottom(),
                                                 juce::Colours::transparentBlack, 0.0f, e.getY(), false));
        g.fillEllipse (e);
    }
    {
        juce::Graphics::ScopedSaveState save (g);
        const auto centre = juce::roundToInt (y0 + D * 0.5f);
        g.reduceClipRegion (0, centre, w, getHeight() - centre);
        const juce::Rectangle<float> e (cx - shadowW * 0.5f, y0 + D - 0.2f * shadowH, shadowW, shadowH);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x66000000), 0.0f, e.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, e.getBottom(), false));
        g.fillEllipse (e);
    }

    g.setColour (juce::Colours::white);
    g.fillEllipse (x0, y0, D, D);

    static const auto font = montserratMedium (18.0f);
    const auto textArea = std::min (60, getHeight());
    const auto trackRegion = getHeight() - textArea;
    g.setFont (font);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, textAlpha) * 255.0f)));
    // The text box is centred across the width and raised by one thumb size into the space under
    // the track. At a height of 300 its top is at 240 minus thumbSize.
    g.drawText (shownText(), (w - 60) / 2, (textArea - 60) / 2 - thumbSize + trackRegion, 60, 60,
                juce::Justification::centred, false);
}

//==============================================================================
ToggleImageButton::ToggleImageButton (const juce::String& name) : juce::Button (name)
{
    setClickingTogglesState (true);
    makeKeyboardReachable (*this);
}

std::unique_ptr<juce::AccessibilityHandler> ToggleImageButton::createAccessibilityHandler()
{
    // A description set from outside wins; without one the button describes itself from its own
    // state.
    if (auto handler = accessible.makeHandler (*this))
        return handler;
    return makeDescribedHandler (*this, plainButtonDescription (*this));
}

void ToggleImageButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Only the drawing is skipped: the button still takes clicks while it can't be seen.
    if (drawOnlyWhilePressed && ! down)
        return;

    const auto on = getToggleState();
    auto picture = on ? onImage : offImage;
    if (! picture.isValid())
    {
        if (noFallbackImage)
            return;
        // A state without a picture borrows the other one's unless noFallbackImage forbids it.
        // With no picture to draw the method returns, so the caption is left out too.
        picture = on ? offImage : onImage;
        if (! picture.isValid())
            return;
    }

    g.setOpacity (down ? 0.85f : 1.0f);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (picture, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);

    const auto& caption = on ? onCaption : offCaption;
    if (caption.isNotEmpty())
    {
        static const auto font = montserratMedium (12.0f);
        // Undoes the dimming of a pressed picture, so the caption keeps its full strength.
        g.setOpacity (1.0f);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (caption, getLocalBounds(), juce::Justification::centred, false);
    }
}

//==============================================================================
KelVOXPanelToggleHitboxButton::KelVOXPanelToggleHitboxButton()
{
    setName ("kelVOXPanelToggleHitbox");
    makeKeyboardReachable (*this);
}

std::unique_ptr<juce::AccessibilityHandler> KelVOXPanelToggleHitboxButton::createAccessibilityHandler()
{
    if (auto handler = accessible.makeHandler (*this))
        return handler;
    return makeDescribedHandler (*this, plainButtonDescription (*this));
}

void KelVOXPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e) { TextButton::mouseEnter (e); animateTowards (1.0f); }
void KelVOXPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e) { TextButton::mouseExit (e); animateTowards (0.0f); }
void KelVOXPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e) { TextButton::mouseDown (e); animateTowards (1.0f); }
// Letting go leaves the highlight as it is, since the pointer is normally still over the button;
// the exit event fades it.
void KelVOXPanelToggleHitboxButton::mouseUp (const juce::MouseEvent& e) { TextButton::mouseUp (e); }

void KelVOXPanelToggleHitboxButton::animateTowards (float target)
{
    // Starts from what is shown now, so turning back halfway doesn't jump: leaving at 0.4 fades
    // from 0.4 to 0 over the full 150 ms.
    hoverFrom = hover;
    hoverTo = juce::jlimit (0.0f, 1.0f, target);
    hoverStart = juce::Time::getMillisecondCounter();
    startTimer (16);
}

void KelVOXPanelToggleHitboxButton::timerCallback()
{
    const auto t = elapsedFraction (hoverStart, 150.0f);
    hover = hoverFrom + (hoverTo - hoverFrom) * smoothstep (t);
    if (t >= 1.0f)
        stopTimer();
    repaint();
}

//==============================================================================
SmallKnobLabelController::SmallKnobLabelController (juce::Slider& k, juce::Label& n, juce::Label& v,
                                                    const juce::String& name, Kind kindIn)
    : knob (k), nameLabel (n), valueLabel (v), kind (kindIn)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setAlpha (1.0f);
    valueLabel.setAlpha (0.0f);
    // Both labels stay visible and lie on top of each other; only their alpha decides which one is
    // read. The controller keeps references, so the knob and labels must outlive it.
    nameLabel.setVisible (true);
    valueLabel.setVisible (true);
}

SmallKnobLabelController::~SmallKnobLabelController() { stopTimer(); }

juce::String SmallKnobLabelController::valueText() const
{
    const auto v = knob.getValue();
    const auto n = juce::roundToInt (v);
    if (kind == percent)
        return juce::String (n) + "%";
    if (knob.textFromValueFunction)
    {
        // The knob's own text is preferred, as it knows the filter's off position. "120" becomes
        // "120Hz", text already ending in "Hz" is kept, and "off" in any case turns into "OFF".
        const auto t = knob.textFromValueFunction (v).trim();
        if (t.equalsIgnoreCase ("off"))
            return "OFF";
        return t.endsWithIgnoreCase ("hz") ? t : t + "Hz";
    }
    return juce::String (n) + "Hz";
}

void SmallKnobLabelController::dragStarted()
{
    // A new count makes a fade still pending from an earlier drag out of date.
    ++dragCount;
    valueLabel.setText (valueText(), juce::dontSendNotification);
    fadeTo (true);
}

void SmallKnobLabelController::valueChanged()
{
    valueLabel.setText (valueText(), juce::dontSendNotification);
}

void SmallKnobLabelController::dragEnded()
{
    valueChanged();
    const auto n = dragCount.load();
    juce::WeakReference<SmallKnobLabelController> weak (this);
    // The name returns only after 650 ms without a new drag. If drag 1 ends and drag 2 starts
    // within that time, the count is 2 when the call compares it with 1, and nothing happens. The
    // weak reference covers a controller that is gone by then.
    juce::Timer::callAfterDelay (650, [weak, n]
    {
        if (auto* self = weak.get())
            if (self->dragCount.load() == n)
                self->fadeTo (false);
    });
}

void SmallKnobLabelController::fadeTo (bool towardsValue)
{
    // Both fades begin at the present alpha, so a reversal in the middle goes on smoothly from
    // there.
    nameFrom = nameLabel.getAlpha();
    valueFrom = valueLabel.getAlpha();
    nameTo = towardsValue ? 0.0f : 1.0f;
    valueTo = towardsValue ? 1.0f : 0.0f;
    fadeStart = juce::Time::getMillisecondCounter();
    startTimer (16);
}

void SmallKnobLabelController::timerCallback()
{
    const auto t = elapsedFraction (fadeStart, 150.0f);
    const auto e = smoothstep (t);
    nameLabel.setAlpha (nameFrom + (nameTo - nameFrom) * e);
    valueLabel.setAlpha (valueFrom + (valueTo - valueFrom) * e);
    if (t >= 1.0f)
        stopTimer();
}

//==============================================================================
InfoPanel::InfoPanel (const juce::String& title)
{
    accessible.describe (*this, groupDescription (*this, title));
}

void InfoPanel::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), defaultPanelStyle().withCornerRadius (12.0f));
}

void KelVOXHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool down)
{
    float amount = (highlighted || down) ? 1.0f : 0.0f;
    // This button type has an animated hover amount, which replaces the plain on or off that other
    // buttons get.
    if (auto* hitbox = dynamic_cast<KelVOXPanelToggleHitboxButton*> (&b))
        amount = hitbox->getHover();
    if (amount <= 0.001f)
        return;
    // The fill reaches at most 80 percent opacity: a hover of 0.5 gives an alpha of 102 and a full
    // one gives 204.
    g.setColour (juce::Colour (0xFF1C1C1C).withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (0.8f * amount * 255.0f))));
    g.fillRoundedRectangle (b.getLocalBounds().toFloat(), 12.0f);
}
} // namespace truko
