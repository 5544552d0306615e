#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"

// The built module as JUCE's VST3 hosting loads it, what that host saves for it, and the
// plug-in's own state inside that.
namespace
{
// The module this build made, or the one TRUKO_TEST_VST3 names (a bundle unpacked from the
// release zip, say).
inline juce::File builtBundle()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("TRUKO_TEST_VST3", {});
    if (chosen.isNotEmpty())
        return juce::File (chosen);
    return render::defaultPluginBundle();
}

inline std::unique_ptr<render::HostedPlugin> loadPlugin (double rate = 44100.0, int block = 512)
{
    juce::String error;
    auto plugin = render::HostedPlugin::load (builtBundle(), rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

// A parameter set as a host's automation sets it, from its display text.
inline void setThroughHost (render::HostedPlugin& plugin, const char* id, const juce::String& text)
{
    auto* p = plugin.findParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->getValueForText (text));
    p->endChangeGesture();
}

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
