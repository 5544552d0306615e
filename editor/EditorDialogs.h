#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

#include "editor/DialogStack.h"
#include "editor/FocusKeeper.h"

namespace truko
{
// The editor's in-window dialogs: opens the two kinds (a message or question, a name to
// enter), keeps them stacked over the editor, and gives the keyboard back to the control that
// opened one from the keyboard when it closes.
class EditorDialogs
{
public:
    struct Links
    {
        juce::Component& editor;                 // a DialogLayer too: the dialogs' parent
        DialogStack& stack;
        FocusKeeper& focus;
        std::function<void()> closeBrowser, closeStateMenu;
        std::function<void()> afterChange;       // restacks the editor
        std::function<bool()> isClosing;
    };

    explicit EditorDialogs (Links links);

    void openConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                      const juce::String& cancelText, std::function<void (int)> callback);
    void openPresetName (const juce::String& title, const juce::String& message, const juce::String& initialText,
                         std::function<void (int, const juce::String&)> callback);

    // The layer the dialogs ask for.
    void show (std::unique_ptr<juce::Component> host);
    void remove (juce::Component* host);
    void closeAll();

    int count() const noexcept { return links.stack.count(); }
    juce::Component* top() const noexcept { return links.stack.top(); }
    // The field of the open dialog that asks for text, or null.
    KelDialog::KelDialogTextEditor* openTextField() const noexcept { return links.stack.openTextField(); }

private:
    // Before a dialog opens: none while closing; note who opened it; menus and the browser shut.
    bool readyToOpen();
    juce::Component::SafePointer<juce::Component> openerFor (juce::Component::SafePointer<juce::Component> focused) const;

    Links links;
    juce::Component::SafePointer<juce::Component> nextOpener;
    std::map<juce::Component*, juce::Component::SafePointer<juce::Component>> openers;
};
} // namespace truko
