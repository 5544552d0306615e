#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presetui/Accessibility.h"

namespace truko
{
// The thin level bar behind a gain slider: fast attack, slow release, a short hold, rate
// limits, and a red tip near full scale. The editor's timer calls update() once per tick.
class SimpleVUMeter : public juce::Component
{
public:
    using Clock = juce::uint32 (*)();

    SimpleVUMeter();

    void setSources (std::function<float()> level, std::function<bool()> active);
    void detachSources();
    void update();
    void paint (juce::Graphics&) override;
    // Read as a read-only level: "−12.0 dB", or "silent".
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    juce::String levelText() const;

    float getDisplayed() const noexcept { return displayed; }
    float getTarget() const noexcept { return target; }
    int getQuietSteps() const noexcept { return quietSteps; }
    void setClockForTests (Clock c) noexcept { now = c; }

    static constexpr float attackSeconds = 0.04f, releaseSeconds = 0.42f, holdSeconds = 0.1f;
    static constexpr float maxRisePerSecond = 24.0f, maxFallPerSecond = 5.0f, silence = 0.0005f;

private:
    std::function<float()> levelSource;
    std::function<bool()> activitySource;
    Clock now = &juce::Time::getMillisecondCounter;
    juce::uint32 lastUpdate = 0;
    int quietSteps = 3;
    float target = 0.0f, displayed = 0.0f, holdLeft = 0.0f, lastPainted = -1.0f;
};

// A rectangle that fades on its own 16 ms timer: a flash (rise, fall, repeat), a fade in
// that stays, or a fade out that hides. Time advances 1/60 s per tick.
class EphemeralOverlay : public juce::Component,
                         private juce::Timer
{
public:
    enum Mode { flashMode = 0, fadeInMode = 1, fadeOutMode = 2 };

    EphemeralOverlay();
    ~EphemeralOverlay() override { stopTimer(); }

    void showFor (int milliseconds, float alpha);              // fade in and stay
    void fadeOutAndHide();                                     // from the current alpha, 200 ms
    void flash (int riseMilliseconds, int fallMilliseconds, float peak, int repeatCount);

    void setFillColour (juce::Colour c) { fillColour = c; repaint(); }
    void setCornerRadius (float r) { cornerRadius = r; repaint(); }
    void setRoundedCorners (const std::array<bool, 4>& corners) { roundedCorners = corners; repaint(); }
    juce::Colour getFillColour() const noexcept { return fillColour; }
    float getCornerRadius() const noexcept { return cornerRadius; }
    bool isAnimating() const { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    void start (int newMode, int rise, int fall, float peak, int repeatCount, float from, int firstPhase);

    int mode = flashMode, riseMs = 50, fallMs = 300;
    float peakAlpha = 0.2f, fromAlpha = 0.0f, elapsed = 0.0f;
    int phase = 0, repeats = 0;
    std::array<bool, 4> roundedCorners { true, true, true, true };
    float cornerRadius = 12.0f;
    juce::Colour fillColour { 0x33FFFFFF };
};
} // namespace truko
