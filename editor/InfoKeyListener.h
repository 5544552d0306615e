#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantosTrukoAudioProcessorEditor;

namespace truko
{
// Single-key shortcuts for the whole editor (keys travel up from the focused child).
// Never takes a key from a text field, and stays out of the way when switched off.
class InfoKeyListener : public juce::KeyListener
{
public:
    explicit InfoKeyListener (VantosTrukoAudioProcessorEditor& editor);
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> editor;
};
} // namespace truko
