/*
 * Draws a level bar and a fading rectangle, each with its own sense of time. The meter is driven
 * from outside: update() reads the sources, smooths the level by the measured time and repaints
 * only on a visible change. The overlay runs its own timer through a rise (phase 0) and a fall
 * (phase 1), with start() setting up all three kinds of fade.
 */
#include "editor/Meters.h"

#include "engine/Metering.h"

namespace truko
{
SimpleVUMeter::SimpleVUMeter() : lastUpdate (juce::Time::getMillisecondCounter())
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

std::unique_ptr<juce::AccessibilityHandler> SimpleVUMeter::createAccessibilityHandler()
{
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::progressBar;
    d.title = getTitle();
    d.value = [this] { return levelText(); };
    return makeDescribedHandler (*this, std::move (d));
}

juce::String SimpleVUMeter::levelText() const
{
    if (displayed < silence)
        return "silent";
    // The bar's height back to the level it shows (the scale rises with the level).
    float low = -80.0f, high = 0.0f;
    // Bisection: 24 halvings narrow the 80 dB range to about 0.000005 dB. It relies on
    // meterScale() rising steadily.
    for (int i = 0; i < 24; ++i)
    {
        const auto mid = 0.5f * (low + high);
        (meterScale (mid) < displayed ? low : high) = mid;
    }
    return decibelText (0.5f * (low + high));
}

void SimpleVUMeter::setSources (std::function<float()> level, std::function<bool()> active)
{
    levelSource = std::move (level);
    activitySource = std::move (active);
    lastUpdate = now();
    quietSteps = 3;
    target = displayed = holdLeft = 0.0f;
    // Lies outside 0 to 1, so the next update that gets past the checks always repaints, even at
    // silence.
    lastPainted = -1.0f;
    // Off the message thread a repaint is not allowed; the reset lastPainted leaves it to
    // update().
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
}

void SimpleVUMeter::detachSources()
{
    levelSource = nullptr;
    activitySource = nullptr;
    // Zero means there is no earlier time; update() would then assume a step of 1/60 s.
    lastUpdate = 0;
    quietSteps = 3;
    target = displayed = holdLeft = 0.0f;
    lastPainted = -1.0f;
}

void SimpleVUMeter::update()
{
    if (! levelSource)
        return;
    const auto t = now();
    if (! isVisible())
    {
        // Keeps the clock current while hidden, so the bar does not jump by the hidden time when
        // shown again.
        lastUpdate = t;
        return;
    }
    // The unsigned difference stays right when the millisecond counter wraps round to zero.
    auto dt = lastUpdate != 0 ? (float) (juce::uint32) (t - lastUpdate) / 1000.0f : 1.0f / 60.0f;
    lastUpdate = t;
    // A stalled timer counts as at most a quarter of a second.
    dt = std::isfinite (dt) ? juce::jlimit (0.0f, 0.25f, dt) : 1.0f / 60.0f;

    auto level = levelSource();
    // NaN, infinite and negative levels count as silence; levels above 1 are cut to full scale.
    level = (! std::isfinite (level) || level < 0.0f) ? 0.0f : std::min (level, 1.0f);

    if (activitySource)
    {
        if (activitySource() || level > silence)
        {
            quietSteps = 0;
            target = level;
        }
        else
        {
            // Two quiet updates still pass on the tiny level; the third in a row sets the target
            // to zero.
            quietSteps = std::min (quietSteps + 1, 3);
            target = quietSteps > 2 ? 0.0f : level;
        }
    }
    else
    {
        quietSteps = 0;
        target = level;
    }

    // A level at or above the bar renews the hold. A lower one leaves the bar where it is until
    // the hold runs out, about six updates at 60 per second.
    if (target >= displayed)
        holdLeft = holdSeconds;
    else if (holdLeft > 0.0f)
    {
        target = displayed;
        holdLeft = std::max (0.0f, holdLeft - dt);
    }

    // The share of the remaining distance covered in this step. With dt at 1/60 s it is about 0.34
    // going up and 0.04 coming down.
    auto k = 1.0f - std::exp (-dt / (target > displayed ? attackSeconds : releaseSeconds));
    k = std::isfinite (k) ? juce::jlimit (0.0f, 1.0f, k) : 1.0f;
    const auto r = displayed + (target - displayed) * k;
    // Limits the step by time as well: at 1/60 s it may fall by at most 0.083 and rise by at most
    // 0.4.
    if (r - displayed < -maxFallPerSecond * dt)
        displayed -= maxFallPerSecond * dt;
    else if (r - displayed > maxRisePerSecond * dt)
        displayed += maxRisePerSecond * dt;
    else
        displayed = r;
    displayed = std::isfinite (displayed) ? juce::jlimit (0.0f, 1.0f, displayed) : 0.0f;

    // Crossing the silence limit repaints even when the change is under 0.002, so no sliver of the
    // bar is left behind.
    const auto crossed = (displayed > silence) != (lastPainted > silence);
    if (crossed || std::abs (displayed - lastPainted) >= 0.002f)
    {
        lastPainted = displayed;
        repaint();
    }
}

void SimpleVUMeter::paint (juce::Graphics& g)
{
    static const juce::Colour background (0xFF2D2D2D);
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    const auto v = juce::jlimit (0.0f, 1.0f, displayed);
    if (v <= silence || h * v <= 0.5f)
        return;
    const juce::Rectangle<float> bar (0.0f, h - h * v, w, h * v);
    // A smooth curve makes louder levels more solid: opacity starts from 0.18, is 0.59 at v = 0.5
    // and 1 at full scale.
    const auto a = juce::jlimit (0.0f, 1.0f, 0.18f + 0.82f * (3.0f - 2.0f * v) * v * v);
    const auto red = juce::Colour (0xFFC01C2C).withMultipliedAlpha (a), white = juce::Colours::white.withMultipliedAlpha (a);
    // The gradient spans the whole meter, not the bar, so red shows only once the bar reaches the
    // top 24 px; the top 8 px are full red.
    juce::ColourGradient gradient (red, 0.0f, 0.0f, white, 0.0f, h, false);
    gradient.addColour (juce::jlimit (0.0, 1.0, 8.0 / h), red);
    gradient.addColour (juce::jlimit (0.0, 1.0, 24.0 / h), white);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (bar.getSmallestIntegerContainer());
    g.setGradientFill (gradient);
    g.fillRoundedRectangle (bar, 3.0f);
}

//==============================================================================
EphemeralOverlay::EphemeralOverlay()
{
    setAccessible (false); // it only decorates
    setInterceptsMouseClicks (false, false);
    setVisible (false);
    setAlpha (0.0f);
}

// Overwrites whatever fade was running, so a new call replaces the old one rather than queueing
// behind it.
void EphemeralOverlay::start (int newMode, int rise, int fall, float peak, int repeatCount, float from, int firstPhase)
{
    mode = newMode;
    riseMs = rise;
    fallMs = fall;
    peakAlpha = peak;
    repeats = repeatCount;
    fromAlpha = from;
    elapsed = 0.0f;
    phase = firstPhase;
    setVisible (true);
    startTimer (16);
}

void EphemeralOverlay::showFor (int milliseconds, float alpha)
{
    setAlpha (0.0f);
    start (fadeInMode, std::max (1, milliseconds), 1, juce::jlimit (0.0f, 1.0f, alpha), 1, 0.0f, 0);
}

void EphemeralOverlay::fadeOutAndHide()
{
    // Starts in the fall phase from the present alpha, so interrupting a fade in causes no jump.
    start (fadeOutMode, 1, 200, 0.0f, 1, getAlpha(), 1);
}

void EphemeralOverlay::flash (int riseMilliseconds, int fallMilliseconds, float peak, int repeatCount)
{
    setAlpha (0.0f);
    start (flashMode, riseMilliseconds, fallMilliseconds, peak, repeatCount, 0.0f, 0);
}

void EphemeralOverlay::timerCallback()
{
    // Time is counted in ticks, not measured: a 200 ms fade takes about 12 of them.
    elapsed += 1.0f / 60.0f;
    float alpha = 0.0f;
    auto hide = false;
    if (phase == 0)
    {
        const auto t = juce::jlimit (0.0f, 1.0f, elapsed / ((float) std::max (1, riseMs) / 1000.0f));
        alpha = fromAlpha + (peakAlpha - fromAlpha) * t;
        if (t >= 1.0f)
        {
            if (mode == flashMode)
            {
                // The fall scales down from fromAlpha, so it has to start at the peak just
                // reached.
                fromAlpha = peakAlpha;
                phase = 1;
                elapsed = 0.0f;
            }
            else
            {
                stopTimer();
                if (mode == fadeInMode)
                    alpha = peakAlpha;
            }
        }
    }
    else
    {
        const auto t = juce::jlimit (0.0f, 1.0f, elapsed / ((float) std::max (1, fallMs) / 1000.0f));
        alpha = (1.0f - t) * fromAlpha;
        if (t >= 1.0f)
        {
            if (mode == flashMode)
            {
                // Counted after each fall, so a count of 2 gives two flashes, and a count of 0 or
                // less still gives one.
                --repeats;
                if (repeats > 0)
                {
                    elapsed = 0.0f;
                    phase = 0;
                    fromAlpha = 0.0f;
                    alpha = 0.0f;
                    setVisible (true);
                }
                else
                {
                    stopTimer();
                    alpha = 0.0f;
                    hide = true;
                }
            }
            else
            {
                stopTimer();
                if (mode == fadeOutMode)
                {
                    alpha = 0.0f;
                    hide = true;
                }
            }
        }
    }
    // Clamped and rounded to 255 steps: 0.2 becomes 51/255.
    setAlpha ((float) juce::jlimit (0, 255, juce::roundToInt (alpha * 255.0f)) / 255.0f);
    if (hide)
        setVisible (false);
    repaint();
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    const auto anyCorner = roundedCorners[0] || roundedCorners[1] || roundedCorners[2] || roundedCorners[3];
    if (cornerRadius > 0.0f && anyCorner)
    {
        juce::Path p;
        // The path takes the bottom left corner before the bottom right, while the array runs
        // clockwise from the top left, hence 3 before 2.
        p.addRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), cornerRadius, cornerRadius,
                               roundedCorners[0], roundedCorners[1], roundedCorners[3], roundedCorners[2]);
        g.fillPath (p);
    }
    else
    {
        g.fillAll (fillColour);
    }
}
} // namespace truko
