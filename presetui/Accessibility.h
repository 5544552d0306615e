#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace truko
{
// What a control tells a screen reader, in a producer's words: what it is, what it holds and
// what can be done with it. The functions are asked whenever a reader looks, so the control
// keeps no second copy of what it shows.
struct AccessibleDescription
{
    juce::AccessibilityRole role = juce::AccessibilityRole::button;
    juce::String title;
    std::function<juce::String()> value;         // its value as text; none: it holds none (a
                                                 // switch then reads "On"/"Off", an opener
                                                 // "Open"/"Closed")
    std::function<bool()> checked;               // a switch: whether it is on
    std::function<bool()> expanded;              // opens something: whether that is open
    std::function<void()> press, toggle, showMenu;

    // A number a reader may read and set (a slider).
    struct Number
    {
        std::function<double()> get;
        std::function<void (double)> set;         // none: read-only
        std::function<double (const juce::String&)> fromText;
        juce::AccessibilityValueInterface::AccessibleValueRange range;
    };
    std::optional<Number> number;
};

// Makes a component's accessibility handler from its description. A component that has one
// returns `makeHandler()` from createAccessibilityHandler (falling back to its base class's
// handler while it has none).
class Describable
{
public:
    void describe (juce::Component& self, AccessibleDescription description);
    std::unique_ptr<juce::AccessibilityHandler> makeHandler (juce::Component& self) const;
    bool isDescribed() const noexcept { return description != nullptr; }

private:
    std::shared_ptr<const AccessibleDescription> description;
};

// A handler made from a description (for a component that makes its own each time it is asked).
std::unique_ptr<juce::AccessibilityHandler> makeDescribedHandler (juce::Component& component, AccessibleDescription description);

// Tells a screen reader the component's value or state has changed (what it shows changed).
void notifyValueChanged (juce::Component& component);

// Says something to a screen reader without moving its focus (a preset loaded by a key).
void announce (const juce::String& text);

// Who else hears what a reader is told (nobody by default): no reader runs where the tests do,
// so they listen here.
struct ReaderNewsWatcher
{
    void (*valueChanged) (juce::Component&) = nullptr;
    void (*announced) (const juce::String&) = nullptr;
};
void watchReaderNews (ReaderNewsWatcher watcher) noexcept;

// A container read as one named group ("Advanced", "Pedal"), its children inside it. Also makes
// it a container for a reader's focus (the tree has children only below such containers).
AccessibleDescription groupDescription (juce::Component& container, const juce::String& title);

// Makes a control reachable with Tab and the keyboard while leaving the mouse as it was: a
// click does not move the keyboard focus to it.
void makeKeyboardReachable (juce::Component& control);

// A button with no description of its own: read as its text, a switch when it toggles.
AccessibleDescription plainButtonDescription (juce::Button& button);

// Space and Return press a focused button.
bool pressOnSpaceOrReturn (juce::Button& button, const juce::KeyPress& key);

// The value of a gain for a reader: "−6.0 dB", "+1.2 dB", "0.0 dB".
juce::String decibelText (float dB);
} // namespace truko
