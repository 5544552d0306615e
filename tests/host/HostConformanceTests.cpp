// The built VST3 module, loaded through JUCE's VST3 hosting the way a DAW loads it.

#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "SignalHelpers.h"
#include "TestHelpers.h"
#include "WrapperTrailerBuilders.h"
#include "host/HostStates.h"
#include "processor/PluginProcessor.h"

namespace
{
void fillTestSignal (juce::AudioBuffer<float>& b, int offset)
{
    juce::Random random (offset);
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, 0.8f * std::sin (0.03f * (float) (offset + i)) + 0.1f * (random.nextFloat() - 0.5f));
}
} // namespace

TEST (HostConformance, ModuleDescribesThePlugIn)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, render::vst3ModuleFile (builtBundle()).getFullPathName());
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found[0];
    EXPECT_EQ (d.name, "TRUKO");
    EXPECT_EQ (d.manufacturerName, "kelVOX");
    EXPECT_EQ (d.version, "1.3.1");
    EXPECT_TRUE (d.category.contains ("Distortion")) << d.category;
    EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostConformance, ParametersInOrderWithNamesGroupsAndDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->instance();

    struct Expected { const char* id; const char* name; const char* group; const char* defaultText; bool automatable = true; };
    const Expected expected[] = {
        { "bypassOn", "Bypass", "General", "Off" },
        { "inputGain", "Input", "General", "0.00" },
        { "outputGain", "Output", "General", "0.00" },
        { "trukoDrive", "Drive", "Pedal", "5.00" },
        { "trukoSwitch", "Mode", "Pedal", "TRUKO" },
        { "trukoLevel", "Level", "Pedal", "0.00" },
        { "limiterButton", "Limiter Mode", "Advanced", "Off" },
        { "channelMode", "Channel Mode (ignored in mono)", "Advanced", "Stereo" },
        { "hpfHz", "HPF", "Advanced", "OFF" },
        { "lpfHz", "LPF", "Advanced", "OFF" },
        { "filterButton", "Filters Placement", "Advanced", "Pre Pedal" },
        { "wetPolarity", "Phase Flip", "Advanced", "Off" },
        { "msDelayForPhase", "Delay (ms)", "Advanced", "0.00" },
        { "globalMix", "Global Mix", "Advanced", "100.00" },
        { "oversampling", "Oversampling", "Advanced", "Off", false },
        { "renderOversampling", "Render Oversampling", "Advanced", "Same", false },
        { "autoLevel", "Auto Level", "Advanced", "Off" },
    };
    const auto count = (int) std::size (expected);

    const auto& params = instance.getParameters();
    // The VST3 wrapper adds its own host bypass after ours, since we nominate none.
    ASSERT_EQ (params.size(), count + 1);
    EXPECT_EQ (instance.getBypassParameter(), params[count]);

    for (int i = 0; i < count; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = params[i];
        EXPECT_EQ (plugin->idOf (*p), e.id);
        EXPECT_EQ (p->getName (256), e.name);
        EXPECT_EQ (plugin->groupOf (*p), e.group);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), e.defaultText);
        EXPECT_EQ (p->isAutomatable(), e.automatable);
    }

    // The filters' own text conversion is what the host uses.
    auto* hpf = plugin->findParameter ("hpfHz");
    EXPECT_EQ (hpf->getText (hpf->getValueForText ("250"), 64), "250");
    EXPECT_EQ (hpf->getValueForText ("off"), 0.0f);
}

TEST (HostConformance, MonoAndStereoOnly)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->instance();
    using CS = juce::AudioChannelSet;

    EXPECT_TRUE (instance.checkBusesLayoutSupported (trukotest::layoutOf (CS::stereo(), CS::stereo())));
    EXPECT_TRUE (instance.checkBusesLayoutSupported (trukotest::layoutOf (CS::mono(), CS::mono())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (trukotest::layoutOf (CS::mono(), CS::stereo())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (trukotest::layoutOf (CS::stereo(), CS::mono())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (trukotest::layoutOf (CS::create5point1(), CS::create5point1())));
}

TEST (HostConformance, TheOneProgramHasAName)
{
    // JUCE's wrapper lists the one program, under this name, in the module's unit information
    // (a nameless program fails the format's own checks). Hosts differ in what they make of a
    // single program (JUCE's hosting lists it here, not under Wine); where listed, it is named.
    VantosTrukoAudioProcessor local;
    EXPECT_EQ (local.getNumPrograms(), 1);
    EXPECT_EQ (local.getProgramName (0), "Default");

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    for (int i = 0; i < plugin->instance().getNumPrograms(); ++i)
        EXPECT_EQ (plugin->instance().getProgramName (i), "Default");
}

#if JUCE_LINUX
TEST (HostConformance, TheLv2ManifestNamesNoEmptyAddress)
{
    // An empty "<>" would be read as a link to the manifest file itself.
    const auto manifest = render::defaultPluginBundle().getParentDirectory().getSiblingFile ("LV2").getChildFile ("TRUKO.lv2/dsp.ttl");
    if (! manifest.existsAsFile())
        GTEST_SKIP() << "no LV2 build";
    const auto text = manifest.loadFileAsString();
    EXPECT_FALSE (text.contains ("<>")) << text.substring (0, 400);
    EXPECT_TRUE (text.contains ("foaf:name \"kelVOX\"")) << text.substring (0, 400);
    EXPECT_TRUE (text.contains ("doap:maintainer"));
}
#endif

TEST (HostConformance, NoLatencyNoTailNoMidi)
{
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->instance();
    instance.prepareToPlay (48000.0, 256);

    // The phase delay is never reported as latency.
    auto* delay = plugin->findParameter ("msDelayForPhase");
    delay->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    fillTestSignal (buffer, 0);
    instance.processBlock (buffer, midi);

    EXPECT_EQ (instance.getLatencySamples(), 0);
    EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    instance.releaseResources();
}

TEST (HostConformance, StateSavedByOneInstanceRestoresInAnother)
{
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const std::pair<const char*, const char*> settings[] = { { "trukoDrive", "7.5" }, { "trukoSwitch", "TRUKONE" },
                                                             { "hpfHz", "150" }, { "globalMix", "42" },
                                                             { "limiterButton", "Aggro" } };
    for (auto [id, text] : settings)
    {
        auto* p = first->findParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    juce::MemoryBlock state;
    first->instance().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->instance().setStateInformation (state.getData(), (int) state.getSize());

    for (auto [id, text] : settings)
        EXPECT_EQ (second->findParameter (id)->getCurrentValueAsText(),
                   first->findParameter (id)->getCurrentValueAsText()) << id;

    // Garbage never crashes the host side or changes anything.
    const char garbage[] = "not a state";
    second->instance().setStateInformation (garbage, sizeof (garbage));
    EXPECT_EQ (second->findParameter ("trukoSwitch")->getCurrentValueAsText(), "TRUKONE");
}

TEST (HostConformance, ProcessesAtEverySampleRateAndBlockSize)
{
    const double rates[] = { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 0.0 };
    const int blockSizes[] = { 1, 32, 100, 512, 2048 };

    for (auto rate : rates)
    {
        auto plugin = loadPlugin (rate > 0.0 ? rate : 44100.0, 512);
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->instance();

        // Something in every stage: drive up, filters on, limiter, delay, half mix.
        for (auto [id, text] : { std::pair { "trukoDrive", "9" }, { "hpfHz", "80" }, { "lpfHz", "9000" },
                                 { "limiterButton", "Safe" }, { "msDelayForPhase", "2.5" }, { "globalMix", "50" } })
        {
            auto* p = plugin->findParameter (id);
            p->setValueNotifyingHost (p->getValueForText (text));
        }

        for (auto block : blockSizes)
        {
            instance.prepareToPlay (rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            int offset = 0;
            for (int n = 0; n < std::max (4, 4096 / block); ++n)
            {
                fillTestSignal (buffer, offset);
                offset += block;
                instance.processBlock (buffer, midi);
                ASSERT_TRUE (trukotest::allFinite (buffer)) << rate << " Hz, block " << block;
            }
            instance.releaseResources();
        }
    }
}

namespace
{
// A fresh instance of the module, given a host's saved project whose component state is
// `component` (as a host reopening the project does); nullptr when the module does not load.
std::unique_ptr<render::HostedPlugin> restoredFromProject (const juce::MemoryBlock& component)
{
    auto hosted = loadPlugin();
    if (hosted == nullptr)
        return nullptr;
    juce::MemoryBlock hostTemplate;
    hosted->instance().getStateInformation (hostTemplate);
    const auto injected = hostStateWithComponent (hostTemplate, component);

    auto fresh = loadPlugin();
    if (fresh != nullptr)
        fresh->instance().setStateInformation (injected.getData(), (int) injected.getSize());
    return fresh;
}

// Our state document, cut from the component stream (which may carry the wrapper's own data after it).
juce::MemoryBlock ourBlob (const juce::MemoryBlock& component)
{
    if (component.getSize() < 8)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (component.getData()) == 0x21324356
                            ? (size_t) juce::ByteOrder::littleEndianInt ((const char*) component.getData() + 4) + 9
                            : 0;
    return juce::MemoryBlock (component.getData(), std::min (length, component.getSize()));
}
} // namespace

TEST (HostConformance, PlugInStateTravelsBetweenInstancesByteForByte)
{
    auto first = loadPlugin();
    ASSERT_NE (first, nullptr);

    // Edits through the host: slot A becomes dirty on the drive, and the bypass goes on.
    for (auto [id, text] : { std::pair { "trukoDrive", "7.5" }, { "bypassOn", "On" } })
    {
        auto* p = first->findParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->getValueForText (text));
        p->endChangeGesture();
    }
    juce::MemoryBlock saved;
    first->instance().getStateInformation (saved);

    const auto xml = pluginStateXml (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TRUKOStateV1");
    EXPECT_EQ (xml->getStringAttribute ("globalBypassOn"), "1");
    EXPECT_EQ (xml->getChildByName ("PRESET_META")->getChildByName ("SLOT_A")->getStringAttribute ("dirtyMask"), "2");

    auto second = loadPlugin();
    ASSERT_NE (second, nullptr);
    second->instance().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (second->findParameter ("trukoDrive")->getCurrentValueAsText(), "7.50");
    EXPECT_EQ (second->findParameter ("bypassOn")->getCurrentValueAsText(), "On");

    juce::MemoryBlock again;
    second->instance().getStateInformation (again);
    EXPECT_EQ (ourBlob (componentState (again)), ourBlob (componentState (saved)));
}

TEST (HostConformance, BothSlotsKeysMasksAndTheShortcutSwitchSurviveTheHost)
{
    // A state with everything in it, written by this version in process: slot B active and
    // dirty, slot A dirty, a user preset key, the shortcuts off, the bypass on.
    VantosTrukoAudioProcessor local;
    local.prepareToPlay (48000.0, 512);
    auto setLocal = [&local] (const char* id, float plain)
    {
        auto* p = local.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    setLocal ("trukoLevel", -3.0f);
    local.getSlots().setSlotPresetPath (0, "User/My Kick");
    local.switchToSlotB();
    setLocal ("globalMix", 60.0f);
    setLocal ("bypassOn", 1.0f);
    local.uiShortcutsEnabled = false;
    juce::MemoryBlock crafted;
    local.getStateInformation (crafted);

    auto fresh = restoredFromProject (crafted);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->findParameter ("globalMix")->getCurrentValueAsText(), "60.00");
    EXPECT_EQ (fresh->findParameter ("bypassOn")->getCurrentValueAsText(), "On");

    juce::MemoryBlock back;
    fresh->instance().getStateInformation (back);
    EXPECT_EQ (ourBlob (componentState (back)), crafted);
}

TEST (HostConformance, ADamagedWrapperTrailerNeverTakesTheHostDown)
{
    // The state a host saved: mix at 60 %, then damaged in the wrapper's own trailer.
    VantosTrukoAudioProcessor local;
    local.parameters.getParameter ("globalMix")->setValueNotifyingHost (0.6f);
    juce::MemoryBlock ours;
    local.getStateInformation (ours);

    using namespace trukotest::trailer;
    const auto goodTree = tree (1, 0, true);
    struct Case { const char* what; juce::MemoryBlock component; };
    const Case cases[] = {
        { "intact", append (ours, goodTree) },
        { "size past the start", append (ours, goodTree, ~(juce::uint64) 0 - 40) },
        { "size larger than the block", append (ours, goodTree, 0x7fffffff) },
        { "two billion children", append (ours, tree (0, 0x7fffffff)) },
        { "two billion properties", append (ours, tree (0x7fffffff, 0)) },
        { "an array of two billion", append (ours, treeWithHugeArray()) },
    };

    auto hosted = loadPlugin();
    ASSERT_NE (hosted, nullptr);
    juce::MemoryBlock hostTemplate;
    hosted->instance().getStateInformation (hostTemplate);

    for (const auto& c : cases)
    {
        auto fresh = loadPlugin();
        ASSERT_NE (fresh, nullptr);
        const auto injected = hostStateWithComponent (hostTemplate, c.component);
        fresh->instance().setStateInformation (injected.getData(), (int) injected.getSize());
        // Our own state in front of the trailer is intact and restores; the wrapper's own
        // bypass is taken from an intact trailer only.
        EXPECT_EQ (fresh->findParameter ("globalMix")->getCurrentValueAsText(), "60.00") << c.what;
        auto* hostBypass = fresh->instance().getBypassParameter();
        ASSERT_NE (hostBypass, nullptr);
        EXPECT_EQ (hostBypass->getValue() > 0.5f, juce::String (c.what) == "intact") << c.what;
    }
}

namespace
{
// The plain parameter values of the active slot in what the host saved.
juce::NamedValueSet liveSnapshotValues (const juce::MemoryBlock& hostState)
{
    juce::NamedValueSet values;
    const auto xml = pluginStateXml (hostState);
    if (xml == nullptr)
        return values;
    const auto* slot = xml->getChildByName (xml->getBoolAttribute ("isStateA", true) ? "STATE_A" : "STATE_B");
    juce::MemoryBlock snapshot;
    if (slot == nullptr || ! snapshot.fromBase64Encoding (slot->getAllSubText().trim()))
        return values;
    if (const auto tree = juce::AudioProcessor::getXmlFromBinary (snapshot.getData(), (int) snapshot.getSize()))
        for (auto* param : tree->getChildWithTagNameIterator ("PARAM"))
            values.set (param->getStringAttribute ("id"), param->getDoubleAttribute ("value"));
    return values;
}
} // namespace

TEST (HostConformance, AHostsValueArrivesUnchanged)
{
    // Values that are no hundredths of their range, sent as a host sends them; the plug-in's
    // saved state shows the plain value it took.
    struct Case { const char* id; float min, max; };
    const Case cases[] = { { "inputGain", -30.0f, 30.0f }, { "outputGain", -30.0f, 30.0f }, { "trukoDrive", 0.0f, 10.0f },
                           { "trukoLevel", -24.0f, 24.0f }, { "globalMix", 0.0f, 100.0f } };
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    for (float sent : { 0.7996369f, 0.1234567f })
    {
        for (const auto& c : cases)
        {
            auto* p = plugin->findParameter (c.id);
            ASSERT_NE (p, nullptr) << c.id;
            p->beginChangeGesture();
            p->setValueNotifyingHost (sent);
            p->endChangeGesture();
            EXPECT_NEAR (p->getValue(), sent, 1.0e-6f) << c.id;
        }

        juce::MemoryBlock saved;
        plugin->instance().getStateInformation (saved);
        const auto live = liveSnapshotValues (saved);
        for (const auto& c : cases)
        {
            const auto expected = c.min + sent * (c.max - c.min);
            EXPECT_NEAR (live.getWithDefault (c.id, 1.0e9), expected, 2.0e-5 * (c.max - c.min)) << c.id << " " << sent;
        }
    }

    // The delay keeps its step of 0.01 ms.
    auto* delay = plugin->findParameter ("msDelayForPhase");
    delay->setValueNotifyingHost (0.5123f);
    juce::MemoryBlock saved;
    plugin->instance().getStateInformation (saved);
    EXPECT_NEAR ((double) liveSnapshotValues (saved).getWithDefault ("msDelayForPhase", 0.0), 3.07, 1.0e-5);
}

namespace
{
// The folder where the two platforms' builds leave states and presets for each other
// (tools/test-windows.sh sets TRUKO_EXCHANGE_DIR); these tests do nothing without it.
juce::File exchangeFolder() { return juce::File (juce::SystemStats::getEnvironmentVariable ("TRUKO_EXCHANGE_DIR", {})); }

#if JUCE_WINDOWS
constexpr const char* thisPlatform = "windows";
constexpr const char* otherPlatform = "linux";
#else
constexpr const char* thisPlatform = "linux";
constexpr const char* otherPlatform = "windows";
#endif

} // namespace

TEST (CrossPlatform, WritesAStateAndAPresetForTheOtherPlatform)
{
    const auto folder = exchangeFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "TRUKO_EXCHANGE_DIR not set";

    // A state with both slots in use, saved through the module as a host saves it.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    setThroughHost (*plugin, "trukoDrive", "7.25");
    setThroughHost (*plugin, "hpfHz", "180");
    setThroughHost (*plugin, "bypassOn", "On");
    juce::MemoryBlock saved;
    plugin->instance().getStateInformation (saved);
    const auto ours = ourBlob (componentState (saved));
    ASSERT_FALSE (ours.isEmpty());
    ASSERT_TRUE (folder.getChildFile (juce::String ("state-") + thisPlatform + ".bin").replaceWithData (ours.getData(), ours.getSize()));

    // A user preset, saved by the preset library where this platform keeps it.
    VantosTrukoAudioProcessor local;
    local.parameters.getParameter ("trukoLevel")->setValueNotifyingHost (local.parameters.getParameter ("trukoLevel")->convertTo0to1 (-3.5f));
    local.parameters.getParameter ("lpfHz")->setValueNotifyingHost (local.parameters.getParameter ("lpfHz")->convertTo0to1 (6000.0f));
    const auto name = juce::String ("Cross ") + thisPlatform;
    ASSERT_TRUE (local.getPresetManager().saveUserPreset (name).ok());
    ASSERT_TRUE (local.getPresetManager().userPresetFile (name).copyFileTo (folder.getChildFile (juce::String ("preset-") + thisPlatform + ".kel")));
}

TEST (CrossPlatform, ReadsTheOtherPlatformsStateAndPreset)
{
    const auto folder = exchangeFolder();
    if (folder == juce::File())
        GTEST_SKIP() << "TRUKO_EXCHANGE_DIR not set";

    juce::MemoryBlock theirs;
    ASSERT_TRUE (folder.getChildFile (juce::String ("state-") + otherPlatform + ".bin").loadFileAsData (theirs));

    // Restored through the module, as a host reopening the project does, and saved again.
    auto fresh = restoredFromProject (theirs);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->findParameter ("trukoDrive")->getCurrentValueAsText(), "7.25");
    EXPECT_EQ (fresh->findParameter ("hpfHz")->getCurrentValueAsText(), "180");
    EXPECT_EQ (fresh->findParameter ("bypassOn")->getCurrentValueAsText(), "On");
    juce::MemoryBlock again;
    fresh->instance().getStateInformation (again);
    EXPECT_EQ (ourBlob (componentState (again)), theirs) << "the state re-saves to the same bytes";

    // The other platform's preset file, dropped into this platform's user folder, loads.
    VantosTrukoAudioProcessor local;
    auto& presets = local.getPresetManager();
    const auto name = juce::String ("Cross ") + otherPlatform;
    ASSERT_TRUE (folder.getChildFile (juce::String ("preset-") + otherPlatform + ".kel").copyFileTo (presets.userPresetFile (name)));
    presets.loadPresetFile (presets.userPresetFile (name));
    EXPECT_FLOAT_EQ (local.parameters.getRawParameterValue ("trukoLevel")->load(), -3.5f);
    EXPECT_FLOAT_EQ (local.parameters.getRawParameterValue ("lpfHz")->load(), 6000.0f);
}
