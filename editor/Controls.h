#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace truko
{
// A rotary knob: 500 px for the full range, 4000 px with Shift for fine moves.
class InteractiveSlider : public juce::Slider
{
public:
    static constexpr int normalDragExtent = 500;
    static constexpr int fineDragExtent = 4000;

    InteractiveSlider();
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override { Slider::mouseDoubleClick (e); }
};

// The input/output gain slider: a round white thumb over the level meter, and a caption
// ("IN"/"OUT") that shows the value while the slider is being used.
class IOVerticalSlider : public juce::Slider
{
public:
    explicit IOVerticalSlider (const juce::String& caption);
    ~IOVerticalSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    int inset() const noexcept { return std::max (2, juce::roundToInt (0.75f * (float) thumbSize) + 2); }
    int trackTop() const noexcept;
    int trackLength() const noexcept;

    bool isShowingValue() const noexcept { return showValue; }

private:
    struct IoInteractionLnf : juce::LookAndFeel_V4
    {
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    } lnf;

    juce::String caption;
    int thumbSize = 16;
    bool showValue = false;
};

// A switch drawn as a picture: the off picture while off, the on picture while on, or (for
// the footswitch) the picture only while the mouse holds it down.
class ToggleImageButton : public juce::Button
{
public:
    ToggleImageButton (const juce::String& name, juce::Image onImage, juce::Image offImage, bool drawOnlyWhilePressed);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::Image onImage, offImage;
    bool onlyWhilePressed;
};

// A level meter (0 … 1 positions from the processor), drawn as a bar behind the slider track.
class SimpleLevelMeter : public juce::Component
{
public:
    std::function<float()> levelSource;
    void update();
    void paint (juce::Graphics&) override;
    float getShownLevel() const noexcept { return shown; }

private:
    float shown = 0.0f;
};

// A rounded, dark panel that holds controls (the info and the advanced panel).
class InfoPanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};
} // namespace truko
