#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/Controls.h"
#include "editor/LookAndFeels.h"

class VantosTrukoAudioProcessor;

// The plug-in window: a fixed 512 × 528 picture of the pedal with live controls on top.
// Parameter-bound controls use the framework's attachments; everything else is pulled from
// the processor by one 16 ms timer.
class VantosTrukoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Button::Listener,
                                        public juce::ChangeListener,
                                        public juce::AudioProcessorValueTreeState::Listener,
                                        private juce::Timer
{
public:
    static constexpr int editorWidth = 512;
    static constexpr int editorHeight = 528;

    explicit VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& processor);
    ~VantosTrukoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void handleCommandMessage (int commandId) override;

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

    void closeInfoPanelOnOutsideClick (const juce::MouseEvent& e);
    void visibilityChanged() override;
    void parentHierarchyChanged() override { visibilityChanged(); }

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterChanged (const juce::String& id, float value) override;

    void setAdvancedPanelOpen (bool open);
    void toggleInfoPanel();
    void updateChannelModeButton();
    void updateFilterAndPhaseButtons();
    void updateLimiterButton();
    void updateShortcutsButton();
    void updatePresetDisplay();

    // Stacking order, click flashes and the in-window dialog layer.
    void refreshZOrder();
    void flashButton (juce::Component& button, float strength);
    void showDialog (std::unique_ptr<juce::Component> host);
    void removeDialog (juce::Component* host);
    void closeAllDialogs();
    int getOpenDialogCount() const noexcept { return openDialogCount.load(); }

    // For tests and the snapshot tool.
    juce::Component* findControl (const juce::String& name);
    void runTimerTickForTests() { timerCallback(); }

private:
    void timerCallback() override;
    void syncFromProcessor();
    void showBypass (bool bypassed);
    void stepPreset (int direction);
    void setupBarButton (juce::TextButton& b, const juce::String& name, juce::Component& parent);
    void setFill (juce::TextButton& b, juce::uint32 fill, juce::uint32 text);

    VantosTrukoAudioProcessor& processorRef;
    truko::PhatLookAndFeel phatLookAndFeel;
    juce::Image backgroundImage, ledPicture, togglePicture, switchPicture;

    std::atomic<bool> bypassChanged { true }, filterOrPhaseChanged { true }, limiterChanged { true },
        channelModeChanged { true }, presetNamesChanged { true }, bypassValue { false };
    bool bypassShown = false;
    int lastStateVersion = -1, lastInputChannels = -1, lastOutputChannels = -1;
    std::atomic<bool> isClosing { false };

    juce::ImageComponent ledImage;
    truko::InteractiveSlider driveKnob, levelKnob;
    truko::IOVerticalSlider inputSlider { "IN" }, outputSlider { "OUT" };
    truko::SimpleLevelMeter inputMeter, outputMeter;
    truko::ToggleImageButton modeSwitch { "trukoSwitch" }, bypassSwitch { "bypassOn" };

    juce::TextButton presetButton, prevPresetButton, nextPresetButton, slotAButton, slotBButton, advancedButton;
    truko::InfoPanel infoPanel, advancedPanel;
    juce::TextButton channelModeButton, limiterModeButton, phaseButton, filterPlacementButton;
    juce::Slider msDelayControl { juce::Slider::LinearBar, juce::Slider::TextBoxLeft };
    truko::InteractiveSlider hpfKnob, mixKnob, lpfKnob;
    juce::Label knobLabels[6], versionLabel;   // name, value for hpf, mix, lpf
    std::unique_ptr<truko::SmallKnobLabelController> labelControllers[3];
    juce::TextButton manualButton, websiteButton, shortcutsButton;
    truko::KelVOXPanelToggleHitboxButton infoToggle;

    // Closes the info panel on any mouse-down outside it (registered for all children).
    struct OutsideClickListener : juce::MouseListener
    {
        explicit OutsideClickListener (VantosTrukoAudioProcessorEditor& e) : editor (&e) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (auto* ed = editor.getComponent())
                static_cast<VantosTrukoAudioProcessorEditor*> (ed)->closeInfoPanelOnOutsideClick (e);
        }
        juce::Component::SafePointer<juce::Component> editor;
    };
    std::unique_ptr<OutsideClickListener> outsideClickListener;
    truko::KelVOXHitboxLNF hitboxLookAndFeel;
    truko::FillOverlay bypassOverlay { juce::Colour (0xFF000000) };
    truko::FillOverlay clickFlashOverlay { juce::Colour (0xFFFFFFFF) };
    std::vector<std::unique_ptr<juce::Component>> dialogHosts;
    juce::Component::SafePointer<juce::Component> topDialog;
    std::atomic<int> openDialogCount { 0 };
    std::shared_ptr<truko::TransparentCalloutLookAndFeel> calloutLookAndFeel = truko::TransparentCalloutLookAndFeel::shared();
    juce::ComponentAnimator panelAnimator;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantosTrukoAudioProcessorEditor)
};
