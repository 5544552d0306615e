// Writes the starting corpus of the fuzz targets: saved states of a few typical plug-in
// states, and the factory preset files.
//   truko-fuzz-seeds <corpus folder>
#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
void setPlain (VantosTrukoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void writeState (VantosTrukoAudioProcessor& p, const juce::File& file)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    file.replaceWithData (m.getData(), m.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: truko-fuzz-seeds <corpus folder>" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto states = corpus.getChildFile ("saved_state"), presets = corpus.getChildFile ("preset_file");
    states.createDirectory();
    presets.createDirectory();

    VantosTrukoAudioProcessor p;
    writeState (p, states.getChildFile ("default.bin"));

    p.prepareToPlay (48000.0, 512);
    setPlain (p, "trukoDrive", 8.0f);
    p.switchToSlotB();
    setPlain (p, "hpfHz", 120.0f);
    setPlain (p, "bypassOn", 1.0f);
    p.uiShortcutsEnabled = false;
    writeState (p, states.getChildFile ("both-slots.bin"));

    for (const auto& preset : truko::embeddedFactoryPresets())
        presets.getChildFile (preset.fileName.replaceCharacter (' ', '-')).replaceWithData (preset.data, (size_t) preset.size);
    return 0;
}
