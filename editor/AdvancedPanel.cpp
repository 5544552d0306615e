/*
 * Builds a settings panel whose controls mirror plugin parameters and write back to them. A user's
 * change goes to the parameter first, through an attachment, a gesture or a callback, and the
 * parameter's watcher then calls the show method that sets a button's text and colours, so a
 * click, host automation and a loaded state end in the same look. Bus type and applied gain are
 * not parameters: they come in through showBus and showAutoLevelGain and are kept in fields that
 * the painting and the screen reader texts both read. The controls must be styled and bound in
 * order, and release takes the wiring down before the editor goes.
 */
#include "editor/AdvancedPanel.h"

#include "presetui/Fonts.h"
#include "presetui/LookAndFeels.h"
#include "state/Parameters.h"

namespace truko
{
namespace
{
    juce::String titleOf (const char* id)
    {
        // An id without an entry in the facts table gives an empty title rather than a null
        // dereference.
        const auto* facts = findParameterFacts (id);
        return facts != nullptr ? juce::String (facts->title) : juce::String();
    }
}

AdvancedPanel::AdvancedPanel (juce::AudioProcessorValueTreeState& p)
    : InfoPanel ("Advanced settings"),
      parameters (p),
      channelModeButton ("STEREO", montserratMedium (15.0f)),
      limiterModeButton ("SAFE", montserratMedium (15.0f)),
      phaseButton ("PH 0", montserratMedium (15.0f)),
      filterPlacementButton ("FILTERS: POST", montserratMedium (15.0f)),
      autoLevelButton ("AUTO LEVEL", montserratMedium (15.0f))
{
    setOpaque (false);
    for (auto* b : { &channelModeButton, &limiterModeButton, &phaseButton, &filterPlacementButton, &autoLevelButton })
    {
        b->setPanelStyle();
        makeKeyboardReachable (*b);
        addAndMakeVisible (*b);
    }
    // The button has to flip its own toggle state on a click, because the attachment made further
    // down sends that state to the parameter. The limiter button is left out of this: it has three
    // modes, which an on/off state can't hold.
    channelModeButton.setClickingTogglesState (true);
    channelModeButton.setTextJustification (juce::Justification::centred);
    channelModeButton.setCornerRadius (12.0f);
    channelModeButton.setRoundedCorners (true, true, true, true);
    channelModeButton.setHoverOutline (false);
    limiterModeButton.setAutoContrastText (true);
    for (auto* b : { &phaseButton, &filterPlacementButton, &autoLevelButton })
    {
        b->setClickingTogglesState (true);
        b->setAutoContrastText (true);
    }
    addAndMakeVisible (msDelayControl);

    const char* knobNames[] = { "hpf", "mix", "lpf" };
    const char* suffixes[] = { "Hz", "%", "Hz" };
    const char* knobIds[] = { ParamIDs::hpfHz, ParamIDs::globalMix, ParamIDs::lpfHz };
    InteractiveSlider* knobs[] = { &hpfKnob, &mixKnob, &lpfKnob };
    for (int i = 0; i < 3; ++i)
    {
        knobs[i]->setLookAndFeel (&KelVOXWhiteSmallKnobVectorLNF::shared());
        knobs[i]->setTextValueSuffix (suffixes[i]);
        addAndMakeVisible (*knobs[i]);
        // An unknown id gives a null parameter here, which bindTo accepts by leaving the knob
        // unbound. Binding comes before the label controllers are made, since the attachment
        // installs the text function they use for the frequency knobs.
        knobs[i]->bindTo (parameters.getParameter (knobIds[i]));
    }
    static const auto labelFont = montserratMedium (16.0f);
    // Labels go in pairs per knob, name at the even index and value at the odd one: index 2 is
    // "mix", index 3 is its value, empty and fully transparent until the knob moves.
    for (int i = 0; i < 6; ++i)
    {
        auto& label = knobLabels[i];
        label.setText (i % 2 == 0 ? knobNames[i / 2] : "", juce::dontSendNotification);
        if (i % 2 == 1)
            label.setAlpha (0.0f);
        label.setFont (labelFont);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centred);
        label.setInterceptsMouseClicks (false, false);
        label.setAccessible (false); // the knob itself tells its name and value
        addAndMakeVisible (label);
    }
    // While a knob moves, its label shows the value instead of the name.
    for (int i = 0; i < 3; ++i)
    {
        auto& controller = labelControllers[i];
        controller = std::make_unique<SmallKnobLabelController> (*knobs[i], knobLabels[2 * i], knobLabels[2 * i + 1], knobNames[i],
                                                                 i == 1 ? SmallKnobLabelController::percent
                                                                        : SmallKnobLabelController::frequency);
        // The callbacks hold a bare pointer to the controller, which labelControllers owns. They
        // must be cleared before the controller is destroyed, and release keeps that order.
        knobs[i]->onDragStart = [c = controller.get()] { c->dragStarted(); };
        knobs[i]->onValueChange = [c = controller.get()] { c->valueChanged(); };
        knobs[i]->onDragEnd = [c = controller.get()] { c->dragEnded(); };
    }
    versionLabel.setText ("TRUKO v" JucePlugin_VersionString, juce::dontSendNotification);
    versionLabel.setFont (montserratBold (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (versionLabel);

    autoLevelReadout.setFont (montserratMedium (13.0f));
    autoLevelReadout.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.85f));
    autoLevelReadout.setJustificationType (juce::Justification::centred);
    autoLevelReadout.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (autoLevelReadout);
    {
        AccessibleDescription d;
        d.role = juce::AccessibilityRole::staticText;
        d.title = "Auto Level gain";
        // Evaluated when a reader asks, so it follows autoLevelOn and shownGainDb without being
        // described again. It says "Off" where the visible read-out is simply empty.
        d.value = [this] { return autoLevelOn ? decibelText (shownGainDb) : juce::String ("Off"); };
        autoLevelReadout.accessible.describe (autoLevelReadout, std::move (d));
    }

    // The bindings: the switches, the limiter's cycle, the delay, and what each shows.
    auto attach = [this] (BarButton& b, const char* id)
    {
        if (auto* parameter = parameters.getParameter (id))
            buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, b));
    };
    attach (channelModeButton, ParamIDs::channelMode);
    attach (phaseButton, ParamIDs::wetPolarity);
    attach (filterPlacementButton, ParamIDs::filterButton);
    attach (autoLevelButton, ParamIDs::autoLevel);
    // A watcher gets the plain value, not the 0 to 1 one, so a switch is read as on above 0.5.
    // dualMono is stored because showBus has to redraw the button later without a new parameter
    // value.
    watch (ParamIDs::channelMode, [this] (float v) { dualMono = v > 0.5f; showChannelMode(); });
    watch (ParamIDs::limiterButton, [this] (float v) { showLimiter (juce::roundToInt (v)); });
    watch (ParamIDs::filterButton, [this] (float v) { showPlacement (v > 0.5f); });
    watch (ParamIDs::wetPolarity, [this] (float v) { showPhase (v > 0.5f); });
    watch (ParamIDs::autoLevel, [this] (float v) { showAutoLevel (v > 0.5f); });

    // The press only moves the parameter; the text changes when the limiter's watcher hears of it.
    // The modes go 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0, and the gesture calls let the host
    // record the press as one edit.
    limiterModeButton.onClick = [this]
    {
        if (auto* limiter = parameters.getParameter (ParamIDs::limiterButton))
        {
            const auto current = juce::roundToInt (limiter->convertFrom0to1 (limiter->getValue()));
            limiter->beginChangeGesture();
            limiter->setValueNotifyingHost (limiter->convertTo0to1 ((float) ((current + 1) % 3)));
            limiter->endChangeGesture();
        }
    };
    if (auto* delay = parameters.getParameter (ParamIDs::msDelayForPhase))
    {
        // The control works in milliseconds and the parameter in 0 to 1, so both directions
        // convert. The time is limited to the control's own range before it is converted.
        msDelayControl.setCallbacks (
            [delay] { return delay->convertFrom0to1 (delay->getValue()); },
            [delay] (float ms) { delay->setValueNotifyingHost (delay->convertTo0to1 (juce::jlimit (0.0f, MsDelayForPhaseControl::maxMs, ms))); },
            [delay] { delay->beginChangeGesture(); },
            [delay] { delay->endChangeGesture(); });
    }
    msDelayControl.setTitle (titleOf (ParamIDs::msDelayForPhase));

    // What a screen reader is told: the title and value from the parameter table.
    auto describe = [this] (BarButton& b, const char* id, bool isOnOff)
    {
        AccessibleDescription d;
        d.role = isOnOff ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
        d.title = titleOf (id);
        auto* parameter = parameters.getParameter (id);
        d.value = [parameter] { return parameter != nullptr ? valueTextWithUnit (*parameter) : juce::String(); };
        if (isOnOff)
            d.checked = [&b] { return b.getToggleState(); };
        // A reader's press goes through the button's normal click, so the attachments, the
        // limiter's cycle and the press listener run just as they do for the mouse.
        d.press = [&b] { b.triggerClick(); };
        b.accessible.describe (b, std::move (d));
    };
    describe (limiterModeButton, ParamIDs::limiterButton, false);
    describe (phaseButton, ParamIDs::wetPolarity, true);
    describe (filterPlacementButton, ParamIDs::filterButton, false);
    describe (autoLevelButton, ParamIDs::autoLevel, true);
    {
        // Channel mode is described apart from the others because its answers depend on the bus:
        // on mono it reads "Mono" whatever the parameter holds, and a press does nothing.
        AccessibleDescription d;
        d.title = titleOf (ParamIDs::channelMode);
        auto* parameter = parameters.getParameter (ParamIDs::channelMode);
        d.value = [this, parameter] { return ! stereoBus ? juce::String ("Mono") : parameter != nullptr ? valueTextWithUnit (*parameter) : juce::String(); };
        d.press = [this] { if (stereoBus) channelModeButton.triggerClick(); };
        channelModeButton.accessible.describe (channelModeButton, std::move (d));
    }

    // A press flashes the button as it acts.
    for (auto* b : { &channelModeButton, &limiterModeButton, &phaseButton, &filterPlacementButton, &autoLevelButton })
        b->addListener (this);

    const std::pair<juce::Component*, const char*> ids[] = {
        { &channelModeButton, "channelModeButton" }, { &limiterModeButton, "limiterModeButton" }, { &phaseButton, "phaseButton" },
        { &msDelayControl, "msDelayControl" }, { &filterPlacementButton, "filterPlacementButton" }, { &hpfKnob, "hpfKnob" },
        { &mixKnob, "mixKnob" }, { &lpfKnob, "lpfKnob" }, { &versionLabel, "versionLabel" }, { &autoLevelButton, "autoLevelButton" },
        { &autoLevelReadout, "autoLevelReadout" }, { &knobLabels[0], "hpfName" }, { &knobLabels[1], "hpfValue" },
        { &knobLabels[2], "mixName" }, { &knobLabels[3], "mixValue" }, { &knobLabels[4], "lpfName" }, { &knobLabels[5], "lpfValue" },
    };
    for (auto [c, id] : ids)
        c->setComponentID (id);
    setComponentID ("advancedPanel");
}

AdvancedPanel::~AdvancedPanel()
{
    // Done in the body, while the buttons and knobs still exist, because the attachments have to
    // unregister from them.
    releaseBindings();
}

void AdvancedPanel::watch (const char* id, std::function<void (float)> show)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        watches.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, std::move (show)));
        // The initial update sends the current value through show at once, so the control is right
        // from the start and doesn't wait for a first change. This means show may run inside the
        // constructor and can only use what is already set up there.
        watches.back()->sendInitialUpdate();
    }
}

void AdvancedPanel::buttonClicked (juce::Button* button)
{
    if (onPressed)
        onPressed (*button);
}

void AdvancedPanel::resized()
{
    // A fixed layout in a column 240 wide. The phase button and the delay share one row: 60 + 8 +
    // 60 fills the same 128 as the full buttons.
    channelModeButton.setBounds (56, 24, 128, 32);
    limiterModeButton.setBounds (56, 64, 128, 32);
    phaseButton.setBounds (56, 104, 60, 32);
    msDelayControl.setBounds (124, 104, 60, 32);
    filterPlacementButton.setBounds (56, 144, 128, 32);
    hpfKnob.setBounds (16, 200, 64, 64);
    mixKnob.setBounds (88, 200, 64, 64);
    lpfKnob.setBounds (160, 200, 64, 64);
    // The name and value of a knob get the same rectangle, since one fades in over the other:
    // labels 2 and 3 both land at x = 16 + 72 = 88, right under the mix knob.
    for (int i = 0; i < 6; ++i)
        knobLabels[i].setBounds (16 + 72 * (i / 2), 272, 64, 16);
    versionLabel.setBounds (16, 304, 208, 16);
    autoLevelButton.setBounds (56, 336, 128, 32);
    autoLevelReadout.setBounds (184, 336, 56, 32);
}

std::vector<juce::Component*> AdvancedPanel::focusOrder()
{
    // Follows the layout from top to bottom. The pointers are to members, so the list is valid
    // only as long as the panel.
    return { &channelModeButton, &limiterModeButton, &phaseButton, &msDelayControl, &filterPlacementButton,
             &hpfKnob, &mixKnob, &lpfKnob, &autoLevelButton };
}

void AdvancedPanel::showBus (bool stereo)
{
    stereoBus = stereo;
    showChannelMode();
}

void AdvancedPanel::showChannelMode()
{
    // Sent without a notification, or showing the state would count as a click and write it back
    // to the parameter. Runs for a bus change as well as a parameter change, so it sets the button
    // from both fields each time.
    channelModeButton.setToggleState (dualMono, juce::dontSendNotification);
    channelModeButton.setHoverOutline (false);
    if (stereoBus)
    {
        // These three undo what the mono branch switches off, so a bus that turns back to stereo
        // gets a working button again.
        channelModeButton.setInterceptsMouseClicks (true, true);
        channelModeButton.setClickingTogglesState (true);
        channelModeButton.setWantsKeyboardFocus (true);
        channelModeButton.setButtonText (dualMono ? "DUAL MONO" : "STEREO");
        channelModeButton.setColours (dualMono ? 0xFFE6E7E8 : 0xFF2D2D2D, dualMono ? 0xFF000000 : 0xFFFFFFFF, false);
    }
    else
    {
        // A mono bus has nothing to link: the button is greyed and deaf (to the keyboard too),
        // the parameter keeps its value.
        channelModeButton.setClickingTogglesState (false);
        channelModeButton.setInterceptsMouseClicks (false, false);
        channelModeButton.setWantsKeyboardFocus (false);
        // Ends a hover that was under way when the bus turned mono, as the button no longer takes
        // the mouse.
        channelModeButton.stopHover();
        channelModeButton.setButtonText ("MONO");
        channelModeButton.setColours (0x8C2D2D2D, 0xFF8E8E8E, false);
    }
    notifyValueChanged (channelModeButton);
}

void AdvancedPanel::showPlacement (bool post)
{
    // Only text and colours are set here; the toggle state is the attachment's work. The same
    // holds for the phase button.
    filterPlacementButton.setButtonText (post ? "FILTERS: POST" : "FILTERS: PRE");
    filterPlacementButton.setColours (post ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
    notifyValueChanged (filterPlacementButton);
}

void AdvancedPanel::showPhase (bool flipped)
{
    phaseButton.setButtonText (flipped ? "PH 180" : "PH 0");
    phaseButton.setColours (flipped ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
}

void AdvancedPanel::showAutoLevel (bool on)
{
    if (on == autoLevelOn)
        return;
    autoLevelButton.setColours (on ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
    // The field must change before the two calls that follow, as both the read-out and the value a
    // reader fetches depend on it.
    autoLevelOn = on;
    showReadout();
    // A reader is told when the gain comes or goes, not of every tenth of a dB while it glides.
    notifyValueChanged (autoLevelReadout);
}

void AdvancedPanel::showAutoLevelGain (float gainDb)
{
    if (gainDb == shownGainDb)
        return;
    // Kept even while Auto Level is off, so that switching it on shows the latest gain straight
    // away.
    shownGainDb = gainDb;
    showReadout();
}

void AdvancedPanel::showReadout()
{
    // A tenth of a dB, with a true minus sign; nothing while it is off.
    const auto text = autoLevelOn ? decibelText (shownGainDb) : juce::String();
    if (text != autoLevelReadout.getText())
        autoLevelReadout.setText (text, juce::dontSendNotification);
}

void AdvancedPanel::showLimiter (int mode)
{
    // Keeps the index inside the table whatever the parameter gives: a mode of 3 would show as
    // "AGGRO", a negative one as "OFF".
    const auto i = juce::jlimit (0, 2, mode);
    const char* texts[] = { "OFF", "SAFE", "AGGRO" };
    limiterModeButton.setButtonText (texts[i]);
    if (i == 1)
        limiterModeButton.setColours (0xFFE6E7E8, 0xFFFFFFFF, false);
    else if (i == 2)
        limiterModeButton.setColours (0xFFE6E7E8, 0xFF2D2D2D, true);
    else
        limiterModeButton.setColours (0xFF2D2D2D, 0xFFFFFFFF, false);
    notifyValueChanged (limiterModeButton);
}

void AdvancedPanel::releaseBindings()
{
    // Runs from both release and the destructor. A second run does nothing, as the lists are empty
    // by then and unbind accepts a knob that is already free.
    watches.clear();
    buttonAttachments.clear();
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
        knob->unbind();
}

void AdvancedPanel::release()
{
    // The order counts. Bindings go first so that no parameter change reaches a control being
    // taken apart, then the callbacks, and the label controllers last because the knob callbacks
    // point at them.
    releaseBindings();
    for (auto* b : { &channelModeButton, &limiterModeButton, &phaseButton, &filterPlacementButton, &autoLevelButton })
    {
        b->onClick = nullptr;
        b->removeListener (this);
    }
    onPressed = nullptr;
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = knob->onValueChange = knob->onDragEnd = nullptr;
        // The knobs were given a shared look, and JUCE expects no component to be using a look
        // when it is destroyed.
        knob->setLookAndFeel (nullptr);
    }
    msDelayControl.clearCallbacks();
    for (auto& controller : labelControllers)
        controller.reset();
}
} // namespace truko
