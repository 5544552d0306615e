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
};

// The input/output gain slider: a round white thumb over the level meter, and a caption
// ("IN"/"OUT") that shows the value while the slider is used and for 1.5 s after.
class IOVerticalSlider : public juce::Slider,
                         private juce::Timer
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

    // What the text area shows: the caption, or the value with a minus zero made plain.
    juce::String shownText() const;
    float getTextAlpha() const noexcept { return textAlpha; }
    bool isShowingValue() const noexcept { return showValue; }
    int getHintState() const noexcept { return hintState; }

private:
    void timerCallback() override;
    void showReadOut();

    struct IoInteractionLnf : juce::LookAndFeel_V4
    {
        int getSliderThumbRadius (juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
    } lnf;

    juce::String caption;
    int thumbSize = 16;
    bool showValue = false;
    float textAlpha = 1.0f;
    int hintState = 0;   // 0 idle, 1 holding, 2 fading out, 3 fading in
    juce::uint32 hintStart = 0;
};

// A switch drawn as pictures: the on or off picture by the toggle state, optionally only
// while the mouse holds it down (the footswitch).
class ToggleImageButton : public juce::Button
{
public:
    explicit ToggleImageButton (const juce::String& name);
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Image onImage, offImage;
    juce::String onCaption, offCaption;
    bool drawOnlyWhilePressed = false;
    bool noFallbackImage = false;
};

// The invisible logo button: a soft dark fill while hovered, no text.
class KelVOXHitboxLNF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

// The invisible button over the maker's logo, with a soft highlight that eases in and out.
class KelVOXPanelToggleHitboxButton : public juce::TextButton,
                                      private juce::Timer
{
public:
    KelVOXPanelToggleHitboxButton();
    ~KelVOXPanelToggleHitboxButton() override { stopTimer(); }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    float getHover() const noexcept { return hover; }

private:
    void animateTowards (float target);
    void timerCallback() override;

    float hover = 0.0f, hoverFrom = 0.0f, hoverTo = 0.0f;
    juce::uint32 hoverStart = 0;
};

// Swaps a small knob's name label for its value while the knob is dragged, and back 650 ms
// after the last drag ends, with 150 ms cross-fades.
class SmallKnobLabelController : private juce::Timer
{
public:
    enum Kind { frequency = 0, percent = 1 };

    SmallKnobLabelController (juce::Slider& knob, juce::Label& nameLabel, juce::Label& valueLabel,
                              const juce::String& name, Kind kind);
    ~SmallKnobLabelController() override;

    void dragStarted();
    void valueChanged();
    void dragEnded();
    juce::String valueText() const;

private:
    void fadeTo (bool towardsValue);
    void timerCallback() override;

    juce::Slider& knob;
    juce::Label& nameLabel;
    juce::Label& valueLabel;
    Kind kind;
    std::atomic<int> dragCount { 0 };
    float nameFrom = 1.0f, valueFrom = 0.0f, nameTo = 1.0f, valueTo = 0.0f;
    juce::uint32 fadeStart = 0;
    JUCE_DECLARE_WEAK_REFERENCEABLE (SmallKnobLabelController)
};

// Reports every mouse-down inside the editor (registered for all nested children), so an
// open info panel can close on a press outside it.
class KelVOXPanelOutsideClickListener : public juce::MouseListener
{
public:
    KelVOXPanelOutsideClickListener (juce::Component& editor, std::function<void (const juce::MouseEvent&)> onPress)
        : editorRef (&editor), pressed (std::move (onPress)) {}
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (editorRef != nullptr && pressed)
            pressed (e);
    }

private:
    juce::Component::SafePointer<juce::Component> editorRef;
    std::function<void (const juce::MouseEvent&)> pressed;
};

// The dark translucent panel behind the info and the advanced panel.
class InfoPanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};
} // namespace truko
