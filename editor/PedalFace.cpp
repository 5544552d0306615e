/*
 * Links the pedal's controls to their parameters and passes bypass changes on to the editor. The
 * bypass parameter has two attachments: one keeps the footswitch in step, the other runs
 * showBypass(), which sets the LED and calls onBypassChanged. The meters have no parameter; they
 * read their sources when the editor's timer calls updateMeters(). After release() the destructor
 * drops the bindings a second time, so releaseBindings() has to stand being repeated.
 */
#include "editor/PedalFace.h"

#include "presetui/LookAndFeels.h"
#include "state/Parameters.h"

namespace truko
{
namespace
{
    AccessibleDescription switchDescription (juce::Button& b, juce::RangedAudioParameter* parameter, bool isOnOff)
    {
        AccessibleDescription d;
        // The footswitch is on or off, so it gets the toggle role and a checked state. The lever
        // picks between two voicings, neither of them "off", so it is a plain button that reports
        // its value as text.
        d.role = isOnOff ? juce::AccessibilityRole::toggleButton : juce::AccessibilityRole::button;
        if (parameter != nullptr)
            if (const auto* facts = findParameterFacts (parameter->paramID))
                d.title = facts->title;
        if (parameter != nullptr)
            d.value = [parameter] { return valueTextWithUnit (*parameter); };
        if (isOnOff)
            d.checked = [&b] { return b.getToggleState(); };
        d.press = [&b] { b.triggerClick(); };
        return d;
    }
}

PedalFace::PedalFace (juce::AudioProcessorValueTreeState& parameters, Sources sources)
{
    // The face covers the whole editor: clicks between its controls must fall through to what lies
    // behind.
    setInterceptsMouseClicks (false, true);
    accessible.describe (*this, groupDescription (*this, "Pedal"));

    ledPicture = editorImage ("ELE_VANTOS_OD_LED_png");
    footswitchPicture = editorImage ("KON_VANTOS_CMP_TOGGLE_png");
    leverPicture = editorImage ("KON_VANTOS_OD_SWITCH_png");

    // Knobs, then each gain slider with its meter directly behind it, then the LED and the two
    // switches over it.
    addAndMakeVisible (driveKnob);
    addAndMakeVisible (levelKnob);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (inputSlider);
    addAndMakeVisible (outputMeter);
    addAndMakeVisible (outputSlider);
    driveKnob.bindTo (parameters.getParameter (ParamIDs::trukoDrive));
    levelKnob.bindTo (parameters.getParameter (ParamIDs::trukoLevel));
    inputSlider.bindTo (parameters.getParameter (ParamIDs::inputGain));
    outputSlider.bindTo (parameters.getParameter (ParamIDs::outputGain));
    inputMeter.setSources (std::move (sources.inputLevel), sources.metersActive);
    outputMeter.setSources (std::move (sources.outputLevel), sources.metersActive);
    inputMeter.setTitle ("Input level");
    outputMeter.setTitle ("Output level");

    ledImage.setImage (ledPicture);
    // The LED's lower 16 rows (352 to 368) overlap the footswitch, so it must not take clicks.
    ledImage.setInterceptsMouseClicks (false, false);
    ledImage.setAccessible (false); // it only shows what the footswitch says
    addAndMakeVisible (ledImage);

    // The lever is drawn down for one voicing and left to the background for the other; the
    // footswitch shows pressed only while held.
    modeSwitch.offImage = leverPicture;
    modeSwitch.noFallbackImage = true;
    bypassSwitch.onImage = footswitchPicture;
    bypassSwitch.offImage = footswitchPicture;
    bypassSwitch.drawOnlyWhilePressed = true;
    addAndMakeVisible (modeSwitch);
    addAndMakeVisible (bypassSwitch);
    auto* mode = parameters.getParameter (ParamIDs::trukoSwitch);
    auto* bypass = parameters.getParameter (ParamIDs::bypassOn);
    if (mode != nullptr)
        modeAttachment = std::make_unique<juce::ButtonParameterAttachment> (*mode, modeSwitch);
    if (bypass != nullptr)
        bypassAttachment = std::make_unique<juce::ButtonParameterAttachment> (*bypass, bypassSwitch);
    modeSwitch.accessible.describe (modeSwitch, switchDescription (modeSwitch, mode, false));
    bypassSwitch.accessible.describe (bypassSwitch, switchDescription (bypassSwitch, bypass, true));
    if (bypass != nullptr)
    {
        bypassWatch = std::make_unique<juce::ParameterAttachment> (*bypass, [this] (float value) { showBypass (value > 0.5f); });
        // The new attachment has not called back yet, so the starting state is set by hand. The
        // editor reads it through isBypassed() before it sets onBypassChanged.
        bypassed = bypass->getValue() > 0.5f;
        ledImage.setVisible (! bypassed);
    }

    const std::pair<juce::Component*, const char*> ids[] = {
        { &driveKnob, "driveKnob" }, { &levelKnob, "levelKnob" }, { &inputSlider, "inputSlider" }, { &outputSlider, "outputSlider" },
        { &inputMeter, "inputMeter" }, { &outputMeter, "outputMeter" }, { &modeSwitch, "modeSwitch" }, { &bypassSwitch, "bypassSwitch" },
        { &ledImage, "ledImage" },
    };
    for (auto [c, id] : ids)
        c->setComponentID (id);
    setComponentID ("pedal");
}

PedalFace::~PedalFace()
{
    releaseBindings();
}

void PedalFace::resized()
{
    // Fixed places in the editor's 512 × 528 layout, mirrored about x = 256: the knob centres are
    // at 192 and 320. Each meter is centred behind its slider, as with the input pair at 64 + 4 =
    // 38 + 30 = 68.
    driveKnob.setBounds (152, 128, 80, 80);
    levelKnob.setBounds (280, 128, 80, 80);
    ledImage.setBounds (216, 288, 80, 80);
    modeSwitch.setBounds (232, 200, 48, 48);
    bypassSwitch.setBounds (232, 352, 48, 48);
    inputMeter.setBounds (64, 176, 8, 176);
    outputMeter.setBounds (440, 176, 8, 176);
    inputSlider.setBounds (38, 162, 60, 266);
    outputSlider.setBounds (414, 162, 60, 266);
}

void PedalFace::showBypass (bool isOn)
{
    // The LED is set even when nothing changed; only a real change goes on to the callback.
    ledImage.setVisible (! isOn);
    if (isOn == bypassed)
        return;
    // Stored before the call, so isBypassed() already gives the new state inside the callback.
    bypassed = isOn;
    if (onBypassChanged)
        onBypassChanged (isOn);
}

void PedalFace::updateMeters()
{
    inputMeter.update();
    outputMeter.update();
}

std::vector<juce::Component*> PedalFace::focusOrder()
{
    // The meters and the LED are left out, as they only display. The editor also skips any of
    // these that an open panel covers.
    return { &driveKnob, &levelKnob, &modeSwitch, &bypassSwitch, &inputSlider, &outputSlider };
}

void PedalFace::releaseBindings()
{
    bypassWatch.reset();
    modeAttachment.reset();
    bypassAttachment.reset();
    // The knobs and the sliders are different classes, so the list needs the casts to their shared
    // base.
    for (auto* s : { static_cast<ParameterSlider*> (&driveKnob), static_cast<ParameterSlider*> (&levelKnob),
                     static_cast<ParameterSlider*> (&inputSlider), static_cast<ParameterSlider*> (&outputSlider) })
        s->unbind();
}

void PedalFace::release()
{
    inputMeter.detachSources();
    outputMeter.detachSources();
    // Cleared before the bindings go, so nothing can reach the editor from here on.
    onBypassChanged = nullptr;
    releaseBindings();
}
} // namespace truko
