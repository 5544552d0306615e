// Any bytes as a saved plug-in state: never a crash, and a state that was accepted is written
// back in a form that reads again.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzProcessor();
    p.setStateInformation (data, (int) std::min<size_t> (size, 0x7fffffff));

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock again;
    p.getStateInformation (again);
    if (again != saved)
    {
        // A state read back must give the same bytes.
        auto text = [] (const juce::MemoryBlock& m)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
            return xml != nullptr ? xml->toString() : juce::String ("?");
        };
        std::fprintf (stderr, "first:\n%s\nthen:\n%s\n", text (saved).toRawUTF8(), text (again).toRawUTF8());
        std::abort();
    }
    return 0;
}
