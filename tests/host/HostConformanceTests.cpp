// The built VST3 module, loaded through JUCE's VST3 hosting the way a DAW loads it.

#include <gtest/gtest.h>

#include "HostedPlugin.h"

namespace
{
juce::File builtBundle()
{
    return juce::File (TRUKO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<render::HostedPlugin> loadPlugin (double rate = 44100.0, int block = 512)
{
    juce::String error;
    auto plugin = render::HostedPlugin::load (builtBundle(), rate, block, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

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
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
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

TEST (HostConformance, FourteenParametersInOrderWithNamesGroupsAndDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& instance = plugin->instance();

    struct Expected { const char* id; const char* name; const char* group; const char* defaultText; };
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
    };

    const auto& params = instance.getParameters();
    // The VST3 wrapper adds its own host bypass after ours, since we nominate none.
    ASSERT_EQ (params.size(), 15);
    EXPECT_EQ (instance.getBypassParameter(), params[14]);

    for (int i = 0; i < 14; ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        auto* p = params[i];
        EXPECT_EQ (plugin->idOf (*p), e.id);
        EXPECT_EQ (p->getName (256), e.name);
        EXPECT_EQ (plugin->groupOf (*p), e.group);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), e.defaultText);
        EXPECT_TRUE (p->isAutomatable());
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

    EXPECT_TRUE (instance.checkBusesLayoutSupported (layoutOf (CS::stereo(), CS::stereo())));
    EXPECT_TRUE (instance.checkBusesLayoutSupported (layoutOf (CS::mono(), CS::mono())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layoutOf (CS::mono(), CS::stereo())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layoutOf (CS::stereo(), CS::mono())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layoutOf (CS::create5point1(), CS::create5point1())));
}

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
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, block " << block;
            }
            instance.releaseResources();
        }
    }
}
