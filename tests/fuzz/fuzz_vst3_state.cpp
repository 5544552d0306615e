// Any bytes as the state a host hands the VST3 module. The module's entry guard checks the
// block (WrapperStateTrailer); what JUCE's VST3 wrapper then does with it is reproduced here
// step by step as JUCE 7's wrapper does it: it reads its own trailer from the end of the
// block, then hands the rest to the plug-in. None of that may crash.
#include "FuzzSupport.h"

#include "processor/vst3/WrapperStateTrailer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = fuzzProcessor();
    const auto checked = truko::vst3::stateWithSafeTrailer (data, size);

    const auto* buffer = static_cast<const char*> (checked.getData());
    auto remaining = (juce::uint64) checked.getSize();
    constexpr size_t idLength = 15;
    if (remaining >= idLength + sizeof (juce::int64) && std::memcmp (buffer + remaining - idLength, "JUCEPrivateData", idLength) == 0)
    {
        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, buffer + remaining - idLength - sizeof (juce::uint64), sizeof (juce::uint64));
        remaining -= privateSize + idLength + sizeof (juce::uint64);
        if (privateSize > 0)
        {
            const auto tree = juce::ValueTree::readFromData (buffer + remaining, (size_t) (int) privateSize);
            juce::ignoreUnused (tree.getProperty ("Bypass"));
        }
        remaining -= sizeof (juce::uint64);
    }
    if (remaining > 0)
        p.setStateInformation (buffer, (int) remaining);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    if (saved.isEmpty())
        std::abort();
    return 0;
}
