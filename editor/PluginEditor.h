#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/AdvancedPanel.h"
#include "editor/DialogStack.h"
#include "editor/EditorDialogs.h"
#include "editor/EditorLayers.h"
#include "editor/EditorSizeController.h"
#include "editor/FocusKeeper.h"
#include "editor/FocusRing.h"
#include "editor/InfoPanelView.h"
#include "editor/MessageThreadHold.h"
#include "editor/PedalFace.h"
#include "editor/PresetActions.h"
#include "editor/SlotActions.h"
#include "editor/TopBar.h"
#include "presetui/DialogLayer.h"
#include "presetui/LookAndFeels.h"

class VantosTrukoAudioProcessor;

namespace truko
{
class InfoKeyListener;
}

// The plug-in window: a fixed 512 × 528 picture of the pedal with live controls on top,
// drawn scaled to the chosen size. It puts the parts together (the pedal, the top bar, the two
// panels, and the controllers of the presets, the slots, the dialogs, the layers, the size and
// the focus), lays them out, and runs one 16 ms tick for what is polled (meters, Auto Level's
// gain, the slots after a restore, the host's window size).
class VantosTrukoAudioProcessorEditor : private truko::MessageThreadHold, // first: released last
                                        public juce::AudioProcessorEditor,
                                        public juce::ChangeListener,
                                        private juce::Timer,
                                        public truko::DialogLayer
{
public:
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;

    explicit VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& processorRef);
    ~VantosTrukoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    // Tab from the editor itself reaches the first control; Escape closes what is open.
    bool keyPressed (const juce::KeyPress&) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void handleCommandMessage (int commandId) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override { visibilityChanged(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    // Called by the host's wrapper with the host's scale factor.
    void setScaleFactor (float newHostScale) override;

    // Editor commands (the keyboard shortcuts issue them).
    enum Command
    {
        toggleAdvancedPanelCommand = 65233,
        switchSlotCommand = 65234,
        toggleBypassCommand = 65235,
        copySlotCommand = 65236,
        toggleModeCommand = 65237,
        openPresetBrowserCommand = 65242,
        nextPresetCommand = 65243,
        previousPresetCommand = 65244
    };

    // The dialog layer.
    void showDialog (std::unique_ptr<juce::Component> host) override { dialogSet.show (std::move (host)); }
    void removeDialog (juce::Component* host) override { dialogSet.remove (host); }

    // The parts, for the shortcuts, the tests and the tools.
    truko::PresetActions& presets() noexcept { return presetActions; }
    truko::SlotActions& slots() noexcept { return slotActions; }
    truko::EditorDialogs& dialogs() noexcept { return dialogSet; }
    truko::EditorLayers& layers() noexcept { return layerSet; }
    truko::EditorSizeController& sizes() noexcept { return sizeController; }
    truko::FocusKeeper& focus() noexcept { return focusKeeper; }
    VantosTrukoAudioProcessor& getProcessor() noexcept { return processorRef; }

    // The two panels, as "+" and the logo open and close them.
    void setAdvancedOpen (bool open);
    void setInfoOpen (bool open);

    // A control or part by its component ID ("driveKnob", "advancedPanel" …), or null.
    juce::Component* findControl (const juce::String& id);
    void runTimerTickForTests() { timerCallback(); }

private:
    void timerCallback() override;
    void build();
    void tearDown();
    void wireParts();
    void syncFromProcessor();
    void showBus();
    void toggleParameter (const char* id, bool flipFromAbove);
    std::vector<juce::Component*> readingOrder();
    bool followsRing (juce::Component& c) const;
    truko::UserSettings userSettings() const;

    VantosTrukoAudioProcessor& processorRef;
    std::atomic<bool> isClosing { false }; // read by listeners on any thread
    std::atomic<bool> presetNamesChanged { false };
    int lastStateVersion = -1, lastInputChannels = -1, lastOutputChannels = -1;
    truko::PhatLookAndFeel phatLookAndFeel;
    juce::Image backgroundImage;
    // One for every open editor, shared by their menus and browsers.
    std::shared_ptr<truko::TransparentCalloutLookAndFeel> calloutLookAndFeel = truko::TransparentCalloutLookAndFeel::shared();

    truko::DialogStack dialogStack { *this };
    truko::FocusRing focusRing;
    truko::PedalFace pedal;
    truko::AdvancedPanel advancedPanel;
    truko::InfoPanelView infoPanel;
    truko::TopBar topBar;
    truko::EditorLayers layerSet;
    truko::FocusKeeper focusKeeper;
    truko::EditorDialogs dialogSet;
    truko::PresetActions presetActions;
    truko::SlotActions slotActions;
    truko::EditorSizeController sizeController;

    std::unique_ptr<truko::InfoKeyListener> keyListener;
    std::unique_ptr<truko::KelVOXPanelOutsideClickListener> outsideClickListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantosTrukoAudioProcessorEditor)
};
