#include "editor/PluginEditor.h"

#include "editor/InfoKeyListener.h"
#include "processor/PluginProcessor.h"
#include "presetui/KelDialog.h"
#include "state/UserSettings.h"

namespace
{
using namespace truko;

// The parameters whose changes the editor shows beyond its attached controls (parameterChanged).
// Listeners may run on the audio thread, so the editor listens to these alone.
const char* const displayedParameterIds[] = { ParamIDs::bypassOn, ParamIDs::filterButton, ParamIDs::wetPolarity,
                                              ParamIDs::limiterButton, ParamIDs::channelMode };

float parameterValue (VantosTrukoAudioProcessor& p, const char* id)
{
    auto* raw = p.parameters.getRawParameterValue (id);
    return raw != nullptr ? raw->load() : 0.0f;
}

} // namespace

VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      infoPanel (p.parameters.getParameter (ParamIDs::oversampling), p.parameters.getParameter (ParamIDs::renderOversampling))
{
    // Construction registers listeners with the processor as it goes: should a step fail (out
    // of memory), what was done so far is undone before the failure leaves, so nothing is left
    // pointing at an editor that never was.
    try
    {
        build();
    }
    catch (...)
    {
        tearDown();
        throw;
    }
}

void VantosTrukoAudioProcessorEditor::build()
{
    presetLibrary = &processorRef.getPresetManager();
    navigator = std::make_unique<PresetNavigator> (*presetLibrary, processorRef.getSlots());

    // 1. Look-and-feel, change listener, keyboard focus and the shortcut listener.
    setLookAndFeel (&phatLookAndFeel);
    processorRef.addChangeListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    keyListener = std::make_unique<InfoKeyListener> (*this);
    addKeyListener (keyListener.get());

    // 2. Pictures.
    backgroundImage = editorImage ("VANTOS_BG_png");
    ledImageData = editorImage ("ELE_VANTOS_OD_LED_png");
    toggleImageData = editorImage ("KON_VANTOS_CMP_TOGGLE_png");
    switchImageData = editorImage ("KON_VANTOS_OD_SWITCH_png");

    auto& apvts = processorRef.parameters;
    auto attachSlider = [&] (std::unique_ptr<SliderAttachment>& attachment, juce::Slider& s, const char* id)
    {
        if (auto* param = apvts.getParameter (id))
        {
            attachment = std::make_unique<SliderAttachment> (apvts, id, s);
            s.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()), juce::ModifierKeys::altModifier);
        }
    };
    auto attachButton = [&] (std::unique_ptr<ButtonAttachment>& attachment, juce::Button& b, const char* id)
    {
        if (apvts.getParameter (id) != nullptr)
            attachment = std::make_unique<ButtonAttachment> (apvts, id, b);
    };

    // 3. Large knobs.
    for (auto* knob : { &driveKnob, &levelKnob })
        addAndMakeVisible (*knob);
    attachSlider (driveAttachment, driveKnob, ParamIDs::trukoDrive);
    attachSlider (levelAttachment, levelKnob, ParamIDs::trukoLevel);

    // 4. Gain sliders.
    addAndMakeVisible (inputSlider);
    addAndMakeVisible (outputSlider);
    attachSlider (inputAttachment, inputSlider, ParamIDs::inputGain);
    attachSlider (outputAttachment, outputSlider, ParamIDs::outputGain);

    // 5. Meters, each directly behind its slider.
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
    inputMeter.setSources ([this] { return processorRef.getInputMeterLevel(); }, [this] { return metersActive; });
    outputMeter.setSources ([this] { return processorRef.getOutputMeterLevel(); }, [this] { return metersActive; });

    // 6. The tick.
    startTimer (16);

    // 7. LED.
    ledImage.setImage (ledImageData);
    ledImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (ledImage);

    // 8. The mode lever is drawn down for one voicing and left to the background for the
    // other; the footswitch shows pressed only while held.
    modeSwitch.offImage = switchImageData;
    modeSwitch.noFallbackImage = true;
    bypassSwitch.onImage = toggleImageData;
    bypassSwitch.offImage = toggleImageData;
    bypassSwitch.drawOnlyWhilePressed = true;
    addAndMakeVisible (modeSwitch);
    attachButton (modeAttachment, modeSwitch, ParamIDs::trukoSwitch);
    addAndMakeVisible (bypassSwitch);
    attachButton (bypassAttachment, bypassSwitch, ParamIDs::bypassOn);

    // 9. Panels.
    for (auto* panel : std::initializer_list<juce::Component*> { &advancedPanel, &infoPanel })
    {
        addChildComponent (*panel);
        panel->setOpaque (false);
    }

    // 10. The invisible logo button.
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        infoToggle.setColour (id, juce::Colours::transparentBlack);
    infoToggle.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<KelVOXHitboxLNF>();
    infoToggle.setLookAndFeel (hitboxLookAndFeel.get());
    infoToggle.onClick = [this] { toggleInfoPanel(); };
    addAndMakeVisible (infoToggle);

    // 11. The info panel's buttons.
    for (auto* b : { &infoPanel.manualButton, &infoPanel.websiteButton, &infoPanel.shortcutsButton, &infoPanel.sizeButton })
        b->addListener (this);
    updateShortcutsButton();

    // 12. Advanced panel: its controls bound to their parameters.
    auto& adv = advancedPanel;
    for (auto* b : { &adv.channelModeButton, &adv.limiterModeButton, &adv.phaseButton, &adv.filterPlacementButton, &adv.autoLevelButton })
        b->addListener (this);
    attachButton (channelModeAttachment, adv.channelModeButton, ParamIDs::channelMode);
    attachButton (phaseAttachment, adv.phaseButton, ParamIDs::wetPolarity);
    attachButton (filterPlacementAttachment, adv.filterPlacementButton, ParamIDs::filterButton);
    attachButton (autoLevelAttachment, adv.autoLevelButton, ParamIDs::autoLevel);
    if (auto* delay = apvts.getParameter (ParamIDs::msDelayForPhase))
    {
        adv.msDelayControl.setCallbacks (
            [delay] { return delay->convertFrom0to1 (delay->getValue()); },
            [delay] (float ms) { delay->setValueNotifyingHost (delay->convertTo0to1 (juce::jlimit (0.0f, MsDelayForPhaseControl::maxMs, ms))); },
            [delay] { delay->beginChangeGesture(); },
            [delay] { delay->endChangeGesture(); });
    }
    attachSlider (hpfAttachment, adv.hpfKnob, ParamIDs::hpfHz);
    attachSlider (mixAttachment, adv.mixKnob, ParamIDs::globalMix);
    attachSlider (lpfAttachment, adv.lpfKnob, ParamIDs::lpfHz);

    // 13. Top bar.
    addAndMakeVisible (topBar);
    for (auto* b : topBar.buttons())
        if (b != &topBar.advancedButton)
            b->addListener (this);

    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    for (int slot = 0; slot < 2; ++slot)
        slotButton (slot).onRightClick = [safeThis, slot] (const juce::MouseEvent&)
        {
            if (safeThis != nullptr)
                safeThis->showStateMenu (slot, safeThis->slotButton (slot));
        };
    const auto slotA = processorRef.isStateA();
    topBar.slotAButton.setSelected (slotA);
    topBar.slotBButton.setSelected (! slotA);
    currentSlot = slotA ? 0 : 1;
    lastStateVersion = processorRef.getStateVersion();

    topBar.advancedButton.addListener (this);
    topBar.advancedButton.onClick = [this] { setAdvancedPanelOpen (topBar.advancedButton.getToggleState()); };

    // 14. Overlays.
    addChildComponent (bypassOverlay);
    bypassOverlay.setFillColour (juce::Colour (0xFF000000));
    bypassOverlay.setCornerRadius (0.0f);
    addChildComponent (presetFlashOverlay);
    presetFlashOverlay.setFillColour (juce::Colour (0xFFFFFFFF));
    presetFlashOverlay.setCornerRadius (0.0f);
    presetFlashOverlay.setRoundedCorners ({ false, false, false, false });
    addChildComponent (clickFlashOverlay);

    // 15.
    updateLimiterButton();
    updateFilterAndPhaseButtons();

    // 16. The slot display and the parameter listeners.
    presetListChanged = true;
    for (auto* id : displayedParameterIds)
        if (apvts.getParameter (id) != nullptr)
            apvts.addParameterListener (id, this);

    // 17.
    lastInputChannels = processorRef.getTotalNumInputChannels();
    lastOutputChannels = processorRef.getTotalNumOutputChannels();
    updateChannelModeButton();

    // 18. Initial bypass display.
    const auto bypassed = parameterValue (processorRef, ParamIDs::bypassOn) > 0.5f;
    bypassValue = bypassed;
    bypassShown = bypassed;
    ledImage.setVisible (! bypassed);
    if (bypassed)
    {
        bypassOverlay.toFront (false);
        bypassOverlay.showFor (1, 0.72f);
    }
    else
    {
        bypassOverlay.setAlpha (0.0f);
        bypassOverlay.setVisible (false);
    }

    // 19. The preset list and what the slot shows.
    loadPresetList();
    updatePresetDisplay();

    // 20. (A press anywhere also means the keyboard should come here: see keepKeyboardFocusInside.)
    outsideClickListener = std::make_unique<KelVOXPanelOutsideClickListener> (
        *this, [safeThis] (const juce::MouseEvent& e)
        {
            if (safeThis == nullptr)
                return;
            safeThis->keyboardWantedUntil = juce::Time::getMillisecondCounterHiRes() + 600.0;
            safeThis->closeInfoPanelOnOutsideClick (e);
        });
    addMouseListener (outsideClickListener.get(), true);

    // 21. The layout is always 512 × 528; the size is a scale of the whole (see setEditorSize).
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    const auto projectSize = processorRef.editorSize.load();
    chosenSize = EditorSize::isChoice (projectSize) ? projectSize
                                                     : userSettings().editorSize();
    applyEditorScale();
}

truko::UserSettings VantosTrukoAudioProcessorEditor::userSettings() const
{
    return UserSettings (UserSettings::besidePresets (presetLibrary->getPresetRoot()));
}

void VantosTrukoAudioProcessorEditor::setEditorSize (int percent)
{
    if (! EditorSize::isChoice (percent))
        return;
    auto settings = userSettings();
    if (sizeCheckUntil == 0.0)
        remembered = { chosenSize, processorRef.editorSize.load(), settings.editorSize() };
    chosenSize = percent;
    processorRef.editorSize = percent;
    // Remembered for the next editor, in any project; a folder that cannot be written only
    // costs the memory, never the choice.
    settings.setEditorSize (percent);
    applyEditorScale();
}

void VantosTrukoAudioProcessorEditor::setScaleFactor (float newHostScale)
{
    hostScale = newHostScale > 0.0f && std::isfinite (newHostScale) ? newHostScale : 1.0f;
    applyEditorScale();
}

int VantosTrukoAudioProcessorEditor::largestSizeThatFits (int percent) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isShowing() ? displays.getDisplayForRect (getScreenBounds()) : displays.getPrimaryDisplay();
    if (display == nullptr)
        return percent;
    const auto area = display->userArea;
    for (auto i = EditorSize::choices.size(); i-- > 0;)
    {
        const auto size = EditorSize::choices[i];
        const auto scale = hostScale * (float) size / 100.0f;
        if (size <= percent && (float) editorWidth * scale <= (float) area.getWidth() && (float) editorHeight * scale <= (float) area.getHeight())
            return size;
    }
    return EditorSize::standard;
}

void VantosTrukoAudioProcessorEditor::showSize (int percent)
{
    shownSize = percent;
    infoPanel.showSize (shownSize);
    // The host's wrapper sizes its window to the editor as transformed, and asks the host to
    // follow (resizeView).
    juce::AudioProcessorEditor::setScaleFactor (hostScale * (float) shownSize / 100.0f);
}

void VantosTrukoAudioProcessorEditor::applyEditorScale()
{
    // While a change waits for the host, the size to go back to stays the one before it.
    if (sizeCheckUntil == 0.0)
        sizeBeforeChange = shownSize;
    showSize (largestSizeThatFits (chosenSize));

    // An LV2 host is asked to resize only when the editor's bounds change: they change for a
    // moment (the layout stays 512 × 528).
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_LV2)
    {
        setSize (editorWidth, editorHeight + 1);
        setSize (editorWidth, editorHeight);
    }
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_VST3
        || processorRef.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        sizeCheckUntil = juce::Time::getMillisecondCounterHiRes() + 1500.0;
}

void VantosTrukoAudioProcessorEditor::checkHostFollowedSize()
{
    if (sizeCheckUntil == 0.0)
        return;
    auto* top = getTopLevelComponent();
    // The host's window holds the whole layout at the size shown, no more and no less.
    auto followed = [this, top]
    {
        const auto wanted = top->getLocalArea (this, juce::Rectangle<int> (editorWidth, editorHeight));
        return std::abs (top->getWidth() - wanted.getRight()) <= 2 && std::abs (top->getHeight() - wanted.getBottom()) <= 2;
    };
    if (top == this || followed())
    {
        sizeCheckUntil = 0.0;
        return;
    }
    // The window system may still hold the window at a size from before the host's last
    // resize: give it the component's size again.
    if (auto* peer = top->getPeer())
        peer->updateBounds();

    // A host that refused the new size keeps the old one, and so does the editor, everywhere
    // the size was remembered.
    if (juce::Time::getMillisecondCounterHiRes() > sizeCheckUntil)
    {
        sizeCheckUntil = 0.0;
        if (remembered.chosen != 0)
        {
            chosenSize = remembered.chosen;
            processorRef.editorSize = remembered.project;
            userSettings().setEditorSize (remembered.user);
            remembered = {};
        }
        setSize (editorWidth, editorHeight); // a wrapper may have fitted the layout to the refused window
        showSize (sizeBeforeChange);
    }
}

std::array<truko::BarButton*, 15> VantosTrukoAudioProcessorEditor::allBarButtons()
{
    return { &topBar.presetButton, &topBar.prevPresetButton, &topBar.nextPresetButton, &topBar.slotAButton, &topBar.slotBButton, &topBar.advancedButton,
             &advancedPanel.channelModeButton, &advancedPanel.limiterModeButton, &advancedPanel.phaseButton, &advancedPanel.filterPlacementButton,
             &advancedPanel.autoLevelButton,
             &infoPanel.manualButton, &infoPanel.websiteButton, &infoPanel.shortcutsButton, &infoPanel.sizeButton };
}

void VantosTrukoAudioProcessorEditor::releaseAttachments()
{
    for (auto* a : { &driveAttachment, &levelAttachment, &inputAttachment, &outputAttachment, &hpfAttachment,
                     &lpfAttachment, &mixAttachment })
        a->reset();
    for (auto* a : { &modeAttachment, &bypassAttachment, &filterPlacementAttachment, &phaseAttachment, &channelModeAttachment,
                     &autoLevelAttachment })
        a->reset();
}

VantosTrukoAudioProcessorEditor::~VantosTrukoAudioProcessorEditor()
{
    tearDown();
}

void VantosTrukoAudioProcessorEditor::tearDown()
{
    isClosing = true;
    // Off the message thread, the message manager's lock makes taking components down safe.
    const auto onMessageThread = holdMessageThread();

    if (onMessageThread)
        removeMouseListener (outsideClickListener.get());
    outsideClickListener.reset();
    inputMeter.detachSources();
    outputMeter.detachSources();

    stopTimer(); // safe from any thread

    if (onMessageThread)
    {
        panelAnimator.cancelAllAnimations (true);
        for (auto* b : allBarButtons())
        {
            b->onClick = nullptr;
            b->onRightClick = nullptr;
            b->removeListener (this);
        }
        infoToggle.onClick = nullptr;
        advancedPanel.release();
        releaseAttachments();
        closeStateMenu();
        closePresetBrowser();
        closeAllDialogs();
    }
    else
    {
        // Without the message thread nothing may touch a component: only drop what we own.
        presetCallout = nullptr;
        stateMenuCallout = nullptr;
        deleteOnMessageThread (dialogs.takeAll());
        releaseAttachments();
    }

    processorRef.removeChangeListener (this);
    for (auto* id : displayedParameterIds)
        processorRef.parameters.removeParameterListener (id, this);

    if (onMessageThread)
        removeKeyListener (keyListener.get());
    keyListener.reset();

    if (onMessageThread)
    {
        infoToggle.setLookAndFeel (nullptr);
        hitboxLookAndFeel.reset();
        setLookAndFeel (nullptr);
    }
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void VantosTrukoAudioProcessorEditor::resized()
{
    topBar.setBounds (0, 0, editorWidth, 64);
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
    // 48 points taller than it was, for the Auto Level row at its foot.
    advancedPanel.setBounds (256, 72, 240, 392);
    bypassOverlay.setBounds (0, 64, getWidth(), getHeight() - 64 < 1 ? 0 : getHeight() - 64);

    inputMeter.toBehind (&inputSlider);
    outputMeter.toBehind (&outputSlider);
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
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
    if (isClosing)
        return;
    if (source == &processorRef)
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

void VantosTrukoAudioProcessorEditor::componentVisibilityChanged (juce::Component& c)
{
    if (! isClosing && dynamic_cast<juce::CallOutBox*> (&c) != nullptr)
        scheduleCalloutClosedStep();
}

void VantosTrukoAudioProcessorEditor::componentBeingDeleted (juce::Component& c)
{
    if (isClosing)
        return;
    if (presetCallout.getComponent() == &c)
        presetCallout = nullptr;
    if (stateMenuCallout.getComponent() == &c)
        stateMenuCallout = nullptr;
    if (dynamic_cast<juce::CallOutBox*> (&c) != nullptr)
        scheduleCalloutClosedStep();
}

void VantosTrukoAudioProcessorEditor::scheduleCalloutClosedStep()
{
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    juce::Timer::callAfterDelay (1, [safeThis] { if (safeThis != nullptr) safeThis->runCalloutClosedStep(); });
}

void VantosTrukoAudioProcessorEditor::runCalloutClosedStep()
{
    if (isClosing)
        return;
    auto* browser = presetCallout.getComponent();
    if (browser == nullptr || ! browser->isShowing())
        setMenuHoverLock (false);
    resetBarHover();
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::timerCallback()
{
    if (isClosing)
        return;

    processorRef.dispatchPendingNotifications();
    syncFromProcessor();

    auto changed = false;
    if (bypassChanged.exchange (false))
    {
        applyBypassDisplay (bypassValue.load());
        changed = true;
    }
    if (limiterChanged.exchange (false)) { updateLimiterButton(); changed = true; }
    if (filterOrPhaseChanged.exchange (false)) { updateFilterAndPhaseButtons(); changed = true; }
    if (channelModeChanged.exchange (false)) { updateChannelModeButton(); changed = true; }
    if (presetListChanged.exchange (false)) { updatePresetDisplay(); changed = true; }
    if (presetNamesChanged.exchange (false))
    {
        updateChannelModeButton();
        updatePresetDisplay();
        changed = true;
    }

    checkHostFollowedSize();
    advancedPanel.showAutoLevel (parameterValue (processorRef, ParamIDs::autoLevel) > 0.5f, processorRef.getAutoLevelGainDb());
    metersActive = processorRef.isHostTransportRunning();
    inputMeter.update();
    outputMeter.update();

    const auto inputs = processorRef.getTotalNumInputChannels(), outputs = processorRef.getTotalNumOutputChannels();
    if (inputs != lastInputChannels || outputs != lastOutputChannels)
    {
        lastInputChannels = inputs;
        lastOutputChannels = outputs;
        updateChannelModeButton();
        changed = true;
    }
    if (changed)
        refreshZOrder();
    keepKeyboardFocusInside();
}

void VantosTrukoAudioProcessorEditor::focusTextFieldKeepingSelection (KelDialog::KelDialogTextEditor& field)
{
    if (field.hasKeyboardFocus (false))
        return;
    const auto selection = field.getHighlightedRegion();
    const auto caret = field.getCaretPosition();
    const auto firstFocus = ! field.hasHadKeyboardFocus();
    field.grabKeyboardFocus();
    if (firstFocus || ! field.hasKeyboardFocus (false))
        return;
    if (selection.isEmpty())
        field.setCaretPosition (caret);
    else
        field.setHighlightedRegion (selection);
}

void VantosTrukoAudioProcessorEditor::keepKeyboardFocusInside()
{
    // Embedded in a host's window, the editor's window can hold the system's keyboard focus
    // while no component of ours has it (the focus a click or a dialog asked for arrived after
    // the request), and the host can take the system focus back just after a click or a dialog
    // asked for it. Keys would go nowhere, or to the host. So: whenever the window has the
    // focus, a component inside it does (an open text field unless its dialog has it, else the
    // editor); and for a moment after a press on the editor or a text field opening, the window
    // asks for the focus again while the host settles.
    auto* field = getOpenTextField();
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (field != nullptr && field != newestTextField.getComponent())
    {
        newestTextField = field;
        keyboardWantedUntil = now + 600.0;
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* dialog = dialogs.top();
    const auto settled = field != nullptr ? (focused != nullptr && dialog != nullptr && dialog->isParentOf (focused))
                                          : (focused != nullptr && (focused == this || isParentOf (focused)));
    const auto wanted = now < keyboardWantedUntil;
    auto* peer = getPeer();
    if ((settled && ! wanted) || peer == nullptr)
        return;

    // Only now ask the window system (it costs a round trip).
    if (! peer->isFocused())
    {
        if (! wanted)
            return;
        if (field != nullptr)
            focusTextFieldKeepingSelection (*field);
        else
            peer->grabFocus();
        return;
    }
    if (settled)
        return;
    if (field != nullptr)
        focusTextFieldKeepingSelection (*field);
    else if (focused != this)
        grabKeyboardFocus();
}

void VantosTrukoAudioProcessorEditor::syncFromProcessor()
{
    const auto version = processorRef.getStateVersion();
    if (version == lastStateVersion)
        return;
    lastStateVersion = version;
    const auto slotA = processorRef.isStateA();
    currentSlot = slotA ? 0 : 1;
    topBar.slotAButton.setSelected (slotA);
    topBar.slotBButton.setSelected (! slotA);
    // A restored project with a size of its own shows it.
    if (const auto projectSize = processorRef.editorSize.load(); EditorSize::isChoice (projectSize) && projectSize != chosenSize)
    {
        chosenSize = projectSize;
        applyEditorScale();
    }
    updateLimiterButton();
    updateFilterAndPhaseButtons();
    updateChannelModeButton();
    presetListChanged = true; // shown by this same tick
}

void VantosTrukoAudioProcessorEditor::applyBypassDisplay (bool bypassed)
{
    ledImage.setVisible (! bypassed);
    if (bypassed == bypassShown)
        return;
    bypassShown = bypassed;
    bypassOverlay.toFront (false);
    if (bypassed)
        bypassOverlay.showFor (200, 0.72f);
    else if (bypassOverlay.isVisible() || bypassOverlay.getAlpha() > 0.001f)
        bypassOverlay.fadeOutAndHide();
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::updateChannelModeButton()
{
    const auto stereo = processorRef.getTotalNumInputChannels() == 2 && processorRef.getTotalNumOutputChannels() == 2;
    advancedPanel.showChannelMode (stereo, parameterValue (processorRef, ParamIDs::channelMode) > 0.5f);
}

void VantosTrukoAudioProcessorEditor::updateFilterAndPhaseButtons()
{
    advancedPanel.showFiltersAndPhase (parameterValue (processorRef, ParamIDs::filterButton) > 0.5f,
                                       parameterValue (processorRef, ParamIDs::wetPolarity) > 0.5f);
}

void VantosTrukoAudioProcessorEditor::updateLimiterButton()
{
    advancedPanel.showLimiter (juce::roundToInt (parameterValue (processorRef, ParamIDs::limiterButton)));
}

void VantosTrukoAudioProcessorEditor::updateShortcutsButton()
{
    infoPanel.showShortcuts (processorRef.uiShortcutsEnabled.load());
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::setAdvancedPanelOpen (bool open)
{
    topBar.advancedButton.setButtonText (open ? "-" : "+");
    if (open)
    {
        updateLimiterButton();
        updateFilterAndPhaseButtons();
        advancedPanel.toFront (false);
        advancedPanel.setVisible (true);
        panelAnimator.fadeIn (&advancedPanel, 200);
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
    }
    else
    {
        infoPanel.toFront (false);
        infoPanel.setVisible (true);
        panelAnimator.fadeIn (&infoPanel, 200);
    }
    refreshZOrder();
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

void VantosTrukoAudioProcessorEditor::flashButton (juce::Component& button, float strength)
{
    flashOverlayOver (button, juce::Colour (0xFFFFFFFF), juce::jlimit (0.0f, 1.0f, strength), 1);
}

void VantosTrukoAudioProcessorEditor::flashOverlayOver (juce::Component& button, juce::Colour colour, float peak, int repeats)
{
    clickFlashOverlay.setFillColour (colour);
    if (auto* bar = dynamic_cast<BarButton*> (&button))
    {
        clickFlashOverlay.setCornerRadius (bar->getCornerRadius());
        clickFlashOverlay.setRoundedCorners (bar->getRoundedCorners());
    }
    else
    {
        clickFlashOverlay.setCornerRadius (12.0f);
        clickFlashOverlay.setRoundedCorners ({ true, true, true, true });
    }
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    if (clickFlashOverlay.getParentComponent() != parent)
        parent->addChildComponent (clickFlashOverlay);
    clickFlashOverlay.setVisible (true);
    clickFlashOverlay.setBounds (button.getBounds());
    clickFlashOverlay.toFront (false);
    clickFlashOverlay.flash (60, 260, peak, repeats);
    clickFlashOverlay.toFront (false);
    refreshZOrder();
}

bool VantosTrukoAudioProcessorEditor::runsOnMessageThread (void (VantosTrukoAudioProcessorEditor::*operation)())
{
    if (truko::mayTouchComponents())
        return true;
    if (! isClosing)
    {
        juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
        juce::MessageManager::callAsync ([safeThis, operation]
        {
            if (auto* editor = safeThis.getComponent())
                (editor->*operation)();
        });
    }
    return false;
}

void VantosTrukoAudioProcessorEditor::refreshZOrder()
{
    if (advancedPanel.isVisible()) advancedPanel.toFront (false);
    if (infoPanel.isVisible()) infoPanel.toFront (false);
    if (bypassOverlay.isVisible()) bypassOverlay.toFront (false);
    topBar.toFront (false);
    infoToggle.toFront (false);
    if (presetFlashOverlay.isVisible()) presetFlashOverlay.toFront (false);
    if (clickFlashOverlay.isVisible()) clickFlashOverlay.toFront (false);
    for (auto* callout : { presetCallout.getComponent(), stateMenuCallout.getComponent() })
        if (callout != nullptr)
            callout->toFront (true);
    if (auto* dialog = dialogs.top())
    {
        // The dialog keeps the focus; one of its own fields (the preset name) keeps it too.
        const auto takeFocus = ! dialog->hasKeyboardFocus (true) && dialog->isShowing();
        dialog->setBounds (getLocalBounds());
        dialog->toFront (takeFocus);
        if (takeFocus)
            dialog->grabKeyboardFocus();
    }
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::toggleParameter (const char* id, bool flipFromAbove)
{
    auto* param = processorRef.parameters.getParameter (id);
    if (param == nullptr)
        return;
    const auto value = param->getValue();
    param->beginChangeGesture();
    if (flipFromAbove)
        param->setValueNotifyingHost (value > 0.5f ? 0.0f : 1.0f);
    else
        param->setValueNotifyingHost (value < 0.5f ? 1.0f : 0.0f);
    param->endChangeGesture();
}

void VantosTrukoAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (isClosing)
        return;
    switch (commandId)
    {
        case toggleAdvancedPanelCommand:
            topBar.advancedButton.setToggleState (! topBar.advancedButton.getToggleState(), juce::dontSendNotification);
            setAdvancedPanelOpen (topBar.advancedButton.getToggleState());
            break;
        case switchSlotCommand: switchToSlot (processorRef.isStateA() ? 1 : 0); break;
        case toggleBypassCommand: toggleParameter (ParamIDs::bypassOn, false); break;
        case copySlotCommand: copyActiveSlot(); break;
        case toggleModeCommand: toggleParameter (ParamIDs::trukoSwitch, true); break;
        case openPresetBrowserCommand: togglePresetBrowser(); break;
        case nextPresetCommand: stepPreset (1); break;
        case previousPresetCommand: stepPreset (-1); break;
        default: break;
    }
}

void VantosTrukoAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (auto* bar = dynamic_cast<BarButton*> (button); bar != nullptr && bar != &topBar.presetButton)
        flashButton (*bar, 0.4f);

    if (button == &topBar.slotAButton)
        switchToSlot (0);
    else if (button == &topBar.slotBButton)
        switchToSlot (1);
    else if (button == &topBar.prevPresetButton)
        stepPreset (-1);
    else if (button == &topBar.nextPresetButton)
        stepPreset (1);
    else if (button == &topBar.presetButton)
        togglePresetBrowser();
    else if (button == &infoPanel.manualButton)
        juce::URL (TRUKO_MANUAL_URL).launchInDefaultBrowser();
    else if (button == &infoPanel.websiteButton)
        juce::URL (TRUKO_WEBSITE_URL).launchInDefaultBrowser();
    else if (button == &infoPanel.sizeButton)
        setEditorSize (EditorSize::next (chosenSize));
    else if (button == &infoPanel.shortcutsButton)
    {
        processorRef.uiShortcutsEnabled = ! processorRef.uiShortcutsEnabled.load();
        updateShortcutsButton();
    }
    else if (button == &advancedPanel.limiterModeButton)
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

//==============================================================================
void VantosTrukoAudioProcessorEditor::showDialog (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return;
    closePresetBrowser();
    dialogs.show (std::move (host));
    refreshZOrder(); // brings the new dialog to the front with the focus
}

void VantosTrukoAudioProcessorEditor::removeDialog (juce::Component* host)
{
    dialogs.remove (host);
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::closeAllDialogs()
{
    dialogs.closeAll();
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::openConfirmDialog (const juce::String& title, const juce::String& message,
                                                         const juce::String& confirmText, const juce::String& cancelText,
                                                         std::function<void (int)> callback)
{
    if (isClosing)
        return;
    closeStateMenu();
    closePresetBrowser();
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    KelDialog::showConfirmDialog (this, title, message, confirmText, cancelText,
                                  [safeThis, callback = std::move (callback)] (int result)
                                  {
                                      if (callback)
                                          callback (result);
                                      if (safeThis != nullptr)
                                          safeThis->repaint();
                                  });
}

void VantosTrukoAudioProcessorEditor::openPresetNameDialog (const juce::String& title, const juce::String& message,
                                                            const juce::String& initialText,
                                                            std::function<void (int, const juce::String&)> callback)
{
    if (isClosing)
        return;
    closeStateMenu();
    closePresetBrowser();
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    KelDialog::showPresetNameDialog (this, title, message, initialText,
                                     [safeThis, callback = std::move (callback)] (int result, const juce::String& text)
                                     {
                                         if (callback)
                                             callback (result, text);
                                         if (safeThis != nullptr)
                                             safeThis->repaint();
                                     });
}

//==============================================================================
juce::Component* VantosTrukoAudioProcessorEditor::findControl (const juce::String& name)
{
    const std::pair<const char*, juce::Component*> controls[] = {
        { "driveKnob", &driveKnob }, { "levelKnob", &levelKnob }, { "inputSlider", &inputSlider },
        { "outputSlider", &outputSlider }, { "inputMeter", &inputMeter }, { "outputMeter", &outputMeter },
        { "modeSwitch", &modeSwitch }, { "bypassSwitch", &bypassSwitch }, { "ledImage", &ledImage },
        { "presetButton", &topBar.presetButton }, { "prevPresetButton", &topBar.prevPresetButton }, { "nextPresetButton", &topBar.nextPresetButton },
        { "slotAButton", &topBar.slotAButton }, { "slotBButton", &topBar.slotBButton }, { "advancedButton", &topBar.advancedButton },
        { "infoToggle", &infoToggle }, { "infoPanel", &infoPanel }, { "advancedPanel", &advancedPanel },
        { "manualButton", &infoPanel.manualButton }, { "websiteButton", &infoPanel.websiteButton },
        { "shortcutsButton", &infoPanel.shortcutsButton }, { "sizeButton", &infoPanel.sizeButton },
        { "channelModeButton", &advancedPanel.channelModeButton }, { "limiterModeButton", &advancedPanel.limiterModeButton },
        { "phaseButton", &advancedPanel.phaseButton }, { "msDelayControl", &advancedPanel.msDelayControl }, { "filterPlacementButton", &advancedPanel.filterPlacementButton },
        { "hpfKnob", &advancedPanel.hpfKnob }, { "mixKnob", &advancedPanel.mixKnob }, { "lpfKnob", &advancedPanel.lpfKnob }, { "versionLabel", &advancedPanel.versionLabel },
        { "autoLevelButton", &advancedPanel.autoLevelButton }, { "autoLevelReadout", &advancedPanel.autoLevelReadout },
        { "bypassOverlay", &bypassOverlay }, { "presetFlashOverlay", &presetFlashOverlay },
        { "clickFlashOverlay", &clickFlashOverlay }, { "hpfName", &advancedPanel.knobLabels[0] }, { "hpfValue", &advancedPanel.knobLabels[1] },
        { "mixName", &advancedPanel.knobLabels[2] }, { "mixValue", &advancedPanel.knobLabels[3] }, { "lpfName", &advancedPanel.knobLabels[4] }, { "lpfValue", &advancedPanel.knobLabels[5] },
    };
    for (auto [n, c] : controls)
        if (name == n)
            return c;
    return nullptr;
}
