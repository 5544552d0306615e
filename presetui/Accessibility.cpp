/*
 * Turns a control's AccessibleDescription, a set of callbacks, into a JUCE accessibility handler.
 * Which actions and which value interface it gets is settled when the handler is built, from the
 * callbacks that are set; texts, numbers and states are asked of the control at each query.
 * describe() therefore replaces the whole description and drops the current handler, so the next
 * request rebuilds it through makeHandler(). In the other direction, notifyValueChanged() and
 * announce() call a process-wide watcher first and then JUCE.
 */
#include "presetui/Accessibility.h"

#include <atomic>

namespace truko
{
namespace
{
    // Calls its function without a null check, so it must be built with one that is set, as
    // interfacesOf() does. Setting the value is ignored.
    class TextValue : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit TextValue (std::function<juce::String()> text) : read (std::move (text)) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return read(); }
        void setValueAsString (const juce::String&) override {}

    private:
        std::function<juce::String()> read;
    };

    class NumberValue : public juce::AccessibilityValueInterface
    {
    public:
        NumberValue (AccessibleDescription::Number n, std::function<juce::String()> text)
            : number (std::move (n)), read (std::move (text)) {}

        bool isReadOnly() const override { return number.set == nullptr; }
        double getCurrentValue() const override { return number.get(); }
        juce::String getCurrentValueAsString() const override { return read != nullptr ? read() : juce::String (getCurrentValue()); }
        void setValue (double v) override
        {
            // Clamped when the bounds are in order: with a range of 0 to 10, a request for 12 sets
            // 10. With the minimum above the maximum the value passes unchanged, because jlimit
            // needs ordered bounds.
            if (number.set != nullptr)
                number.set (number.range.getMinimumValue() <= number.range.getMaximumValue()
                                ? juce::jlimit (number.range.getMinimumValue(), number.range.getMaximumValue(), v) : v);
        }
        void setValueAsString (const juce::String& text) override
        {
            // Goes through setValue(), so typed text meets the same clamp and the same read-only
            // check. Without a parser the text is ignored.
            if (number.fromText != nullptr)
                setValue (number.fromText (text));
        }
        juce::AccessibilityValueInterface::AccessibleValueRange getRange() const override { return number.range; }

    private:
        AccessibleDescription::Number number;
        std::function<juce::String()> read;
    };

    juce::AccessibilityActions actionsOf (const AccessibleDescription& d)
    {
        juce::AccessibilityActions actions;
        using A = juce::AccessibilityActionType;
        if (d.press != nullptr) actions.addAction (A::press, d.press);
        // An explicit toggle wins. A press stands in for it when the role is a toggle button, so a
        // plain button offers no toggle action.
        if (d.toggle != nullptr)
            actions.addAction (A::toggle, d.toggle);
        else if (d.role == juce::AccessibilityRole::toggleButton && d.press != nullptr)
            actions.addAction (A::toggle, d.press); // a reader toggles what a press switches
        if (d.showMenu != nullptr) actions.addAction (A::showMenu, d.showMenu);
        return actions;
    }

    // The first match wins, as a handler holds one value interface: number, then text, then the
    // switch state, then the open state. A switch with its own value text is thus read by that
    // text and not as "On" or "Off".
    juce::AccessibilityHandler::Interfaces interfacesOf (const AccessibleDescription& d)
    {
        if (d.number.has_value())
            return { std::make_unique<NumberValue> (*d.number, d.value) };
        if (d.value != nullptr)
            return { std::make_unique<TextValue> (d.value) };
        // A switch or an opener reads its state as a value too: a reader on Windows hears a
        // change of value, not of state alone.
        if (d.checked != nullptr)
            return { std::make_unique<TextValue> ([checked = d.checked] { return juce::String (checked() ? "On" : "Off"); }) };
        if (d.expanded != nullptr)
            return { std::make_unique<TextValue> ([expanded = d.expanded] { return juce::String (expanded() ? "Open" : "Closed"); }) };
        return {};
    }

    // Shares ownership of the constant description, so its callbacks stay alive here even after
    // describe() has put another in its place.
    class DescribedHandler : public juce::AccessibilityHandler
    {
    public:
        // The base class is initialised first and reads *d; the member takes the pointer over
        // afterwards, so the move can't empty it too early.
        DescribedHandler (juce::Component& c, std::shared_ptr<const AccessibleDescription> d)
            : AccessibilityHandler (c, d->role, actionsOf (*d), interfacesOf (*d)), description (std::move (d)) {}

        juce::String getTitle() const override
        {
            if (description->title.isNotEmpty())
                return description->title;
            // Untitled: a button reads as its text.
            if (auto* button = dynamic_cast<const juce::Button*> (&getComponent()))
                return button->getButtonText();
            return getComponent().getTitle();
        }

        juce::AccessibleState getCurrentState() const override
        {
            // Starts from JUCE's own state, so the flags it sets are kept and the ones below are
            // added.
            auto state = AccessibilityHandler::getCurrentState();
            if (description->checked != nullptr)
            {
                // Set even while the switch is off: this is how a reader tells an unchecked switch
                // from a control that can't be checked. Expandable below follows the same rule.
                state = state.withCheckable();
                if (description->checked())
                    state = state.withChecked();
            }
            if (description->expanded != nullptr)
            {
                state = state.withExpandable();
                if (description->expanded())
                    state = state.withExpanded();
            }
            return state;
        }

    private:
        std::shared_ptr<const AccessibleDescription> description;
    };
} // namespace

void Describable::describe (juce::Component& self, AccessibleDescription d)
{
    description = std::make_shared<const AccessibleDescription> (std::move (d));
    // Read from the stored copy, since d has been moved from.
    self.setTitle (description->title);
    self.invalidateAccessibilityHandler();
}

std::unique_ptr<juce::AccessibilityHandler> Describable::makeHandler (juce::Component& self) const
{
    // Null tells the caller to fall back to another handler, as BarButton does.
    if (description == nullptr)
        return nullptr;
    return std::make_unique<DescribedHandler> (self, description);
}

std::unique_ptr<juce::AccessibilityHandler> makeDescribedHandler (juce::Component& component, AccessibleDescription description)
{
    return std::make_unique<DescribedHandler> (component, std::make_shared<const AccessibleDescription> (std::move (description)));
}

namespace
{
// Atomic, so setting and calling a watcher need no lock. The two are stored one after the other,
// not as a pair.
std::atomic<void (*) (juce::Component&)> valueChangeWatcher { nullptr };
std::atomic<void (*) (const juce::String&)> announcementWatcher { nullptr };
} // namespace

void watchReaderNews (ReaderNewsWatcher watcher) noexcept
{
    valueChangeWatcher = watcher.valueChanged;
    announcementWatcher = watcher.announced;
}

void announce (const juce::String& text)
{
    // Loaded once into a local, so the pointer tested is the pointer called.
    if (auto watcher = announcementWatcher.load())
        watcher (text);
    juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

void notifyValueChanged (juce::Component& component)
{
    if (auto watcher = valueChangeWatcher.load())
        watcher (component);
    // The handler can be null, for instance while the component is in no window; the watcher above
    // has been told by then.
    if (component.isAccessible())
        if (auto* handler = component.getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

AccessibleDescription groupDescription (juce::Component& container, const juce::String& title)
{
    // This changes the container at once, while the role and title take effect when the caller
    // turns the returned description into a handler.
    container.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::group;
    d.title = title;
    return d;
}

void makeKeyboardReachable (juce::Component& control)
{
    control.setWantsKeyboardFocus (true);
    control.setMouseClickGrabsKeyboardFocus (false);
}

// The callbacks hold the button by reference, so the description must not outlive it. Whether it
// is a switch is decided here: if the button starts or stops toggling later, it needs a new
// description.
AccessibleDescription plainButtonDescription (juce::Button& button)
{
    AccessibleDescription d;
    d.role = button.getClickingTogglesState() ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
    // triggerClick() is asynchronous: the toggle state has not changed yet when this returns.
    d.press = [&button] { button.triggerClick(); };
    if (button.getClickingTogglesState())
        d.checked = [&button] { return button.getToggleState(); };
    return d;
}

bool pressOnSpaceOrReturn (juce::Button& button, const juce::KeyPress& key)
{
    // Returning false leaves the key to others, so a shortcut such as Ctrl+Space is not taken by a
    // focused button.
    if (key.getModifiers().isAnyModifierKeyDown() || ! button.isEnabled())
        return false;
    if (! key.isKeyCode (juce::KeyPress::spaceKey) && ! key.isKeyCode (juce::KeyPress::returnKey))
        return false;
    button.triggerClick();
    return true;
}

juce::String decibelText (float dB)
{
    // A tenth of a dB, with a true minus sign.
    const auto tenths = juce::roundToInt (dB * 10.0f);
    // The sign comes from the rounded tenths, so -0.04 dB rounds to 0 and reads "0.0 dB" without a
    // minus.
    const auto sign = tenths < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : tenths > 0 ? juce::String ("+") : juce::String();
    // Digits come from the absolute value: -0.5 dB is -5 tenths, giving 0 and 5 behind the
    // separate sign. Dividing -5 by 10 would give 0 and lose the minus.
    return sign + juce::String (std::abs (tenths) / 10) + "." + juce::String (std::abs (tenths) % 10) + " dB";
}
} // namespace truko
