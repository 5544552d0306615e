#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presetui/Accessibility.h"

namespace truko
{
// The wet-path alignment delay as an editable "1.25ms" pill: vertical drag, wheel,
// double-click or Alt-click to zero, and the keyboard (arrows step 0.05 ms, 0.01 ms with
// Ctrl/Cmd, Page Up/Down 0.5 ms, Home/End the ends, Delete to zero: one gesture per key). It
// reaches the parameter only through four callbacks.
class MsDelayForPhaseControl : public juce::Component,
                               private juce::Timer
{
public:
    using Clock = juce::uint32 (*)();
    static constexpr float maxMs = 6.0f;
    static constexpr int normalExtent = 750, fineExtent = 6000, wheelTimeout = 250;
    static constexpr float keyStep = 0.05f, fineKeyStep = 0.01f, coarseKeyStep = 0.5f;

    MsDelayForPhaseControl();
    ~MsDelayForPhaseControl() override { stopTimer(); }

    void setCallbacks (std::function<float()> get, std::function<void (float)> set,
                       std::function<void()> begin, std::function<void()> end);
    void clearCallbacks();

    static float quantise (float ms) noexcept;
    float getShownValue() const noexcept { return value; }
    juce::String shownText() const;
    void runTimerTickForTests() { timerCallback(); }
    void setClockForTests (Clock c) noexcept { now = c; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override { return x >= 0 && y >= 0 && x < getWidth() && y < getHeight(); }
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The value as a reader hears it: "1.25 ms".
    juce::String valueText() const;

private:
    void setAsOneGesture (float ms);
    void timerCallback() override;
    void setShownValue (float x);
    void animateHover (float towards);
    void closeWheelGesture();

    std::function<float()> getValue;
    std::function<void (float)> setValue;
    std::function<void()> beginGesture, endGesture;
    Clock now = &juce::Time::getMillisecondCounter;

    float value = 0.0f;
    bool hovered = false, dragging = false;
    float hover = 0.0f, hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStart = 0;
    bool hoverAnimating = false;
    float dragStartValue = 0.0f;
    int dragStartY = 0, dragExtent = normalExtent;
    bool wheelActive = false;
    juce::uint32 lastWheel = 0;
    int wheelExtent = normalExtent;
};
} // namespace truko
