#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What JUCE's VST3 host saves for a plug-in, and the plug-in's own state inside it.
namespace
{
// The plug-in's own state inside what JUCE's VST3 host saves: the component's stream,
// which starts with our container.
inline juce::MemoryBlock componentState (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (auto* c = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (c->getAllSubText());
    return component;
}

inline std::unique_ptr<juce::XmlElement> pluginStateXml (const juce::MemoryBlock& hostState)
{
    const auto component = componentState (hostState);
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

inline juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* c = xml->getChildByName ("IComponent");
    c->deleteAllTextElements();
    c->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock m;
    juce::AudioProcessor::copyXmlToBinary (*xml, m);
    return m;
}
} // namespace
