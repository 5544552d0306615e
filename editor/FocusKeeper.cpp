#include "editor/FocusKeeper.h"

#include "presetui/KelDialog.h"

#include <algorithm>

namespace truko
{
// The reading order for the editor's own controls; anything else (inside a dialog, a menu)
// follows the framework's own rule within its container.
class FocusKeeper::Traverser : public juce::ComponentTraverser
{
public:
    explicit Traverser (FocusKeeper& k) : keeper (k) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        // The editor takes the focus itself; a container of its controls hands it to no one.
        if (parent == &keeper.links.editor || keeper.isOwnContainer (parent))
            return nullptr;
        return standard.getDefaultComponent (parent);
    }

    juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }

    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override
    {
        if (parent == &keeper.links.editor)
            return keeper.reachableControls();
        return standard.getAllComponents (parent);
    }

private:
    juce::Component* step (juce::Component* current, int direction)
    {
        const auto order = keeper.reachableControls();
        const auto it = std::find (order.begin(), order.end(), current);
        if (it == order.end())
            return direction > 0 ? standard.getNextComponent (current) : standard.getPreviousComponent (current);
        keeper.setKeyboardInUse (true);
        const auto index = (int) (it - order.begin()) + direction;
        // Past either end: none, and the framework goes round to the other end.
        return juce::isPositiveAndBelow (index, (int) order.size()) ? order[(size_t) index] : nullptr;
    }

    FocusKeeper& keeper;
    juce::KeyboardFocusTraverser standard;
};

FocusKeeper::FocusKeeper (Links l) : links (std::move (l)) {}

std::unique_ptr<juce::ComponentTraverser> FocusKeeper::createTraverser()
{
    return std::make_unique<Traverser> (*this);
}

std::vector<juce::Component*> FocusKeeper::reachableControls() const
{
    std::vector<juce::Component*> reachable;
    for (auto* c : links.readingOrder())
        if (c != nullptr && c->isShowing() && c->isEnabled() && c->getWantsKeyboardFocus()
            && ! c->isCurrentlyBlockedByAnotherModalComponent())
            reachable.push_back (c);
    return reachable;
}

bool FocusKeeper::isOwnControl (juce::Component* c) const
{
    if (c == nullptr)
        return false;
    const auto order = links.readingOrder();
    return std::find (order.begin(), order.end(), c) != order.end();
}

bool FocusKeeper::isOwnContainer (juce::Component* c) const
{
    if (c == nullptr)
        return false;
    for (auto* control : links.readingOrder())
        if (control != nullptr && c->isParentOf (control))
            return true;
    return false;
}

void FocusKeeper::setKeyboardInUse (bool inUse)
{
    keyboardInUse = inUse;
    links.ring.setKeyboardInUse (inUse);
}

bool FocusKeeper::keyPressedOnEditor (const juce::KeyPress& key)
{
    const auto forward = key == juce::KeyPress (juce::KeyPress::tabKey);
    const auto backward = key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    if (! forward && ! backward)
        return false;
    const auto order = reachableControls();
    if (order.empty())
        return false;
    setKeyboardInUse (true);
    (forward ? order.front() : order.back())->grabKeyboardFocus();
    return true;
}

void FocusKeeper::mousePressed()
{
    keyboardWantedUntil = juce::Time::getMillisecondCounterHiRes() + 600.0;
    setKeyboardInUse (false);
    // A control keeps the keyboard only while the keyboard put it there.
    if (isOwnControl (juce::Component::getCurrentlyFocusedComponent()))
        links.editor.grabKeyboardFocus();
}

juce::Component::SafePointer<juce::Component> FocusKeeper::keyboardOpener() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (! keyboardInUse || focused == nullptr || focused == &links.editor || ! links.editor.isParentOf (focused))
        return nullptr;
    if (focused->findParentComponentOfClass<juce::CallOutBox>() != nullptr)
        return calloutOpener;
    return focused;
}

void FocusKeeper::returnFocusTo (juce::Component::SafePointer<juce::Component> opener)
{
    // A dialog open now (one a menu or the browser opened) keeps the keyboard.
    if (! keyboardInUse || links.dialogs.count() > 0)
        return;
    if (auto* c = opener.getComponent(); c != nullptr && c->isShowing() && c->getWantsKeyboardFocus())
        c->grabKeyboardFocus();
}

void FocusKeeper::focusTextFieldKeepingSelection (KelDialog::KelDialogTextEditor& field)
{
    if (field.hasKeyboardFocus (false))
        return;
    const auto selection = field.getHighlightedRegion();
    const auto caret = field.getCaretPosition();
    const auto firstFocus = ! field.hasHadKeyboardFocus();
    field.grabKeyboardFocus();
    if (firstFocus || ! field.hasKeyboardFocus (false))
        return;
    if (selection.isEmpty())
        field.setCaretPosition (caret);
    else
        field.setHighlightedRegion (selection);
}

void FocusKeeper::keepInside()
{
    // Embedded in a host's window, the editor's window can hold the system's keyboard focus
    // while no component of ours has it (the focus a click or a dialog asked for arrived after
    // the request), and the host can take the system focus back just after a click or a dialog
    // asked for it. Keys would go nowhere, or to the host. So: whenever the window has the
    // focus, a component inside it does (an open text field unless its dialog has it, else the
    // editor); and for a moment after a press on the editor or a text field opening, the window
    // asks for the focus again while the host settles.
    auto& editor = links.editor;
    auto* field = links.dialogs.openTextField();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (field != nullptr && field != newestTextField.getComponent())
    {
        newestTextField = field;
        keyboardWantedUntil = now + 600.0;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* dialog = links.dialogs.top();
    const auto settled = field != nullptr ? (focused != nullptr && dialog != nullptr && dialog->isParentOf (focused))
                                          : (focused != nullptr && (focused == &editor || editor.isParentOf (focused)));
    const auto wanted = now < keyboardWantedUntil;
    auto* peer = editor.getPeer();
    if ((settled && ! wanted) || peer == nullptr)
        return;

    // Only now ask the window system (it costs a round trip).
    if (! peer->isFocused())
    {
        if (! wanted)
            return;
        if (field != nullptr)
            focusTextFieldKeepingSelection (*field);
        else
            peer->grabFocus();
        return;
    }
    if (settled)
        return;
    if (field != nullptr)
        focusTextFieldKeepingSelection (*field);
    else if (focused != &editor)
        editor.grabKeyboardFocus();
}
} // namespace truko
