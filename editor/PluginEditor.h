#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

#include "editor/Controls.h"
#include "editor/DialogStack.h"
#include "editor/MessageThreadHold.h"
#include "editor/Meters.h"
#include "editor/MsDelayForPhaseControl.h"
#include "editor/AdvancedPanel.h"
#include "editor/InfoPanelView.h"
#include "editor/TopBar.h"
#include "presetui/BarButton.h"
#include "presetui/DialogLayer.h"
#include "presetui/LookAndFeels.h"
#include "presetui/PresetBrowser.h"
#include "state/EditorSize.h"
#include "state/PresetManager.h"
#include "state/PresetNavigator.h"
#include "state/UserSettings.h"

class VantosTrukoAudioProcessor;
namespace KelDialog
{
class KelDialogTextEditor;
}
namespace truko
{
class PresetManager;
class InfoKeyListener;
}

// The plug-in window: a fixed 512 × 528 picture of the pedal with live controls on top.
// Parameter-bound controls use the framework's attachments; everything else is pulled from
// the processor by one 16 ms timer.
class VantosTrukoAudioProcessorEditor : private truko::MessageThreadHold, // first: released last
                                        public juce::AudioProcessorEditor,
                                        public juce::Button::Listener,
                                        public juce::ChangeListener,
                                        public juce::AudioProcessorValueTreeState::Listener,
                                        private juce::Timer,
                                        public juce::ComponentListener,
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
    void handleCommandMessage (int commandId) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override { visibilityChanged(); }

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterChanged (const juce::String& id, float value) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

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

    // Panels, button painters and the stacking order.
    void setAdvancedPanelOpen (bool open);
    void toggleInfoPanel();
    void closeInfoPanelOnOutsideClick (const juce::MouseEvent& e);
    void flashButton (juce::Component& button, float strength);
    void refreshZOrder();
    void updateChannelModeButton();
    void updateFilterAndPhaseButtons();
    void updateLimiterButton();
    void updateShortcutsButton();

    // The dialog layer.
    void showDialog (std::unique_ptr<juce::Component> host) override;
    void removeDialog (juce::Component* host) override;
    void closeAllDialogs();
    int getOpenDialogCount() const noexcept { return dialogs.count(); }
    juce::Component* getTopDialog() const noexcept { return dialogs.top(); }
    // The field of the open dialog that asks for text, or null.
    KelDialog::KelDialogTextEditor* getOpenTextField() const noexcept { return dialogs.openTextField(); }
    // Gives the field the keyboard focus. The first time its own rule applies (the proposed
    // name is selected); later what was typed stays, with the caret or selection where it was.
    void focusTextFieldKeepingSelection (KelDialog::KelDialogTextEditor& field);
    void openConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            const juce::String& cancelText, std::function<void (int)> callback);
    void openPresetNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                               std::function<void (int, const juce::String&)> callback);

    // The top bar.
    void updatePresetDisplay();
    void setMenuHoverLock (bool on);
    void resetBarHover();

    // The preset list and browser.
    void loadPresetList();
    bool presetKeyExists (const juce::String& key) const;
    juce::String defaultPresetKey();
    void togglePresetBrowser();
    void showPresetBrowser();
    void closePresetBrowser();
    juce::CallOutBox* getPresetCallout() const noexcept { return presetCallout.getComponent(); }
    const std::vector<PresetListEntry>& getPresetList() const noexcept { return presetList; }

    // Preset actions.
    void loadPresetFromKey (const juce::String& key);
    void stepPreset (int direction);
    void savePresetAs();
    void onPresetNameEntered (int result, const juce::String& text);
    void savePresetNamed (const juce::String& name);
    void deleteCurrentPreset();
    void onDeleteConfirmed (int result);

    // A/B slots and the state menu.
    void switchToSlot (int slot);
    void copyActiveSlot();
    void showStateMenu (int slot, juce::Component& button);
    void closeStateMenu();
    // Brings the display up to date with what the slots now hold.
    void showSlots();
    void flashSlotButton (int slot);
    bool copyStateToClipboard (int slot);
    bool pasteStateFromClipboard (int slot);
    juce::CallOutBox* getStateMenuCallout() const noexcept { return stateMenuCallout.getComponent(); }
    int getCurrentSlot() const noexcept { return currentSlot.load(); }
    // The preset a slot shows (its own key, or the default while that file is missing).
    juce::String getSlotPresetKey (int slot) const { return navigator->shownKey (slot); }
    bool isSlotDirty (int slot) const noexcept;

    VantosTrukoAudioProcessor& getProcessor() noexcept { return processorRef; }

    // The editor's size: the user's choice (percent, one of truko::EditorSize::choices),
    // remembered for the user and saved with the project. The whole layout is drawn scaled by
    // it, times the host's own scale factor; on a screen too small for it, the largest size
    // that fits is shown instead.
    void setEditorSize (int percent);
    int getEditorSize() const noexcept { return chosenSize; }
    int getShownEditorSize() const noexcept { return shownSize; }
    // Called by the host's wrapper with the host's scale factor.
    void setScaleFactor (float newHostScale) override;

    // For tests and the snapshot tool.
    juce::Component* findControl (const juce::String& name);
    void runTimerTickForTests() { timerCallback(); }

private:
    void timerCallback() override;
    void syncFromProcessor();
    void applyBypassDisplay (bool bypassed);
    void scheduleCalloutClosedStep();
    void runCalloutClosedStep();
    void placePresetCallout();
    void flashOverlayOver (juce::Component& button, juce::Colour colour, float peak, int repeats);
    void build();
    void tearDown();
    void keepKeyboardFocusInside();
    void releaseAttachments();
    juce::String resolvedPresetKey (const juce::String& key) const;
    void showSaveResult (int code);
    // True on the message thread; elsewhere posts the operation there (unless closing).
    bool runsOnMessageThread (void (VantosTrukoAudioProcessorEditor::*operation)());
    void toggleParameter (const char* id, bool flipFromAbove);
    truko::BarButton& slotButton (int slot) noexcept { return topBar.slotButton (slot); }
    std::array<truko::BarButton*, 15> allBarButtons();
    truko::UserSettings userSettings() const;
    void applyEditorScale();
    void showSize (int percent);
    int largestSizeThatFits (int percent) const;
    void checkHostFollowedSize();

    std::atomic<int> currentSlot { 0 };
    int lastStateVersion = -1;
    VantosTrukoAudioProcessor& processorRef;
    truko::PhatLookAndFeel phatLookAndFeel;
    juce::Image backgroundImage;
    truko::PresetManager* presetLibrary = nullptr;
    std::unique_ptr<truko::PresetNavigator> navigator;
    std::vector<PresetListEntry> presetList;   // the browser's rows, from the navigator's keys
    std::map<juce::String, bool> categoryExpanded;
    std::atomic<bool> presetListChanged { false }, bypassChanged { false }, filterOrPhaseChanged { false },
        limiterChanged { false }, channelModeChanged { false }, presetNamesChanged { false }, bypassValue { false };
    int lastInputChannels = -1, lastOutputChannels = -1;
    truko::DialogStack dialogs { *this };
    juce::Component::SafePointer<juce::TextEditor> newestTextField;
    double keyboardWantedUntil = 0.0;
    juce::Image ledImageData, toggleImageData, switchImageData;

    juce::ImageComponent ledImage;
    truko::InteractiveSlider driveKnob, levelKnob;
    bool metersActive = true;
    truko::IOVerticalSlider inputSlider { "IN" }, outputSlider { "OUT" };
    truko::SimpleVUMeter inputMeter, outputMeter;
    truko::ToggleImageButton modeSwitch { "trukoSwitch" }, bypassSwitch { "bypassOn" };
    truko::TopBar topBar;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> driveAttachment, levelAttachment, inputAttachment, outputAttachment,
        hpfAttachment, lpfAttachment, mixAttachment;
    std::unique_ptr<ButtonAttachment> modeAttachment, bypassAttachment, filterPlacementAttachment, phaseAttachment,
        channelModeAttachment, autoLevelAttachment;

    juce::Component::SafePointer<juce::CallOutBox> presetCallout, stateMenuCallout;
    juce::uint32 presetCalloutReopenGuard = 0;
    std::unique_ptr<truko::InfoKeyListener> keyListener;
    std::unique_ptr<truko::KelVOXHitboxLNF> hitboxLookAndFeel;
    std::unique_ptr<truko::KelVOXPanelOutsideClickListener> outsideClickListener;
    std::atomic<bool> isClosing { false }; // read by parameter listeners on any thread
    truko::InfoPanelView infoPanel;
    truko::KelVOXPanelToggleHitboxButton infoToggle;
    truko::AdvancedPanel advancedPanel;
    int chosenSize = truko::EditorSize::standard, shownSize = truko::EditorSize::standard;
    int sizeBeforeChange = truko::EditorSize::standard;
    // What a new size replaced (chosen, the project's, the user's), restored if the host refuses.
    struct RememberedSizes
    {
        int chosen = 0, project = 0, user = 0;
    } remembered;
    double sizeCheckUntil = 0.0;   // while the host's window is to follow a new size
    float hostScale = 1.0f;
    truko::EphemeralOverlay bypassOverlay, presetFlashOverlay, clickFlashOverlay;
    bool bypassShown = false;
    juce::ComponentAnimator panelAnimator;
    std::shared_ptr<truko::TransparentCalloutLookAndFeel> calloutLookAndFeel = truko::TransparentCalloutLookAndFeel::shared();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantosTrukoAudioProcessorEditor)
};
