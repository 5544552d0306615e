/*
 * A click writes the next index through the button's attachment, and the attachment's callback,
 * not the click, then redraws the text and colour. A change made elsewhere comes in by the same
 * callback, so the button follows the parameter whatever moved it. Without a parameter there is no
 * attachment, and the button stays blank and a click changes nothing.
 */
#include "editor/OversamplingButtons.h"

#include "presetui/Fonts.h"
#include "state/Parameters.h"

namespace truko
{
OversamplingButtons::Choice::Choice (juce::RangedAudioParameter* p, juce::String prefixText, juce::StringArray choiceTexts)
    : parameter (p), prefix (std::move (prefixText)), texts (std::move (choiceTexts)), button ({}, montserratMedium (15.0f))
{
    button.setPanelStyle();
    makeKeyboardReachable (button);
    button.setAutoContrastText (true);
    button.setColours (0xFF2D2D2D, 0xFFFFFFFF);
    button.onClick = [this] { stepToNext(); };
    if (parameter != nullptr)
    {
        AccessibleDescription d;
        if (const auto* facts = findParameterFacts (parameter->paramID))
            d.title = facts->title;
        d.value = [this] { return valueTextWithUnit (*parameter); };
        d.press = [this] { button.triggerClick(); };
        button.accessible.describe (button, std::move (d));
        button.setComponentID (parameter->paramID + "Button");
    }
    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float plain) { show (plain); });
    // Building the attachment does not call back by itself; this makes the first show(), so the
    // button must be set up by now.
    if (attachment != nullptr)
        attachment->sendInitialUpdate();
}

void OversamplingButtons::Choice::stepToNext()
{
    if (parameter == nullptr || attachment == nullptr || texts.isEmpty())
        return;
    // The parameter holds 0 to 1, so it is turned back into an index first. With five choices,
    // index 4 gives (4 + 1) % 5 = 0.
    const auto current = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    attachment->setValueAsCompleteGesture ((float) ((current + 1) % texts.size()));
}

void OversamplingButtons::Choice::show (float plainIndex)
{
    // With no texts the upper limit is 0 rather than -1, and texts[0] is an empty string, so only
    // the prefix shows.
    const auto index = juce::jlimit (0, juce::jmax (0, texts.size() - 1), juce::roundToInt (plainIndex));
    button.setButtonText (prefix + " " + texts[index]);
    // Lit while the choice does more than the plain pedal.
    const auto on = index > 0;
    button.setColours (on ? 0xFFE6E7E8 : 0xFF2D2D2D, on ? 0xFF000000 : 0xFFFFFFFF);
    notifyValueChanged (button);
}

namespace
{
    // The parameter's own choices, in the editor's capitals ("OFF", "2X" …).
    juce::StringArray choicesOf (juce::RangedAudioParameter* parameter)
    {
        // A null parameter, or one of another type, fails the cast and leaves the list empty;
        // stepToNext() then does nothing.
        juce::StringArray texts;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            for (const auto& name : choice->choices)
                texts.add (name.toUpperCase());
        return texts;
    }
}

OversamplingButtons::OversamplingButtons (juce::RangedAudioParameter* liveParameter, juce::RangedAudioParameter* renderParameter)
    : live (liveParameter, "HQ", choicesOf (liveParameter)),
      render (renderParameter, "BOUNCE", choicesOf (renderParameter))
{
    addAndMakeVisible (live.button);
    addAndMakeVisible (render.button);
}

void OversamplingButtons::resized()
{
    auto area = getLocalBounds();
    live.button.setBounds (area.removeFromTop (32));
    area.removeFromTop (8);
    render.button.setBounds (area.removeFromTop (32));
}
} // namespace truko
