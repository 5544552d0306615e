#include "editor/PluginEditor.h"

#include "editor/Fonts.h"
#include "engine/PluginProcessor.h"

namespace
{
using namespace truko;
const char* listenedIds[] = { ParamIDs::bypassOn, ParamIDs::filterButton, ParamIDs::wetPolarity,
                              ParamIDs::limiterButton, ParamIDs::channelMode };

float parameterValue (VantosTrukoAudioProcessor& p, const char* id)
{
    auto* raw = p.parameters.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

juce::String presetDisplayName (const juce::String& key)
{
    return key.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p),
      backgroundImage (editorImage ("VANTOS_BG_png")),
      ledPicture (editorImage ("ELE_VANTOS_OD_LED_png")),
      togglePicture (editorImage ("KON_VANTOS_CMP_TOGGLE_png")),
      switchPicture (editorImage ("KON_VANTOS_OD_SWITCH_png"))
{
    setLookAndFeel (&phatLookAndFeel);
    processorRef.addChangeListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    auto& apvts = processorRef.parameters;
    auto attachSlider = [&] (juce::Slider& s, const char* id)
    {
        sliderAttachments.push_back (std::make_unique<SliderAttachment> (apvts, id, s));
        if (auto* param = apvts.getParameter (id))
            s.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()), juce::ModifierKeys::altModifier);
    };
    auto attachButton = [&] (juce::Button& b, const char* id)
    {
        buttonAttachments.push_back (std::make_unique<ButtonAttachment> (apvts, id, b));
    };

    for (auto* knob : { &driveKnob, &levelKnob })
        addAndMakeVisible (*knob);
    attachSlider (driveKnob, ParamIDs::trukoDrive);
    attachSlider (levelKnob, ParamIDs::trukoLevel);

    for (auto* meter : { &inputMeter, &outputMeter })
        addAndMakeVisible (*meter);
    inputMeter.levelSource = [this] { return processorRef.getInputMeterLevel(); };
    outputMeter.levelSource = [this] { return processorRef.getOutputMeterLevel(); };
    addAndMakeVisible (inputSlider);
    addAndMakeVisible (outputSlider);
    attachSlider (inputSlider, ParamIDs::inputGain);
    attachSlider (outputSlider, ParamIDs::outputGain);

    ledImage.setImage (ledPicture);
    ledImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ledImage);

    // The mode lever is drawn down for TRUKO and not at all for TRUKONE (the background shows
    // it up); the footswitch shows pressed only while held.
    modeSwitch.offImage = switchPicture;
    modeSwitch.noFallbackImage = true;
    bypassSwitch.onImage = togglePicture;
    bypassSwitch.offImage = togglePicture;
    bypassSwitch.drawOnlyWhilePressed = true;
    addAndMakeVisible (modeSwitch);
    addAndMakeVisible (bypassSwitch);
    attachButton (modeSwitch, ParamIDs::trukoSwitch);
    attachButton (bypassSwitch, ParamIDs::bypassOn);

    for (auto* panel : { &advancedPanel, &infoPanel })
    {
        addChildComponent (*panel);
        panel->setOpaque (false);
    }

    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        infoToggle.setColour (id, juce::Colours::transparentBlack);
    infoToggle.setLookAndFeel (&hitboxLookAndFeel);
    infoToggle.setWantsKeyboardFocus (false);
    infoToggle.onClick = [this] { toggleInfoPanel(); };
    addAndMakeVisible (infoToggle);

    setupBarButton (manualButton, "MANUAL", infoPanel);
    setupBarButton (websiteButton, "WEBSITE", infoPanel);
    setupBarButton (shortcutsButton, "SHORTCUTS", infoPanel);

    setupBarButton (channelModeButton, "STEREO", advancedPanel);
    setupBarButton (limiterModeButton, "SAFE", advancedPanel);
    setupBarButton (phaseButton, "PH 0", advancedPanel);
    setupBarButton (filterPlacementButton, "FILTERS: POST", advancedPanel);
    for (auto* b : { &channelModeButton, &phaseButton, &filterPlacementButton })
        b->setClickingTogglesState (true);
    attachButton (channelModeButton, ParamIDs::channelMode);
    attachButton (phaseButton, ParamIDs::wetPolarity);
    attachButton (filterPlacementButton, ParamIDs::filterButton);

    advancedPanel.addAndMakeVisible (msDelayControl);
    msDelayControl.setTextValueSuffix (" ms");
    attachSlider (msDelayControl, ParamIDs::msDelayForPhase);

    const char* knobIds[] = { ParamIDs::hpfHz, ParamIDs::globalMix, ParamIDs::lpfHz };
    const char* knobNamesText[] = { "hpf", "mix", "lpf" };
    const char* suffixes[] = { "Hz", "%", "Hz" };
    truko::InteractiveSlider* smallKnobs[] = { &hpfKnob, &mixKnob, &lpfKnob };
    static const auto labelFont = montserratMedium (16.0f);
    for (auto& label : knobLabels)
    {
        label.setFont (labelFont);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centred);
        label.setInterceptsMouseClicks (false, false);
        advancedPanel.addAndMakeVisible (label);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto& knob = *smallKnobs[i];
        knob.setLookAndFeel (&KelVOXWhiteSmallKnobVectorLNF::shared());
        knob.setTextValueSuffix (suffixes[i]);
        advancedPanel.addAndMakeVisible (knob);
        attachSlider (knob, knobIds[i]);
        auto& controller = labelControllers[i];
        controller = std::make_unique<SmallKnobLabelController> (knob, knobLabels[2 * i], knobLabels[2 * i + 1], knobNamesText[i],
                                                                 i == 1 ? SmallKnobLabelController::percent
                                                                        : SmallKnobLabelController::frequency);
        knob.onDragStart = [c = controller.get()] { c->dragStarted(); };
        knob.onValueChange = [c = controller.get()] { c->valueChanged(); };
        knob.onDragEnd = [c = controller.get()] { c->dragEnded(); };
    }
    versionLabel.setText ("TRUKO v" JucePlugin_VersionString, juce::dontSendNotification);
    versionLabel.setFont (montserratBold (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);
    advancedPanel.addAndMakeVisible (versionLabel);

    setupBarButton (prevPresetButton, "<", *this);
    setupBarButton (presetButton, "Default", *this);
    setupBarButton (nextPresetButton, ">", *this);
    setupBarButton (slotAButton, "A", *this);
    setupBarButton (slotBButton, "B", *this);
    setupBarButton (advancedButton, "+", *this);
    advancedButton.setClickingTogglesState (true);

    bypassOverlay.setInterceptsMouseClicks (false, false);
    addChildComponent (bypassOverlay);
    addChildComponent (clickFlashOverlay);

    for (auto* id : listenedIds)
        apvts.addParameterListener (id, this);

    outsideClickListener = std::make_unique<OutsideClickListener> (*this);
    addMouseListener (outsideClickListener.get(), true);

    bypassValue = parameterValue (processorRef, ParamIDs::bypassOn) > 0.5f;
    showBypass (bypassValue.load());
    updateLimiterButton();
    updateFilterAndPhaseButtons();
    updateShortcutsButton();

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

VantosTrukoAudioProcessorEditor::~VantosTrukoAudioProcessorEditor()
{
    isClosing = true;
    const auto onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    if (onMessageThread)
        removeMouseListener (outsideClickListener.get());
    outsideClickListener.reset();
    stopTimer();
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
        knob->onDragStart = knob->onValueChange = knob->onDragEnd = nullptr;
    if (onMessageThread)
    {
        panelAnimator.cancelAllAnimations (true);
        closeAllDialogs();
    }
    else
    {
        topDialog = nullptr;
        dialogHosts.clear();
        openDialogCount = 0;
    }
    sliderAttachments.clear();
    buttonAttachments.clear();
    processorRef.removeChangeListener (this);
    for (auto* id : listenedIds)
        processorRef.parameters.removeParameterListener (id, this);
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
        knob->setLookAndFeel (nullptr);
    infoToggle.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

void VantosTrukoAudioProcessorEditor::setupBarButton (juce::TextButton& b, const juce::String& text, juce::Component& parent)
{
    b.setButtonText (text);
    b.setName (text);
    b.setWantsKeyboardFocus (false);
    b.addListener (this);
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF2D2D2D));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    b.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    parent.addAndMakeVisible (b);
}

void VantosTrukoAudioProcessorEditor::setFill (juce::TextButton& b, juce::uint32 fill, juce::uint32 text)
{
    const juce::Colour fillColour (fill);
    // Light fills take dark text.
    const auto textColour = fillColour.getPerceivedBrightness() > 0.6f ? juce::Colour (0xFF000000) : juce::Colour (text);
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId })
        b.setColour (id, fillColour);
    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        b.setColour (id, textColour);
    b.repaint();
}

void VantosTrukoAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void VantosTrukoAudioProcessorEditor::resized()
{
    prevPresetButton.setBounds (134, 15, 34, 34);
    presetButton.setBounds (168, 15, 176, 34);
    nextPresetButton.setBounds (presetButton.getRight(), 15, 34, 34);
    slotAButton.setBounds (nextPresetButton.getRight() + 8, 15, 34, 34);
    slotBButton.setBounds (slotAButton.getRight(), 15, 34, 34);
    advancedButton.setBounds (slotBButton.getRight() + 8, 15, 34, 34);
    driveKnob.setBounds (152, 128, 80, 80);
    levelKnob.setBounds (280, 128, 80, 80);
    ledImage.setBounds (216, 288, 80, 80);
    modeSwitch.setBounds (232, 200, 48, 48);
    bypassSwitch.setBounds (232, 352, 48, 48);
    inputMeter.setBounds (64, 176, 8, 176);
    outputMeter.setBounds (440, 176, 8, 176);
    inputSlider.setBounds (38, 162, 60, 266);
    outputSlider.setBounds (414, 162, 60, 266);
    infoToggle.setBounds (16, 0, 112, 64);
    infoPanel.setBounds (8, 72, 240, 288);
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);
    advancedPanel.setBounds (256, 72, 240, 344);
    channelModeButton.setBounds (56, 24, 128, 32);
    limiterModeButton.setBounds (56, 64, 128, 32);
    phaseButton.setBounds (56, 104, 60, 32);
    msDelayControl.setBounds (124, 104, 60, 32);
    filterPlacementButton.setBounds (56, 144, 128, 32);
    hpfKnob.setBounds (16, 200, 64, 64);
    mixKnob.setBounds (88, 200, 64, 64);
    lpfKnob.setBounds (160, 200, 64, 64);
    for (int i = 0; i < 6; ++i)
        knobLabels[i].setBounds (16 + 72 * (i / 2), 272, 64, 16);
    versionLabel.setBounds (16, 304, 208, 16);
    bypassOverlay.setBounds (0, 64, getWidth(), std::max (0, getHeight() - 64));

    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
}

void VantosTrukoAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void VantosTrukoAudioProcessorEditor::closeInfoPanelOnOutsideClick (const juce::MouseEvent& e)
{
    if (isClosing || ! infoPanel.isVisible())
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (infoPanel.getBounds().contains (position) || infoToggle.getBounds().contains (position))
        return;
    if (infoPanel.isShowing())
        panelAnimator.fadeOut (&infoPanel, 200);
    infoPanel.setVisible (false);
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (isClosing)
        return;

    auto toggleParameter = [this] (const char* id, bool fromAbove)
    {
        auto* param = processorRef.parameters.getParameter (id);
        if (param == nullptr)
            return;
        const auto value = param->getValue();
        param->beginChangeGesture();
        param->setValueNotifyingHost (fromAbove ? (value > 0.5f ? 0.0f : 1.0f) : (value < 0.5f ? 1.0f : 0.0f));
        param->endChangeGesture();
    };

    switch (commandId)
    {
        case toggleAdvancedPanelCommand:
            advancedButton.setToggleState (! advancedButton.getToggleState(), juce::dontSendNotification);
            setAdvancedPanelOpen (advancedButton.getToggleState());
            break;
        case switchSlotCommand:
            processorRef.isStateA() ? processorRef.switchToSlotB() : processorRef.switchToSlotA();
            break;
        case toggleBypassCommand: toggleParameter (ParamIDs::bypassOn, false); break;
        case copySlotCommand:
            processorRef.copySlot (processorRef.getSlots().activeSlot(), 1 - processorRef.getSlots().activeSlot());
            break;
        case toggleModeCommand: toggleParameter (ParamIDs::trukoSwitch, true); break;
        case nextPresetCommand: stepPreset (1); break;
        case previousPresetCommand: stepPreset (-1); break;
        default: break;
    }
}

void VantosTrukoAudioProcessorEditor::visibilityChanged()
{
    if (isClosing)
        return;
    if (isShowing())
    {
        updateChannelModeButton();
        startTimer (16);
        timerCallback();
    }
    else
    {
        stopTimer();
    }
}

void VantosTrukoAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (! isClosing && source == &processorRef)
        presetNamesChanged = true;
}

void VantosTrukoAudioProcessorEditor::parameterChanged (const juce::String& id, float value)
{
    // May run on the audio thread: flags only.
    if (isClosing)
        return;
    if (id == ParamIDs::bypassOn)
    {
        bypassValue = value > 0.5f;
        bypassChanged = true;
    }
    else if (id == ParamIDs::filterButton || id == ParamIDs::wetPolarity)
        filterOrPhaseChanged = true;
    else if (id == ParamIDs::limiterButton)
        limiterChanged = true;
    else if (id == ParamIDs::channelMode)
        channelModeChanged = true;
}

void VantosTrukoAudioProcessorEditor::timerCallback()
{
    if (isClosing)
        return;

    processorRef.dispatchPendingNotifications();
    syncFromProcessor();

    if (bypassChanged.exchange (false))
        showBypass (bypassValue.load());
    if (limiterChanged.exchange (false))
        updateLimiterButton();
    if (filterOrPhaseChanged.exchange (false))
        updateFilterAndPhaseButtons();
    if (channelModeChanged.exchange (false))
        updateChannelModeButton();
    if (presetNamesChanged.exchange (false))
        updatePresetDisplay();

    inputMeter.update();
    outputMeter.update();

    const auto inputs = processorRef.getTotalNumInputChannels(), outputs = processorRef.getTotalNumOutputChannels();
    if (inputs != lastInputChannels || outputs != lastOutputChannels)
    {
        lastInputChannels = inputs;
        lastOutputChannels = outputs;
        updateChannelModeButton();
    }
}

void VantosTrukoAudioProcessorEditor::syncFromProcessor()
{
    const auto version = processorRef.getStateVersion();
    if (version == lastStateVersion)
        return;
    lastStateVersion = version;
    const auto slotA = processorRef.isStateA();
    slotAButton.setToggleState (slotA, juce::dontSendNotification);
    slotBButton.setToggleState (! slotA, juce::dontSendNotification);
    setFill (slotAButton, slotA ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF);
    setFill (slotBButton, slotA ? 0xFF2D2D2D : 0xFFE6E7E8, 0xFFFFFFFF);
    updateLimiterButton();
    updateFilterAndPhaseButtons();
    updateChannelModeButton();
    updatePresetDisplay();
}

void VantosTrukoAudioProcessorEditor::updatePresetDisplay()
{
    auto& slots = processorRef.getSlots();
    const auto active = slots.activeSlot();
    auto name = presetDisplayName (slots.getSlotPresetPath (active));
    if (slots.isSlotDirty (active))
        name << " *";
    presetButton.setButtonText (name);
}

void VantosTrukoAudioProcessorEditor::showBypass (bool bypassed)
{
    ledImage.setVisible (! bypassed);
    if (bypassed == bypassShown && bypassOverlay.isVisible() == bypassed)
        return;
    bypassShown = bypassed;
    bypassOverlay.toFront (false);
    if (bypassed)
    {
        bypassOverlay.setAlpha (0.0f);
        bypassOverlay.setVisible (true);
        panelAnimator.animateComponent (&bypassOverlay, bypassOverlay.getBounds(), 0.72f, 200, false, 1.0, 1.0);
    }
    else
    {
        panelAnimator.fadeOut (&bypassOverlay, 200);
    }
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::updateChannelModeButton()
{
    const auto stereo = processorRef.getTotalNumInputChannels() == 2 && processorRef.getTotalNumOutputChannels() == 2;
    const auto dual = parameterValue (processorRef, ParamIDs::channelMode) > 0.5f;
    channelModeButton.setToggleState (dual, juce::dontSendNotification);
    channelModeButton.setInterceptsMouseClicks (stereo, stereo);
    channelModeButton.setClickingTogglesState (stereo);
    if (! stereo)
    {
        channelModeButton.setButtonText ("MONO");
        setFill (channelModeButton, 0x8C2D2D2D, 0xFF8E8E8E);
        channelModeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF8E8E8E));
        return;
    }
    channelModeButton.setButtonText (dual ? "DUAL MONO" : "STEREO");
    setFill (channelModeButton, dual ? 0xFFE6E7E8 : 0xFF2D2D2D, dual ? 0xFF000000 : 0xFFFFFFFF);
}

void VantosTrukoAudioProcessorEditor::updateFilterAndPhaseButtons()
{
    const auto post = parameterValue (processorRef, ParamIDs::filterButton) > 0.5f;
    const auto flipped = parameterValue (processorRef, ParamIDs::wetPolarity) > 0.5f;
    filterPlacementButton.setButtonText (post ? "FILTERS: POST" : "FILTERS: PRE");
    setFill (filterPlacementButton, post ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF);
    phaseButton.setButtonText (flipped ? "PH 180" : "PH 0");
    setFill (phaseButton, flipped ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF);
}

void VantosTrukoAudioProcessorEditor::updateLimiterButton()
{
    const auto i = juce::jlimit (0, 2, juce::roundToInt (parameterValue (processorRef, ParamIDs::limiterButton)));
    const char* texts[] = { "OFF", "SAFE", "AGGRO" };
    limiterModeButton.setButtonText (texts[i]);
    setFill (limiterModeButton, i == 0 ? 0xFF2D2D2D : 0xFFE6E7E8, i == 2 ? 0xFF2D2D2D : 0xFFFFFFFF);
}

void VantosTrukoAudioProcessorEditor::updateShortcutsButton()
{
    const auto enabled = processorRef.uiShortcutsEnabled.load();
    shortcutsButton.setToggleState (enabled, juce::dontSendNotification);
    setFill (shortcutsButton, enabled ? 0xFFD368AC : 0xFF2D2D2D, 0xFFFFFFFF);
}

void VantosTrukoAudioProcessorEditor::setAdvancedPanelOpen (bool open)
{
    advancedButton.setButtonText (open ? "-" : "+");
    if (open)
    {
        updateLimiterButton();
        updateFilterAndPhaseButtons();
        advancedPanel.toFront (false);
        advancedPanel.setAlpha (0.0f);
        advancedPanel.setVisible (true);
        panelAnimator.animateComponent (&advancedPanel, advancedPanel.getBounds(), 1.0f, 200, false, 1.0, 1.0);
        refreshZOrder();
    }
    else if (advancedPanel.isVisible())
    {
        if (advancedPanel.isShowing())
            panelAnimator.fadeOut (&advancedPanel, 200);
        advancedPanel.setVisible (false);
    }
}

void VantosTrukoAudioProcessorEditor::toggleInfoPanel()
{
    if (infoPanel.isVisible())
    {
        if (infoPanel.isShowing())
            panelAnimator.fadeOut (&infoPanel, 200);
        infoPanel.setVisible (false);
        refreshZOrder();
        return;
    }
    infoPanel.toFront (false);
    infoPanel.setAlpha (0.0f);
    infoPanel.setVisible (true);
    panelAnimator.animateComponent (&infoPanel, infoPanel.getBounds(), 1.0f, 200, false, 1.0, 1.0);
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::stepPreset (int direction)
{
    auto& presets = processorRef.getPresetManager();
    const auto keys = listPresetKeys (presets.getPresetRoot());
    if (keys.isEmpty())
        return;
    auto& slots = processorRef.getSlots();
    const auto current = keys.indexOf (slots.getSlotPresetPath (slots.activeSlot()), true);
    const auto next = current < 0 ? 0 : (current + direction + keys.size()) % keys.size();

    // Loading a preset keeps the bypass as it was.
    const auto bypass = processorRef.parameters.getParameter (ParamIDs::bypassOn);
    const auto bypassBefore = bypass != nullptr ? bypass->getValue() : 0.0f;
    presets.loadPresetFile (presets.keyToFile (keys[next]));
    if (bypass != nullptr && bypass->getValue() != bypassBefore)
    {
        bypass->beginChangeGesture();
        bypass->setValueNotifyingHost (bypassBefore);
        bypass->endChangeGesture();
    }
    updatePresetDisplay();
}

void VantosTrukoAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (auto* text = dynamic_cast<juce::TextButton*> (button); text != nullptr && text != &presetButton && text != &infoToggle)
        flashButton (*text, 0.4f);

    if (button == &slotAButton)
        processorRef.switchToSlotA();
    else if (button == &slotBButton)
        processorRef.switchToSlotB();
    else if (button == &prevPresetButton)
        stepPreset (-1);
    else if (button == &nextPresetButton)
        stepPreset (1);
    else if (button == &advancedButton)
        setAdvancedPanelOpen (advancedButton.getToggleState());
    else if (button == &manualButton)
        juce::URL (TRUKO_MANUAL_URL).launchInDefaultBrowser();
    else if (button == &websiteButton)
        juce::URL (TRUKO_WEBSITE_URL).launchInDefaultBrowser();
    else if (button == &shortcutsButton)
    {
        processorRef.uiShortcutsEnabled = ! processorRef.uiShortcutsEnabled.load();
        updateShortcutsButton();
    }
    else if (button == &limiterModeButton)
    {
        if (auto* param = dynamic_cast<juce::AudioParameterChoice*> (processorRef.parameters.getParameter (ParamIDs::limiterButton)))
        {
            const auto next = juce::jlimit (0, 2, (param->getIndex() + 1) % 3);
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 ((float) next));
            param->endChangeGesture();
        }
        updateLimiterButton();
    }
}

void VantosTrukoAudioProcessorEditor::refreshZOrder()
{
    for (auto* c : { (juce::Component*) &advancedPanel, (juce::Component*) &infoPanel, (juce::Component*) &bypassOverlay })
        if (c->isVisible())
            c->toFront (false);
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton, &slotAButton, &slotBButton, &advancedButton })
        b->toFront (false);
    infoToggle.toFront (false);
    if (clickFlashOverlay.isVisible())
        clickFlashOverlay.toFront (false);
    if (auto* dialog = topDialog.getComponent())
    {
        dialog->setBounds (getLocalBounds());
        dialog->toFront (true);
        dialog->grabKeyboardFocus();
    }
}

void VantosTrukoAudioProcessorEditor::flashButton (juce::Component& button, float strength)
{
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    if (clickFlashOverlay.getParentComponent() != parent)
        parent->addChildComponent (clickFlashOverlay);
    clickFlashOverlay.setBounds (button.getBounds());
    clickFlashOverlay.setAlpha (juce::jlimit (0.0f, 1.0f, strength));
    clickFlashOverlay.setVisible (true);
    clickFlashOverlay.toFront (false);
    panelAnimator.fadeOut (&clickFlashOverlay, 320);
    clickFlashOverlay.setVisible (false);
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::showDialog (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return;
    auto* raw = host.get();
    dialogHosts.push_back (std::move (host));
    addAndMakeVisible (raw);
    raw->setBounds (getLocalBounds());
    topDialog = raw;
    ++openDialogCount;
    refreshZOrder();
    raw->grabKeyboardFocus();
}

void VantosTrukoAudioProcessorEditor::removeDialog (juce::Component* host)
{
    const auto it = std::find_if (dialogHosts.begin(), dialogHosts.end(), [host] (auto& h) { return h.get() == host; });
    if (it == dialogHosts.end())
        return;
    host->setLookAndFeel (nullptr);
    removeChildComponent (host);
    dialogHosts.erase (it);
    openDialogCount = std::max (0, openDialogCount.load() - 1);
    topDialog = dialogHosts.empty() ? nullptr : dialogHosts.back().get();
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::closeAllDialogs()
{
    for (auto& host : dialogHosts)
    {
        host->setLookAndFeel (nullptr);
        removeChildComponent (host.get());
    }
    dialogHosts.clear();
    topDialog = nullptr;
    openDialogCount = 0;
    refreshZOrder();
}

juce::Component* VantosTrukoAudioProcessorEditor::findControl (const juce::String& name)
{
    const std::pair<const char*, juce::Component*> controls[] = {
        { "driveKnob", &driveKnob }, { "levelKnob", &levelKnob }, { "inputSlider", &inputSlider },
        { "outputSlider", &outputSlider }, { "inputMeter", &inputMeter }, { "outputMeter", &outputMeter },
        { "modeSwitch", &modeSwitch }, { "bypassSwitch", &bypassSwitch }, { "ledImage", &ledImage },
        { "presetButton", &presetButton }, { "prevPresetButton", &prevPresetButton }, { "nextPresetButton", &nextPresetButton },
        { "slotAButton", &slotAButton }, { "slotBButton", &slotBButton }, { "advancedButton", &advancedButton },
        { "infoToggle", &infoToggle }, { "infoPanel", &infoPanel }, { "advancedPanel", &advancedPanel },
        { "manualButton", &manualButton }, { "websiteButton", &websiteButton }, { "shortcutsButton", &shortcutsButton },
        { "channelModeButton", &channelModeButton }, { "limiterModeButton", &limiterModeButton },
        { "phaseButton", &phaseButton }, { "msDelayControl", &msDelayControl }, { "filterPlacementButton", &filterPlacementButton },
        { "hpfKnob", &hpfKnob }, { "mixKnob", &mixKnob }, { "lpfKnob", &lpfKnob }, { "versionLabel", &versionLabel },
        { "bypassOverlay", &bypassOverlay }, { "hpfName", &knobLabels[0] }, { "hpfValue", &knobLabels[1] },
        { "mixName", &knobLabels[2] }, { "mixValue", &knobLabels[3] },
    };
    for (auto [n, c] : controls)
        if (name == n)
            return c;
    return nullptr;
}
