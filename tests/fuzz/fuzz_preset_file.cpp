// Any bytes as a preset file: loading never crashes and leaves a processor that still saves.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzProcessor();
    auto& presets = p.getPresetManager();
    static const auto file = presets.getUserFolder().getChildFile ("fuzzed.kel");

    file.replaceWithData (data, size);
    presets.loadPresetFile (file);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    if (saved.isEmpty())
        std::abort();
    return 0;
}
