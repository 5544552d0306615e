#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presetui/Accessibility.h"

namespace truko
{
// How far one key moves a control: a step (arrows), a fine step (with Ctrl/Cmd) and a coarse
// step (Page Up/Down). Steps in the parameter's own unit land on multiples of the step; a
// filter moves by a share of its travel.
struct KeyboardSteps
{
    double step = 0.01, fine = 0.001, coarse = 0.1;
    bool alongTravel = true;   // steps are shares of the slider's travel

    static KeyboardSteps forParameter (const juce::String& parameterId);
    // The value a step of `steps` (±1 or ±10; a fine step when `fineStep`) lands on from `value`.
    double stepFrom (juce::Slider& slider, double value, int steps, bool fineStep) const;
};

// A slider bound to a parameter. The binding gives it the value (both ways, with the host's
// gestures), the default (Alt-click or double-click), the keyboard (one gesture per key) and
// what a screen reader is told (title and unit from the parameter table).
class ParameterSlider : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override;

    void bindTo (juce::RangedAudioParameter* parameter);   // null leaves it unbound
    void unbind();
    juce::RangedAudioParameter* boundParameter() const noexcept { return parameter; }

    // The value as the parameter writes it, with its unit: "7.50", "-6.00 dB", "200 Hz", "OFF".
    juce::String valueText() const;

    // Up/Right and Down/Left step (finely with Ctrl/Cmd), Page Up/Down step coarsely, Home and
    // End go to the ends, Delete and Backspace to the default. Shift and Alt are left to the
    // editor's shortcuts.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    // After a key moved the value (the gain sliders show their read-out).
    virtual void keyboardMoved() {}

private:
    void setAsOneGesture (double value);

    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    KeyboardSteps steps;
};

// A rotary knob: 500 px for the full range, 4000 px with Shift for fine moves.
class InteractiveSlider : public ParameterSlider
{
public:
    static constexpr int normalDragExtent = 500;
    static constexpr int fineDragExtent = 4000;

    InteractiveSlider();
    void mouseDrag (const juce::MouseEvent& e) override;
};

// The input/output gain slider: a round white thumb over the level meter, and a caption
// ("IN"/"OUT") that shows the value while the slider is used and for 1.5 s after.
class IOVerticalSlider : public ParameterSlider,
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
    void fadeReadOutLater();
    void keyboardMoved() override;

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
    bool keyPressed (const juce::KeyPress& key) override { return pressOnSpaceOrReturn (*this, key); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Describable accessible;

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
    bool keyPressed (const juce::KeyPress& key) override { return pressOnSpaceOrReturn (*this, key); }
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    float getHover() const noexcept { return hover; }
    Describable accessible;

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

// A label a screen reader reads as a read-only value under its title.
class ReadoutLabel : public juce::Label
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        if (auto handler = accessible.makeHandler (*this))
            return handler;
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::label);
    }

    Describable accessible;
};

// The dark translucent panel behind the info and the advanced panel, read as a named group.
class InfoPanel : public juce::Component
{
public:
    explicit InfoPanel (const juce::String& title);
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return accessible.makeHandler (*this); }

private:
    Describable accessible;
};
} // namespace truko
