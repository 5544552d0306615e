#include "editor/AdvancedPanel.h"

#include "presetui/Fonts.h"
#include "presetui/LookAndFeels.h"

namespace truko
{
AdvancedPanel::AdvancedPanel()
    : channelModeButton ("STEREO", montserratMedium (15.0f)),
      limiterModeButton ("SAFE", montserratMedium (15.0f)),
      phaseButton ("PH 0", montserratMedium (15.0f)),
      filterPlacementButton ("FILTERS: POST", montserratMedium (15.0f)),
      autoLevelButton ("AUTO LEVEL", montserratMedium (15.0f))
{
    setOpaque (false);
    for (auto* b : { &channelModeButton, &limiterModeButton, &phaseButton, &filterPlacementButton, &autoLevelButton })
    {
        b->setPanelStyle();
        addAndMakeVisible (*b);
    }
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
    InteractiveSlider* knobs[] = { &hpfKnob, &mixKnob, &lpfKnob };
    for (int i = 0; i < 3; ++i)
    {
        knobs[i]->setLookAndFeel (&KelVOXWhiteSmallKnobVectorLNF::shared());
        knobs[i]->setTextValueSuffix (suffixes[i]);
        addAndMakeVisible (*knobs[i]);
    }
    static const auto labelFont = montserratMedium (16.0f);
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
        addAndMakeVisible (label);
    }
    // While a knob moves, its label shows the value instead of the name.
    for (int i = 0; i < 3; ++i)
    {
        auto& controller = labelControllers[i];
        controller = std::make_unique<SmallKnobLabelController> (*knobs[i], knobLabels[2 * i], knobLabels[2 * i + 1], knobNames[i],
                                                                 i == 1 ? SmallKnobLabelController::percent
                                                                        : SmallKnobLabelController::frequency);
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
    showAutoLevel (false, 0.0f);
}

void AdvancedPanel::resized()
{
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
    autoLevelButton.setBounds (56, 336, 128, 32);
    autoLevelReadout.setBounds (184, 336, 56, 32);
}

void AdvancedPanel::showChannelMode (bool stereoBus, bool dualMono)
{
    channelModeButton.setToggleState (dualMono, juce::dontSendNotification);
    channelModeButton.setHoverOutline (false);
    if (stereoBus)
    {
        channelModeButton.setInterceptsMouseClicks (true, true);
        channelModeButton.setClickingTogglesState (true);
        channelModeButton.setButtonText (dualMono ? "DUAL MONO" : "STEREO");
        channelModeButton.setColours (dualMono ? 0xFFE6E7E8 : 0xFF2D2D2D, dualMono ? 0xFF000000 : 0xFFFFFFFF, false);
        return;
    }
    // A mono bus has nothing to link: the button is greyed and deaf, the parameter keeps its value.
    channelModeButton.setClickingTogglesState (false);
    channelModeButton.setInterceptsMouseClicks (false, false);
    channelModeButton.stopHover();
    channelModeButton.setButtonText ("MONO");
    channelModeButton.setColours (0x8C2D2D2D, 0xFF8E8E8E, false);
}

void AdvancedPanel::showFiltersAndPhase (bool post, bool flipped)
{
    filterPlacementButton.setButtonText (post ? "FILTERS: POST" : "FILTERS: PRE");
    filterPlacementButton.setColours (post ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
    phaseButton.setButtonText (flipped ? "PH 180" : "PH 0");
    phaseButton.setColours (flipped ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
}

void AdvancedPanel::showAutoLevel (bool on, float gainDb)
{
    if (on != shownAutoLevelOn)
    {
        autoLevelButton.setColours (on ? 0xFFE6E7E8 : 0xFF2D2D2D, 0xFFFFFFFF, false);
        shownAutoLevelOn = on;
    }
    // A tenth of a dB, with a true minus sign; nothing while it is off.
    const auto tenths = juce::roundToInt (gainDb * 10.0f);
    const auto text = ! on ? juce::String()
                           : (tenths < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : tenths > 0 ? juce::String ("+") : juce::String())
                                 + juce::String (std::abs (tenths) / 10) + "." + juce::String (std::abs (tenths) % 10) + " dB";
    if (text != autoLevelReadout.getText())
        autoLevelReadout.setText (text, juce::dontSendNotification);
}

void AdvancedPanel::showLimiter (int mode)
{
    const auto i = juce::jlimit (0, 2, mode);
    const char* texts[] = { "OFF", "SAFE", "AGGRO" };
    limiterModeButton.setButtonText (texts[i]);
    if (i == 1)
        limiterModeButton.setColours (0xFFE6E7E8, 0xFFFFFFFF, false);
    else if (i == 2)
        limiterModeButton.setColours (0xFFE6E7E8, 0xFF2D2D2D, true);
    else
        limiterModeButton.setColours (0xFF2D2D2D, 0xFFFFFFFF, false);
}

void AdvancedPanel::release()
{
    for (auto* knob : { &hpfKnob, &mixKnob, &lpfKnob })
    {
        knob->onDragStart = knob->onValueChange = knob->onDragEnd = nullptr;
        knob->setLookAndFeel (nullptr);
    }
    msDelayControl.clearCallbacks();
    for (auto& controller : labelControllers)
        controller.reset();
}
} // namespace truko
