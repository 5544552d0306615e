// Measures the cost of processBlock: nanoseconds per sample frame and the real-time factor,
// for several configurations, sample rates, channel counts and block sizes.
//
//   build/truko-bench                 full table
//   build/truko-bench --quick         48 kHz stereo, block 512 only
//   build/truko-bench --seconds 4     audio per measurement (default 2)
//   build/truko-bench --config b      only the configurations whose name starts so
//   build/truko-bench --runs 7        measurements per line; the best is printed (default 7)
//   build/truko-bench --block 32      only this block size
//   build/truko-bench --path sse2     the in-process figures on the four-lane path even where
//                                     the CPU runs a wider one (the VST3 module always runs
//                                     the widest)
//   build/truko-bench --peer          side by side with the peer overdrive (LV2, two mono
//                                     instances) and TRUKO as its built VST3 module, with
//                                     the ratios to the peer
//   build/truko-bench --aliasing      what the pedal folds back, for every oversampling choice
//                                     and the peer (see Aliasing.h)
//   build/truko-bench --oversampling-cost
//                                     what each oversampling choice costs beside "Off"
//   build/truko-bench --auto-level    what Auto Level costs, and the drum loop's loudness at
//                                     every drive without and with it
//   xvfb-run build/truko-bench --editor-idle 10
//                                     what an open, untouched editor costs on the message
//                                     thread, with audio playing and with silence

#include "Aliasing.h"
#include "BenchTiming.h"
#if TRUKO_BENCH_LOUDNESS
 #include "AutoLevelBench.h"
#endif
#include "editor/PluginEditor.h"
#include "engine/FastMath.h"
#include "processor/PluginProcessor.h"
#include "tools/common/BareXServer.h"
#include "tools/render/HostedPlugin.h"
#if TRUKO_BENCH_PEER
 #include "PeerPlugin.h"
#endif

#include <functional>
#include <random>

#include <thread>
#if JUCE_LINUX
 #include <sys/resource.h>
#endif

#include <chrono>
#include <cstdio>

namespace
{
using namespace bench;

template <typename Measure>
double bestOf (int runs, Measure&& measureOnce)
{
    // Best of several runs: the least disturbed by the rest of the machine.
    double best = 1.0e30;
    for (int run = 0; run < runs; ++run)
        best = std::min (best, measureOnce());
    return best;
}

// What each oversampling choice costs beside "Off": processBlock called directly, 48 kHz
// stereo, blocks of 512, the defaults otherwise.
int measureOversamplingCost (int runs, double seconds)
{
    std::printf ("Oversampling cost: processBlock called directly, 48 kHz stereo, blocks of 512, defaults otherwise;\n"
                 "ns per stereo frame (best of %d) and the ratio to \"Off\".\n\n", runs);
    std::printf ("%-10s %10s %8s %10s %8s %10s %8s %10s %8s\n", "", "Off", "", "2x", "ratio", "4x", "ratio", "8x", "ratio");
    for (auto [voicing, switchValue] : { std::pair { "TRUKO", 0.0f }, std::pair { "TRUKONE", 1.0f } })
    {
        std::printf ("%-10s", voicing);
        double off = 0.0;
        for (int index = 0; index < 4; ++index)
        {
            const Configuration config { voicing, { { "trukoSwitch", switchValue }, { "oversampling", (float) index } } };
            const auto best = bestOf (runs, [&] { return measure (config, 48000.0, 2, 512, seconds); });
            if (index == 0)
            {
                off = best;
                std::printf (" %10.1f %8s", best, "");
            }
            else
            {
                std::printf (" %10.1f %8.2f", best, best / off);
            }
        }
        std::printf ("\n");
        std::fflush (stdout);
    }
    return 0;
}

// The peer and TRUKO side by side, stereo, in the same run.
int compareWithPeer (const std::vector<double>& rates, const std::vector<int>& blockSizes, int runs, double seconds,
                     const std::vector<Configuration>& configurations)
{
    std::printf ("peer: %s (LV2, two mono instances for stereo)\n", PeerPlugin::uri());
    std::printf ("TRUKO's instruction path: %s (the widest this CPU runs)\n", truko::nameOf (truko::bestInstructionPath()));
    std::printf ("TRUKO: %s (VST3, as a host loads it)\n", render::defaultPluginBundle().getFullPathName().toRawUTF8());
    std::printf ("Each configuration: TRUKO's ns per stereo frame through the VST3 module, its ratio to the peer,\n"
                 "and the ratio of processBlock called directly (without the VST3 host and wrapper) to the peer.\n\n");
    std::printf ("%7s %6s %12s", "rate", "block", "peer ns/fr");
    for (const auto& config : configurations)
        std::printf (" %24s %6s %6s", config.name, "ratio", "direct");
    std::printf ("\n");

    const VantosTrukoAudioProcessor ranges; // the plug-in's own ranges, to send values as a host does
    for (auto rate : rates)
        for (auto block : blockSizes)
        {
            std::printf ("%7.0f %6d ", rate, block);
            std::string error;
            double peer = -1.0;
#if TRUKO_BENCH_PEER
            if (auto loaded = PeerPlugin::load (rate, block, error))
                peer = bestOf (runs, [&] { return loaded->measure (block, seconds); });
#else
            error = "this benchmark was built without lilv (Debian package liblilv-dev)";
#endif
            if (peer > 0.0)
                std::printf ("%12.1f", peer);
            else
                std::printf ("%12s", "n/a");
            for (const auto& config : configurations)
            {
                juce::String loadError;
                auto hosted = render::HostedPlugin::load (render::defaultPluginBundle(), rate, block, loadError);
                const auto ours = hosted == nullptr ? -1.0
                                                    : bestOf (runs, [&] { return measureVst3 (*hosted, ranges, config, rate, block, seconds); });
                const auto direct = bestOf (runs, [&] { return measure (config, rate, 2, block, seconds); });
                if (peer > 0.0)
                    std::printf (" %24.1f %6.2f %6.2f", ours, ours / peer, direct / peer);
                else
                    std::printf (" %24.1f %6s %6s", ours, "n/a", "n/a");
            }
            std::printf ("\n");
            if (! error.empty())
                std::printf ("  (the peer could not be measured: %s)\n", error.c_str());
            std::fflush (stdout);
        }
    return 0;
}

// An editor that counts how often it is painted.
struct CountingEditor : VantosTrukoAudioProcessorEditor
{
    using VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor;
    void paint (juce::Graphics& g) override
    {
        ++paints;
        VantosTrukoAudioProcessorEditor::paint (g);
    }
    int paints = 0;
};

double threadCpuSeconds()
{
#if JUCE_LINUX
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) * 1.0e-6;
#else
    return 0.0;
#endif
}

int measureIdleEditor (double seconds)
{
    VantosTrukoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    std::atomic<bool> playing { true }, running { true };
    std::thread audio ([&]
    {
        // A drum-like signal: a decaying 110 Hz burst four times a second, so the meters move.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        long long n = 0;
        while (running)
        {
            for (int i = 0; i < 512; ++i, ++n)
            {
                const auto t = (double) n / 48000.0;
                const auto envelope = std::exp (-12.0 * std::fmod (t, 0.25));
                const auto v = playing ? (float) (0.7 * envelope * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)) : 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, v);
            }
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (10667)); // one block of real time
        }
    });

    CountingEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // The real message loop runs the whole measurement; timers move it from phase to phase.
    struct Phase { const char* name; bool audio; double settle; };
    const Phase phases[] = { { "audio playing (drum-like bursts)", true, 1.5 }, { "silence, transport stopped", false, 5.0 } };
    std::printf ("%-34s %16s %12s\n", "open editor, untouched", "message thread", "paints/s");
    std::function<void (size_t)> runPhase = [&] (size_t index)
    {
        if (index >= std::size (phases))
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }
        playing = phases[index].audio;
        juce::Timer::callAfterDelay ((int) (phases[index].settle * 1000.0), [&, index]
        {
            editor.paints = 0;
            const auto cpu0 = threadCpuSeconds();
            juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&, index, cpu0]
            {
                const auto cpu = threadCpuSeconds() - cpu0;
                std::printf ("%-34s %14.2f %% %12.1f\n", phases[index].name, 100.0 * cpu / seconds, editor.paints / seconds);
                std::fflush (stdout);
                runPhase (index + 1);
            });
        });
    };
    runPhase (0);
    juce::MessageManager::getInstance()->runDispatchLoop();

    running = false;
    audio.join();
    editor.removeFromDesktop();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == "--editor-idle")
            trukotools::makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;

    bool quick = false, peer = false;
    double seconds = 2.0;
    int runs = 7, onlyBlock = 0;
    juce::String only;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--quick")
            quick = true;
        else if (arg == "--runs" && i + 1 < argc)
            runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--config" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (0.1, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--block" && i + 1 < argc)
            onlyBlock = juce::jlimit (1, 65536, juce::String (argv[++i]).getIntValue());
        else if (arg == "--path" && i + 1 < argc)
            truko::useInstructionPath (juce::String (argv[++i]) == "sse2" ? truko::InstructionPath::sse2
                                                                           : truko::bestInstructionPath());
        else if (arg == "--peer")
            peer = true;
        else if (arg == "--aliasing")
            return measureAliasing (runs, seconds);
        else if (arg == "--oversampling-cost")
            return measureOversamplingCost (runs, seconds);
        else if (arg == "--auto-level")
        {
#if TRUKO_BENCH_LOUDNESS
            return measureAutoLevel (runs, seconds);
#else
            std::printf ("Auto Level: not measured (this benchmark was built without libebur128)\n");
            return 1;
#endif
        }
        else if (arg == "--editor-idle")
            return measureIdleEditor (i + 1 < argc ? juce::jmax (1.0, juce::String (argv[i + 1]).getDoubleValue()) : 10.0);
    }

    const std::vector<Configuration> configurations {
        { "a defaults", {} },
        { "b heaviest", heaviest },
        { "c heaviest+automation", heaviest, true },
        { "d silence after loud", heaviest, false, true },
    };
    const std::vector<double> rates = quick ? std::vector<double> { 48000.0 } : std::vector<double> { 44100.0, 48000.0, 96000.0 };
    const std::vector<int> channelCounts = quick ? std::vector<int> { 2 } : std::vector<int> { 2, 1 };
    auto blocksOr = [onlyBlock] (std::vector<int> sizes) { return onlyBlock > 0 ? std::vector<int> { onlyBlock } : sizes; };
    const auto blockSizes = blocksOr (quick ? std::vector<int> { 512 } : std::vector<int> { 32, 128, 512, 4096 });

    if (peer)
    {
        std::vector<Configuration> compared;
        for (size_t c = 0; c < 3; ++c)
            if (only.isEmpty() || juce::String (configurations[c].name).startsWith (only))
                compared.push_back (configurations[c]);
        return compareWithPeer (rates, blocksOr (quick ? std::vector<int> { 512 } : std::vector<int> { 32, 128, 512 }),
                                runs, seconds, compared);
    }

    std::printf ("instruction path: %s\n", truko::nameOf (truko::activeInstructionPath()));
    std::printf ("%-24s %7s %4s %6s %12s %12s\n", "configuration", "rate", "ch", "block", "ns/frame", "x realtime");
    for (const auto& config : configurations)
        if (only.isEmpty() || juce::String (config.name).startsWith (only))
        for (auto rate : rates)
            for (auto channels : channelCounts)
                for (auto block : blockSizes)
                {
                    const auto best = bestOf (runs, [&] { return measure (config, rate, channels, block, seconds); });
                    const auto realtime = 1.0e9 / (best * rate);
                    std::printf ("%-24s %7.0f %4d %6d %12.1f %12.0f\n", config.name, rate, channels, block, best, realtime);
                    std::fflush (stdout);
                }
    return 0;
}
