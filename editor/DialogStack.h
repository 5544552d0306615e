#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace KelDialog
{
class KelDialogTextEditor;
}

namespace truko
{
// The in-window dialogs of the editor: each covers the whole editor (it is the editor's own
// child, so it is drawn at the editor's size), the newest on top. Owns them.
class DialogStack
{
public:
    explicit DialogStack (juce::Component& editorToCover) : editor (editorToCover) {}

    void show (std::unique_ptr<juce::Component> host);
    void remove (juce::Component* host);
    void closeAll();
    // Hands the dialogs over without touching them or deleting them (off the message thread, at
    // close, where they may not be deleted; the editor's own end still detaches them, as it does
    // all its children).
    std::vector<std::unique_ptr<juce::Component>> takeAll() noexcept;

    int count() const noexcept { return openCount.load(); }
    juce::Component* top() const noexcept { return topDialog.getComponent(); }
    // The field of the top dialog that asks for text while it is on screen, or null.
    KelDialog::KelDialogTextEditor* openTextField() const noexcept;

private:
    juce::Component& editor;
    std::vector<std::unique_ptr<juce::Component>> hosts;
    juce::Component::SafePointer<juce::Component> topDialog;
    std::atomic<int> openCount { 0 };
};
} // namespace truko
