// Writes the starting corpus of the fuzz targets: saved states of a few typical plug-in
// states (as the plug-in writes them, and as the text an LV2 host keeps, with the damaged
// counts a damaged project holds), and the factory preset files.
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

// The state's text as the LV2 plug-in stores it, and the same text with its count damaged.
void writeLv2Texts (VantosTrukoAudioProcessor& p, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    const auto text = m.toBase64Encoding();
    const auto body = text.fromFirstOccurrenceOf (".", false, false);
    folder.getChildFile (name + ".txt").replaceWithText (text);
    folder.getChildFile (name + "-negative-count.txt").replaceWithText ("-24." + body);
    folder.getChildFile (name + "-20-digit-count.txt").replaceWithText ("18446744073709551592." + body);
    folder.getChildFile (name + "-int-max-count.txt").replaceWithText ("2147483647." + body);
    folder.getChildFile (name + "-count-off-by-one.txt").replaceWithText (juce::String (m.getSize() + 1) + "." + body);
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
    const auto lv2States = corpus.getChildFile ("lv2_state");
    states.createDirectory();
    presets.createDirectory();
    lv2States.createDirectory();

    VantosTrukoAudioProcessor p;
    writeState (p, states.getChildFile ("default.bin"));
    writeLv2Texts (p, lv2States, "default");

    p.prepareToPlay (48000.0, 512);
    setPlain (p, "trukoDrive", 8.0f);
    p.switchToSlotB();
    setPlain (p, "hpfHz", 120.0f);
    setPlain (p, "bypassOn", 1.0f);
    p.uiShortcutsEnabled = false;
    writeState (p, states.getChildFile ("both-slots.bin"));
    writeLv2Texts (p, lv2States, "both-slots");

    for (const auto& preset : truko::embeddedFactoryPresets())
        presets.getChildFile (preset.fileName.replaceCharacter (' ', '-')).replaceWithData (preset.data, (size_t) preset.size);
    return 0;
}
