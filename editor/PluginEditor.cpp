#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"

VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor (VantosTrukoAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p), controls (p)
{
    addAndMakeVisible (controls);
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    startTimer (16);
}

VantosTrukoAudioProcessorEditor::~VantosTrukoAudioProcessorEditor()
{
    stopTimer();
}

void VantosTrukoAudioProcessorEditor::timerCallback()
{
    processorRef.dispatchPendingNotifications();
}

void VantosTrukoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101010));
}

void VantosTrukoAudioProcessorEditor::resized()
{
    controls.setBounds (getLocalBounds());
}
