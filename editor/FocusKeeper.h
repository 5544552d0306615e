#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "editor/DialogStack.h"
#include "editor/FocusRing.h"

namespace KelDialog
{
class KelDialogTextEditor;
}

namespace truko
{
// Where the keyboard goes in the editor.
//  - Embedded in a host's window, the editor keeps the focus inside itself (an open text field
//    unless its dialog has it, else the editor), and asks for it again for a moment after a
//    press or a text field opening, while the host settles.
//  - Tab and Shift+Tab move through the controls in reading order (the order it is given),
//    round to the first again; the ring shows on the focused control while the keyboard is in
//    use. A mouse press hides the ring and takes the focus off a control, so the mouse works
//    as it always did.
//  - What opens from the keyboard (a panel, a menu, a dialog) gives the focus back to the
//    control that opened it when it closes.
class FocusKeeper
{
public:
    struct Links
    {
        juce::Component& editor;
        DialogStack& dialogs;
        FocusRing& ring;
        std::function<std::vector<juce::Component*>()> readingOrder;
    };

    explicit FocusKeeper (Links links);

    // The editor's tick.
    void keepInside();
    // Gives the field the keyboard focus. The first time its own rule applies (the proposed
    // name is selected); later what was typed stays, with the caret or selection where it was.
    void focusTextFieldKeepingSelection (KelDialog::KelDialogTextEditor& field);

    // A mouse press anywhere in the editor.
    void mousePressed();
    // Tab or Shift+Tab while the editor itself has the focus.
    bool keyPressedOnEditor (const juce::KeyPress& key);

    // The controls the keyboard reaches now, in order.
    std::vector<juce::Component*> reachableControls() const;
    // The editor's keyboard traverser: the reading order for the editor's own controls.
    std::unique_ptr<juce::ComponentTraverser> createTraverser();

    bool isKeyboardInUse() const noexcept { return keyboardInUse; }
    void setKeyboardInUse (bool inUse);

    // The control the keyboard is on now, if the keyboard put it there: what is opened from
    // it gives it the focus back when it closes.
    // Inside a callout, that is the control that opened the callout.
    juce::Component::SafePointer<juce::Component> keyboardOpener() const;
    void setCalloutOpener (juce::Component::SafePointer<juce::Component> opener) { calloutOpener = opener; }
    // Only while the keyboard is still in use (no mouse press since).
    void returnFocusTo (juce::Component::SafePointer<juce::Component> opener);

private:
    class Traverser;
    bool isOwnControl (juce::Component* c) const;
    bool isOwnContainer (juce::Component* c) const;

    Links links;
    juce::Component::SafePointer<juce::TextEditor> newestTextField;
    juce::Component::SafePointer<juce::Component> calloutOpener;
    double keyboardWantedUntil = 0.0;
    bool keyboardInUse = false;
};
} // namespace truko
