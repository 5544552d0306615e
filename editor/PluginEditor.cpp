#include "editor/PluginEditor.h"

#include "editor/InfoKeyListener.h"
#include "processor/PluginProcessor.h"
#include "presetui/KelDialog.h"
#include "state/UserSettings.h"

using namespace truko;

VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      focusRing ([this] (juce::Component& c) { return followsRing (c); }),
      pedal (p.parameters, { [&p] { return p.getInputMeterLevel(); }, [&p] { return p.getOutputMeterLevel(); },
                             [&p] { return p.isHostTransportRunning(); } }),
      advancedPanel (p.parameters),
      infoPanel (p.parameters, p.uiShortcutsEnabled),
      layerSet ({ *this, topBar, advancedPanel, infoPanel, topBar.logo(), dialogStack, focusRing,
                  [this] { return std::vector<juce::Component*> { presetActions.browser(), slotActions.menu() }; } }),
      focusKeeper ({ *this, dialogStack, focusRing, [this] { return readingOrder(); } }),
      dialogSet ({ *this, dialogStack, focusKeeper, [this] { presetActions.closeBrowser(); }, [this] { slotActions.closeMenu(); },
                   [this] { layerSet.refreshZOrder(); }, [this] { return isClosing.load(); } }),
      presetActions ({ *this, p.getPresetManager(), p.getSlots(), [this] { return slotActions.current(); }, topBar, layerSet,
                       dialogSet, focusKeeper, [this] { slotActions.closeMenu(); }, [this] { presetActions.afterCalloutClosed(); },
                       [this] { return isClosing.load(); }, *calloutLookAndFeel }),
      slotActions ({ *this, p, topBar, layerSet, focusKeeper, [this] { presetActions.showCurrent(); repaint(); },
                     [this] { presetActions.closeBrowser(); }, [this] { presetActions.afterCalloutClosed(); },
                     [this] { return isClosing.load(); }, *calloutLookAndFeel }),
      sizeController ({ *this, p.editorSize, [this] { return userSettings(); }, [this] (int shown) { infoPanel.showSize (shown); },
                        editorWidth, editorHeight })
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
    // Look-and-feel, change listener, keyboard focus and the shortcut listener.
    setLookAndFeel (&phatLookAndFeel);
    processorRef.addChangeListener (this);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setTitle ("TRUKO");
    keyListener = std::make_unique<InfoKeyListener> (*this);
    addKeyListener (keyListener.get());
    backgroundImage = editorImage ("VANTOS_BG_png");

    // The pedal, the two panels (hidden), the bar, then what lies over them.
    addAndMakeVisible (pedal);
    for (auto* panel : std::initializer_list<juce::Component*> { &advancedPanel, &infoPanel })
    {
        addChildComponent (*panel);
        panel->setOpaque (false);
    }
    addAndMakeVisible (topBar);
    // A screen reader reads the parts as Tab goes: the bar, the pedal, then the panels.
    for (auto [part, order] : { std::pair<juce::Component*, int> { &topBar, 1 }, { &pedal, 2 }, { &advancedPanel, 3 }, { &infoPanel, 4 } })
        part->setExplicitFocusOrder (order);
    layerSet.addOverlays (pedal.isBypassed());
    focusRing.setComponentID ("focusRing");
    addChildComponent (focusRing);
    wireParts();

    startTimer (16);

    lastStateVersion = processorRef.getStateVersion();
    lastInputChannels = processorRef.getTotalNumInputChannels();
    lastOutputChannels = processorRef.getTotalNumOutputChannels();
    showBus();

    // The preset list and what the slot shows.
    presetActions.refreshList();
    presetActions.showCurrent();

    // A press anywhere: the info panel closes if it was outside it, and the keyboard should
    // come here (see FocusKeeper).
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    outsideClickListener = std::make_unique<KelVOXPanelOutsideClickListener> (
        *this, [safeThis] (const juce::MouseEvent& e)
        {
            if (safeThis == nullptr || safeThis->isClosing)
                return;
            safeThis->focusKeeper.mousePressed();
            safeThis->layerSet.closeInfoOnPressOutside (e);
            safeThis->topBar.showInfoOpen (safeThis->layerSet.isInfoOpen());
        });
    addMouseListener (outsideClickListener.get(), true);

    // The layout is always 512 × 528; the size is a scale of the whole.
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    sizeController.open();
}

void VantosTrukoAudioProcessorEditor::wireParts()
{
    // What the user asks for, from each part.
    pedal.onBypassChanged = [this] (bool bypassed) { layerSet.showBypass (bypassed); };
    topBar.onPressed = [this] (juce::Component& b) { layerSet.flashButton (b, 0.4f); };
    topBar.onStep = [this] (int direction) { presetActions.step (direction); };
    topBar.onBrowse = [this] { presetActions.toggleBrowser(); };
    topBar.onSlot = [this] (int slot) { slotActions.switchTo (slot); };
    topBar.onSlotMenu = [this] (int slot) { slotActions.showMenu (slot); };
    topBar.onAdvanced = [this] (bool open) { setAdvancedOpen (open); };
    topBar.onInfo = [this] { setInfoOpen (! layerSet.isInfoOpen()); };
    advancedPanel.onPressed = [this] (juce::Component& b) { layerSet.flashButton (b, 0.4f); };
    infoPanel.onPressed = [this] (juce::Component& b) { layerSet.flashButton (b, 0.4f); };
    infoPanel.onSize = [this] { sizeController.chooseNext(); };
}

truko::UserSettings VantosTrukoAudioProcessorEditor::userSettings() const
{
    return UserSettings (UserSettings::besidePresets (processorRef.getPresetManager().getPresetRoot()));
}

void VantosTrukoAudioProcessorEditor::setScaleFactor (float newHostScale)
{
    sizeController.setHostScale (newHostScale);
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
    stopTimer(); // safe from any thread

    if (onMessageThread)
    {
        // A focused control taken down would hand the focus to its parent, which asks this
        // editor's traverser: it goes to nothing instead, while everything is still here.
        if (isParentOf (getCurrentlyFocusedComponent()))
            giveAwayKeyboardFocus();
        layerSet.cancelAnimations();
        topBar.release();
        pedal.release();
        advancedPanel.release();
        infoPanel.release();
        slotActions.release();
        presetActions.release();
        dialogSet.closeAll();
    }
    else
    {
        // Without the message thread nothing may touch a component: only drop what we own.
        presetActions.forgetBrowser();
        slotActions.forgetMenu();
        deleteOnMessageThread (dialogStack.takeAll());
        pedal.releaseBindings();
        advancedPanel.releaseBindings();
    }

    processorRef.removeChangeListener (this);
    if (onMessageThread)
        removeKeyListener (keyListener.get());
    keyListener.reset();
    if (onMessageThread)
        setLookAndFeel (nullptr);
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::fillDestination);
}

void VantosTrukoAudioProcessorEditor::resized()
{
    pedal.setBounds (0, 0, editorWidth, editorHeight);
    topBar.setBounds (0, 0, editorWidth, 64);
    infoPanel.setBounds (8, 72, 240, 288);
    // 48 points taller than it was, for the Auto Level row at its foot.
    advancedPanel.setBounds (256, 72, 240, 392);
    layerSet.layOut();
}

void VantosTrukoAudioProcessorEditor::mouseDown (const juce::MouseEvent&)
{
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

bool VantosTrukoAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (isClosing)
        return false;
    if (hasKeyboardFocus (false) && focusKeeper.keyPressedOnEditor (key))
        return true;
    // Escape closes the info panel, else the advanced panel; the keyboard goes back to the
    // control that opens it.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        if (layerSet.isInfoOpen())
        {
            setInfoOpen (false);
            focusKeeper.returnFocusTo (&topBar.logo());
            return true;
        }
        if (layerSet.isAdvancedOpen())
        {
            setAdvancedOpen (false);
            focusKeeper.returnFocusTo (&topBar.advancedToggle());
            return true;
        }
    }
    return false;
}

void VantosTrukoAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    if (! isClosing)
        focusRing.focusMoved (getCurrentlyFocusedComponent());
}

std::unique_ptr<juce::ComponentTraverser> VantosTrukoAudioProcessorEditor::createKeyboardFocusTraverser()
{
    // While closing, the parts the reading order names are going.
    if (isClosing)
        return AudioProcessorEditor::createKeyboardFocusTraverser();
    return focusKeeper.createTraverser();
}

std::unique_ptr<juce::AccessibilityHandler> VantosTrukoAudioProcessorEditor::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
}

std::vector<juce::Component*> VantosTrukoAudioProcessorEditor::readingOrder()
{
    // The bar, the pedal, then the panels while they are open; a pedal control an open panel
    // covers is out of reach, for the keyboard as for the mouse.
    const auto covered = [this] (juce::Component* c)
    {
        const auto area = getLocalArea (c, c->getLocalBounds());
        return (layerSet.isAdvancedOpen() && advancedPanel.getBounds().intersects (area))
               || (layerSet.isInfoOpen() && infoPanel.getBounds().intersects (area));
    };
    std::vector<juce::Component*> order = topBar.focusOrder();
    for (auto* c : pedal.focusOrder())
        if (! covered (c))
            order.push_back (c);
    for (const auto& part : { advancedPanel.focusOrder(), infoPanel.focusOrder() })
        order.insert (order.end(), part.begin(), part.end());
    return order;
}

bool VantosTrukoAudioProcessorEditor::followsRing (juce::Component& c) const
{
    // Controls of the editor, its menus and dialogs; a text field shows its own caret, a list
    // its own row.
    if (isClosing || ! isParentOf (&c))
        return false;
    return dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
           || dynamic_cast<MsDelayForPhaseControl*> (&c) != nullptr;
}

void VantosTrukoAudioProcessorEditor::visibilityChanged()
{
    if (isClosing)
        return;
    if (isShowing())
    {
        showBus();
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

//==============================================================================
void VantosTrukoAudioProcessorEditor::timerCallback()
{
    if (isClosing)
        return;

    processorRef.dispatchPendingNotifications();
    syncFromProcessor();

    if (presetNamesChanged.exchange (false))
    {
        showBus();
        presetActions.showCurrent();
        layerSet.refreshZOrder();
    }

    sizeController.checkHostFollowed();
    advancedPanel.showAutoLevelGain (processorRef.getAutoLevelGainDb());
    pedal.updateMeters();
    focusRing.focusMoved (getCurrentlyFocusedComponent());

    const auto inputs = processorRef.getTotalNumInputChannels(), outputs = processorRef.getTotalNumOutputChannels();
    if (inputs != lastInputChannels || outputs != lastOutputChannels)
    {
        lastInputChannels = inputs;
        lastOutputChannels = outputs;
        showBus();
        layerSet.refreshZOrder();
    }
    focusKeeper.keepInside();
}

void VantosTrukoAudioProcessorEditor::syncFromProcessor()
{
    // The parameters show themselves; the slots and the size follow a restore here.
    const auto version = processorRef.getStateVersion();
    if (version == lastStateVersion)
        return;
    lastStateVersion = version;
    slotActions.follow (processorRef.isStateA());
    sizeController.followProject();
    showBus();
    presetActions.showCurrent();
    layerSet.refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::showBus()
{
    advancedPanel.showBus (processorRef.getTotalNumInputChannels() == 2 && processorRef.getTotalNumOutputChannels() == 2);
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::setAdvancedOpen (bool open)
{
    topBar.showAdvancedOpen (open);
    layerSet.setAdvancedOpen (open);
}

void VantosTrukoAudioProcessorEditor::setInfoOpen (bool open)
{
    layerSet.setInfoOpen (open);
    topBar.showInfoOpen (open);
}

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
        case toggleAdvancedPanelCommand: setAdvancedOpen (! topBar.isAdvancedOpen()); break;
        case switchSlotCommand: slotActions.switchToOther(); break;
        case toggleBypassCommand: toggleParameter (ParamIDs::bypassOn, false); break;
        case copySlotCommand: slotActions.copyActive(); break;
        case toggleModeCommand: toggleParameter (ParamIDs::trukoSwitch, true); break;
        case openPresetBrowserCommand: presetActions.toggleBrowser(); break;
        case nextPresetCommand: presetActions.step (1); break;
        case previousPresetCommand: presetActions.step (-1); break;
        default: break;
    }
}

//==============================================================================
juce::Component* VantosTrukoAudioProcessorEditor::findControl (const juce::String& id)
{
    std::function<juce::Component* (juce::Component&)> search = [&] (juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                return child;
            if (auto* found = search (*child))
                return found;
        }
        return nullptr;
    };
    return search (*this);
}
