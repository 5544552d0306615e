// The oversampling choices as a host meets them, through the built VST3 module: the latency it
// reports for each, the dry path lined up with it (Global Mix at 0 % and the bypass give the
// input back exactly that late), and a project reopened with its choice and its latency.

#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "host/HostStates.h"
#include "tools/common/MessagePump.h"
#include "processor/PluginProcessor.h"

namespace
{
// Parameters a host sets reach the plug-in with the next block, on the audio thread; the
// plug-in's message thread then tells the host the latency they bring. The wait ends as soon
// as the host knows (up to two seconds: the plug-in looks four times a second).
void prepareWithSettings (juce::AudioPluginInstance& plugin, double rate, int block, bool expectLatency)
{
    plugin.prepareToPlay (rate, block);
    juce::AudioBuffer<float> silence (2, block);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    for (int waited = 0; expectLatency && plugin.getLatencySamples() == 0 && waited < 2000; waited += 10)
        trukotools::pumpMessages (10);
    plugin.prepareToPlay (rate, block);
}

struct Choice
{
    const char* live;
    const char* render;
    bool offline;
};

const Choice choices[] = {
    { "Off", "Same", false }, { "2x", "Same", false }, { "4x", "Same", false }, { "8x", "Same", false },
    { "Off", "16x", true },   { "Off", "16x", false }, { "2x", "8x", false },   { "2x", "8x", true },
};

juce::String nameOf (const Choice& c)
{
    return juce::String (c.live) + " / " + c.render + (c.offline ? " (offline)" : " (live)");
}

// Noise through the plug-in in blocks; returns the output.
std::vector<float> play (juce::AudioPluginInstance& plugin, const std::vector<float>& input, int block)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + (size_t) block <= input.size(); start += (size_t) block)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, block);
        plugin.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + block, output.begin() + (long) start);
    }
    return output;
}

std::vector<float> noise (int length)
{
    juce::Random random (3);
    std::vector<float> v ((size_t) length);
    for (auto& x : v)
        x = random.nextFloat() - 0.5f;
    return v;
}

float largestDifference (const std::vector<float>& output, const std::vector<float>& input, int delay, int from)
{
    float largest = 0.0f;
    for (size_t i = (size_t) from; i < output.size(); ++i)
        largest = std::max (largest, std::abs (output[i] - (i >= (size_t) delay ? input[i - (size_t) delay] : 0.0f)));
    return largest;
}
} // namespace

// At the usual rates and at the highest a host offers (up to 384 kHz).
TEST (OversamplingHost, EveryChoiceReportsItsLatencyAndTheDryPathIsThatLate)
{
    const auto input = noise (48 * 512);
    for (double rate : { 44100.0, 96000.0, 176400.0, 192000.0, 384000.0 })
        for (const auto& c : choices)
        {
            SCOPED_TRACE (nameOf (c) + " at " + juce::String (rate));
            auto plugin = loadPlugin (rate, 512);
            ASSERT_NE (plugin, nullptr);
            auto& instance = plugin->instance();
            setThroughHost (*plugin, "oversampling", c.live);
            setThroughHost (*plugin, "renderOversampling", c.render);
            setThroughHost (*plugin, "globalMix", "0");
            instance.setNonRealtime (c.offline);
            const auto oversampled = juce::String (c.live) != "Off" || juce::String (c.render) != "Same";
            prepareWithSettings (instance, rate, 512, oversampled);

            // One latency for live playback and a bounce alike; none only without oversampling.
            const auto latency = instance.getLatencySamples();
            EXPECT_EQ (latency > 0, oversampled);
            EXPECT_LT (latency, 256);

            // Global Mix at 0 %: the input, exactly that late.
            EXPECT_LT (largestDifference (play (instance, input, 512), input, latency, 0), 1.0e-6f);

            // Bypassed: the same (after the bypass's 30 ms fade).
            setThroughHost (*plugin, "globalMix", "100");
            setThroughHost (*plugin, "bypassOn", "On");
            const auto afterFade = std::max (8192, (int) (rate * 0.03) + 512);
            EXPECT_LT (largestDifference (play (instance, input, 512), input, latency, afterFade), 1.0e-6f);

            // The host's own bypass too, switched on and off while the audio runs at Mix 0 %:
            // the input comes out that late all along, nothing stale and no gap.
            setThroughHost (*plugin, "bypassOn", "Off");
            setThroughHost (*plugin, "globalMix", "0");
            play (instance, input, 512);
            auto* hostBypass = instance.getBypassParameter();
            ASSERT_NE (hostBypass, nullptr);
            std::vector<float> output (input.size());
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (size_t start = 0, block = 0; start + 512 <= input.size(); start += 512, ++block)
            {
                hostBypass->setValueNotifyingHost (block % 8 < 4 ? 1.0f : 0.0f);
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input.data() + start, 512);
                instance.processBlock (buffer, midi);
                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + 512, output.begin() + (long) start);
            }
            EXPECT_LT (largestDifference (output, input, latency, latency), 1.0e-6f);
        }
}

TEST (OversamplingHost, LiveAndBounceReportTheSameLatencyAndTheLargerWins)
{
    auto latencyOf = [] (const char* live, const char* render, bool offline)
    {
        auto plugin = loadPlugin (44100.0, 512);
        setThroughHost (*plugin, "oversampling", live);
        setThroughHost (*plugin, "renderOversampling", render);
        plugin->instance().setNonRealtime (offline);
        prepareWithSettings (plugin->instance(), 44100.0, 512, juce::String (live) != "Off" || juce::String (render) != "Same");
        return plugin->instance().getLatencySamples();
    };
    for (const auto& c : choices)
        EXPECT_EQ (latencyOf (c.live, c.render, false), latencyOf (c.live, c.render, true)) << nameOf (c);
    EXPECT_GE (latencyOf ("2x", "16x", false), latencyOf ("2x", "Same", false));
    EXPECT_EQ (latencyOf ("2x", "16x", false), latencyOf ("Off", "16x", false));
}

// A DAW reopening a project: a fresh instance, the host's saved state restored, prepared, and
// the latency read at once (JUCE's VST3 hosting reads it inside prepareToPlay, before it
// activates the plug-in), with no audio and no message-loop turn in between. It must be the
// latency the plug-in settles on, at every rate and choice.
TEST (OversamplingHost, AReopenedProjectReportsItsLatencyAtTheFirstPrepare)
{
    // Every choice of the other tests, and the bounce qualities they leave out.
    std::vector<Choice> everyChoice (std::begin (choices), std::end (choices));
    for (auto offline : { false, true })
    {
        for (auto* render : { "2x", "4x", "8x" })
            everyChoice.push_back ({ "Off", render, offline });
        everyChoice.push_back ({ "8x", "4x", offline });
    }
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : everyChoice)
        {
            SCOPED_TRACE (nameOf (c) + " at " + juce::String (rate));
            auto saved = loadPlugin (rate, 512);
            ASSERT_NE (saved, nullptr);
            setThroughHost (*saved, "oversampling", c.live);
            setThroughHost (*saved, "renderOversampling", c.render);
            saved->instance().setNonRealtime (c.offline);
            prepareWithSettings (saved->instance(), rate, 512, juce::String (c.live) != "Off" || juce::String (c.render) != "Same");
            const auto settled = saved->instance().getLatencySamples();
            juce::MemoryBlock project;
            saved->instance().getStateInformation (project);

            auto reopened = loadPlugin (rate, 512);
            ASSERT_NE (reopened, nullptr);
            reopened->instance().setNonRealtime (c.offline);
            reopened->instance().setStateInformation (project.getData(), (int) project.getSize());
            reopened->instance().prepareToPlay (rate, 512);
            EXPECT_EQ (reopened->instance().getLatencySamples(), settled);
        }
}

// The same project reopened at another rate: the latency follows the rate the host prepares with.
TEST (OversamplingHost, AProjectReopenedAtAnotherRateReportsThatRatesLatency)
{
    auto saved = loadPlugin (44100.0, 512);
    setThroughHost (*saved, "oversampling", "2x");
    setThroughHost (*saved, "renderOversampling", "16x");
    juce::MemoryBlock project;
    saved->instance().getStateInformation (project);
    for (double rate : { 48000.0, 96000.0, 44100.0 })
    {
        auto settledAt = loadPlugin (rate, 512);
        setThroughHost (*settledAt, "oversampling", "2x");
        setThroughHost (*settledAt, "renderOversampling", "16x");
        prepareWithSettings (settledAt->instance(), rate, 512, true);

        auto reopened = loadPlugin (44100.0, 512);
        reopened->instance().setStateInformation (project.getData(), (int) project.getSize());
        reopened->instance().prepareToPlay (rate, 512);
        EXPECT_EQ (reopened->instance().getLatencySamples(), settledAt->instance().getLatencySamples()) << rate;
        EXPECT_GT (reopened->instance().getLatencySamples(), 0);
    }
}

TEST (OversamplingHost, AProjectReopensWithItsChoiceAndLatencyAndAnOldOneAsOff)
{
    auto saved = loadPlugin (44100.0, 512);
    setThroughHost (*saved, "oversampling", "4x");
    setThroughHost (*saved, "renderOversampling", "16x");
    prepareWithSettings (saved->instance(), 44100.0, 512, true);
    const auto latency = saved->instance().getLatencySamples();
    ASSERT_GT (latency, 0);
    juce::MemoryBlock project;
    saved->instance().getStateInformation (project);

    auto reopened = loadPlugin (44100.0, 512);
    reopened->instance().setStateInformation (project.getData(), (int) project.getSize());
    prepareWithSettings (reopened->instance(), 44100.0, 512, true);
    EXPECT_EQ (reopened->findParameter ("oversampling")->getCurrentValueAsText(), "4x");
    EXPECT_EQ (reopened->findParameter ("renderOversampling")->getCurrentValueAsText(), "16x");
    EXPECT_EQ (reopened->instance().getLatencySamples(), latency);

    // A project saved before the choices existed: our own state has no word of them.
    VantosTrukoAudioProcessor old;
    juce::MemoryBlock oldState;
    old.getStateInformation (oldState);
    auto xml = juce::AudioProcessor::getXmlFromBinary (oldState.getData(), (int) oldState.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("oversampling"));
    EXPECT_FALSE (xml->hasAttribute ("renderOversampling"));
    const auto oldProject = hostStateWithComponent (project, oldState);
    auto fresh = loadPlugin (44100.0, 512);
    fresh->instance().setStateInformation (oldProject.getData(), (int) oldProject.getSize());
    prepareWithSettings (fresh->instance(), 44100.0, 512, false);
    EXPECT_EQ (fresh->findParameter ("oversampling")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (fresh->findParameter ("renderOversampling")->getCurrentValueAsText(), "Same");
    EXPECT_EQ (fresh->instance().getLatencySamples(), 0);
    // And over a project that had them, it puts them back to "Off" and "Same".
    reopened->instance().setStateInformation (oldProject.getData(), (int) oldProject.getSize());
    prepareWithSettings (reopened->instance(), 44100.0, 512, false);
    for (int waited = 0; reopened->instance().getLatencySamples() != 0 && waited < 2000; waited += 10)
        trukotools::pumpMessages (10);
    EXPECT_EQ (reopened->findParameter ("oversampling")->getCurrentValueAsText(), "Off");
    EXPECT_EQ (reopened->instance().getLatencySamples(), 0);
}
