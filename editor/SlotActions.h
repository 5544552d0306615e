#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

#include "presetui/LookAndFeels.h"

class VantosTrukoAudioProcessor;

namespace truko
{
class TopBar;
class EditorLayers;
class FocusKeeper;

// The editor's A/B slots: switching, copying to the other slot, the slot's menu (copy, copy
// and paste through the clipboard, reset) with its flashes.
class SlotActions : private juce::ComponentListener
{
public:
    struct Links
    {
        juce::Component& editor;   // the menu's parent
        VantosTrukoAudioProcessor& processor;
        TopBar& topBar;
        EditorLayers& layers;
        FocusKeeper& focus;
        std::function<void()> showSlots;         // the display after the slots changed
        std::function<void()> closeBrowser;
        std::function<void()> onCalloutClosed;
        std::function<bool()> isClosing;
        juce::LookAndFeel& calloutLookAndFeel;
    };

    explicit SlotActions (Links links);
    ~SlotActions() override;

    int current() const noexcept { return currentSlot.load(); }
    // The active slot as the processor has it (after a restore or a switch elsewhere).
    void follow (bool slotA);

    void switchTo (int slot);
    void switchToOther();
    void copyActive();
    bool copyToClipboard (int slot);
    bool pasteFromClipboard (int slot);

    void showMenu (int slot);
    void closeMenu();
    juce::CallOutBox* menu() const noexcept { return callout.getComponent(); }
    // Closes the menu and forgets it (the editor is closing).
    void release();
    void forgetMenu() noexcept { callout = nullptr; }

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void scheduleCalloutClosed();
    void flashSlot (int slot);

    Links links;
    std::atomic<int> currentSlot { 0 };
    juce::Component::SafePointer<juce::CallOutBox> callout;
    const juce::Component* calloutIdentity = nullptr; // compared, never used
    juce::Component::SafePointer<juce::Component> opener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SlotActions)
};
} // namespace truko
