/*
 * Opens dialogs over the editor and remembers, per dialog, which control should get the keyboard
 * back. Opening first notes the focused control; when the host arrives in the layer, that note is
 * filed under its pointer, and the last dialog to go hands the focus to the control filed with it.
 * Each change to the stack is followed by a restack of the editor.
 */
#include "editor/EditorDialogs.h"

#include "presetui/KelDialog.h"

namespace truko
{
EditorDialogs::EditorDialogs (Links l) : links (std::move (l)) {}

void EditorDialogs::openConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                 const juce::String& cancelText, std::function<void (int)> callback)
{
    if (! readyToOpen())
        return;
    juce::Component::SafePointer<juce::Component> editor (&links.editor);
    KelDialog::showConfirmDialog (&links.editor, title, message, confirmText, cancelText,
                                  [editor, callback = std::move (callback)] (int result)
                                  {
                                      if (callback)
                                          callback (result);
                                      // The callback may have ended the editor, so the pointer is
                                      // tested only after it has run.
                                      if (editor != nullptr)
                                          editor->repaint();
                                  });
}

void EditorDialogs::openPresetName (const juce::String& title, const juce::String& message, const juce::String& initialText,
                                    std::function<void (int, const juce::String&)> callback)
{
    if (! readyToOpen())
        return;
    juce::Component::SafePointer<juce::Component> editor (&links.editor);
    KelDialog::showPresetNameDialog (&links.editor, title, message, initialText,
                                     [editor, callback = std::move (callback)] (int result, const juce::String& text)
                                     {
                                         if (callback)
                                             callback (result, text);
                                         if (editor != nullptr)
                                             editor->repaint();
                                     });
}

bool EditorDialogs::readyToOpen()
{
    if (links.isClosing())
        return false;
    // Noted before the menu and browser close, because closing them can move the focus.
    nextOpener = openerFor (links.focus.keyboardOpener());
    links.closeStateMenu();
    links.closeBrowser();
    return true;
}

juce::Component::SafePointer<juce::Component> EditorDialogs::openerFor (juce::Component::SafePointer<juce::Component> focused) const
{
    // A dialog opened from inside another (overwrite? after a name) gives the focus back, in
    // the end, to what opened the first: the one it was opened from is about to go.
    for (const auto& [host, opener] : openers)
        if (focused != nullptr && host->isParentOf (focused.getComponent()))
            return opener;
    return focused;
}

void EditorDialogs::show (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return;
    // Filed while the host is still owned here; the next line but one gives it away. The exchange
    // empties the note, so a later dialog cannot inherit it.
    openers[host.get()] = std::exchange (nextOpener, nullptr);
    links.closeBrowser();
    links.stack.show (std::move (host));
    links.afterChange(); // brings the new dialog to the front with the focus
}

void EditorDialogs::remove (juce::Component* host)
{
    juce::Component::SafePointer<juce::Component> opener;
    // The entry goes before the stack deletes the host, since openerFor calls into every host in
    // the map. The opener is copied out first for use at the end.
    if (const auto it = openers.find (host); it != openers.end())
    {
        opener = it->second;
        openers.erase (it);
    }
    links.stack.remove (host);
    links.afterChange();
    // While another dialog remains, it keeps the keyboard.
    if (links.stack.count() == 0)
        links.focus.returnFocusTo (opener);
}

void EditorDialogs::closeAll()
{
    openers.clear();
    links.stack.closeAll();
    links.afterChange();
}
} // namespace truko
