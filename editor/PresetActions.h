#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "presetui/LookAndFeels.h"
#include "presetui/PresetBrowser.h"
#include "state/PresetManager.h"
#include "state/PresetNavigator.h"
#include "state/SlotStore.h"

namespace truko
{
class TopBar;
class EditorLayers;
class EditorDialogs;
class FocusKeeper;

// The editor's presets: the list, what the top bar shows, the browser, and the actions (load,
// step, save with its questions and errors, delete), over the preset library and the slots.
class PresetActions : private juce::ComponentListener
{
public:
    struct Links
    {
        juce::Component& editor;   // the browser's parent
        PresetManager& library;
        SlotStore& slots;
        std::function<int()> currentSlot;
        TopBar& topBar;
        EditorLayers& layers;
        EditorDialogs& dialogs;
        FocusKeeper& focus;
        std::function<void()> closeStateMenu;
        std::function<void()> onCalloutClosed;   // a callout of the editor closed (either kind)
        std::function<bool()> isClosing;
        juce::LookAndFeel& calloutLookAndFeel;
    };

    explicit PresetActions (Links links);
    ~PresetActions() override;

    // The list (read again from the folder) and what a slot shows.
    void refreshList();
    const std::vector<PresetListEntry>& list() const noexcept { return presetList; }
    juce::String shownKey (int slot) const { return navigator.shownKey (slot); }
    bool exists (const juce::String& key) const { return links.library.presetExists (key); }
    juce::String defaultKey() const { return links.library.resolvePresetKey ({}); }
    // The top bar shows the current slot's preset, marked while the slot differs from it.
    void showCurrent();

    // The browser: opens on the next message (a click that closed it does not reopen it).
    void toggleBrowser();
    void showBrowser();
    void closeBrowser();
    juce::CallOutBox* browser() const noexcept { return callout.getComponent(); }

    void load (const juce::String& key);
    void step (int direction);
    void saveAs();
    void deleteCurrent();

    // After a callout closed: the preset buttons let go of their light.
    void afterCalloutClosed();
    void resetBarHover();
    // Closes the browser and forgets every callback (the editor is closing).
    void release();
    // Off the message thread: only forgets the browser.
    void forgetBrowser() noexcept { callout = nullptr; }

private:
    void onNameEntered (int result, const juce::String& text);
    void saveNamed (const juce::String& name);
    void onDeleteConfirmed (int result);
    void showSaveResult (int code);
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void scheduleCalloutClosed();

    Links links;
    PresetNavigator navigator;
    std::vector<PresetListEntry> presetList;    // the browser's rows, from the navigator's keys
    std::map<juce::String, bool> categoryExpanded;
    juce::Component::SafePointer<juce::CallOutBox> callout;
    const juce::Component* calloutIdentity = nullptr; // compared, never used
    juce::Component::SafePointer<juce::Component> opener;
    juce::uint32 reopenGuard = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetActions)
};
} // namespace truko
