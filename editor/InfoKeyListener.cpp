#include "editor/InfoKeyListener.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "presetui/KelDialog.h"

namespace truko
{
InfoKeyListener::InfoKeyListener (VantosTrukoAudioProcessorEditor& e) : editor (&e) {}

bool InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    auto* ed = editor.getComponent();
    if (ed == nullptr)
        return false;

    // Tab between a dialog's buttons: the keyboard is in use, and its ring shows where it is.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        ed->focus().setKeyboardInUse (true);

    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr)
            return false;

    // A key that reaches the editor while a dialog asks for text belongs to that dialog (its
    // field had not got the focus yet): Escape and Return go to the dialog, anything else into
    // the field where the caret was; no shortcut fires.
    if (auto* field = ed->dialogs().openTextField())
    {
        auto* host = field->findParentComponentOfClass<KelDialog::EmbeddedDialogHost>();
        // Tab between the dialog's own buttons is the dialog's.
        if (key.getKeyCode() == juce::KeyPress::tabKey && host != nullptr && host->isParentOf (juce::Component::getCurrentlyFocusedComponent()))
            return false;
        ed->focus().focusTextFieldKeepingSelection (*field);
        if (host != nullptr && host->keyPressed (key))
            return true;
        field->keyPressed (key);
        return true;
    }

    if (! ed->getProcessor().uiShortcutsEnabled.load())
        return false;

    using Editor = VantosTrukoAudioProcessorEditor;
    int command = 0;
    // Ctrl/Alt/Cmd variants type no letter on every platform we ship on; treat them so here too.
    const auto mods = key.getModifiers();
    const auto typed = (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()) ? 0 : key.getTextCharacter();
    switch (juce::CharacterFunctions::toLowerCase (typed))
    {
        case 'i': command = Editor::toggleAdvancedPanelCommand; break;
        case 'a': command = Editor::switchSlotCommand; break;
        case 'b': command = Editor::toggleBypassCommand; break;
        case 'c': command = Editor::copySlotCommand; break;
        case 'm': command = Editor::toggleModeCommand; break;
        case 'p': command = Editor::openPresetBrowserCommand; break;
        default: break;
    }
    if (command == 0 && key.getModifiers().isShiftDown())
    {
        if (key.getKeyCode() == juce::KeyPress::rightKey)
            command = Editor::nextPresetCommand;
        else if (key.getKeyCode() == juce::KeyPress::leftKey)
            command = Editor::previousPresetCommand;
    }
    if (command == 0)
        return false;
    ed->handleCommandMessage (command);
    return true;
}
} // namespace truko
