/*
 * Plays a steady sine through a freshly loaded plug-in for each combination of oversampling
 * choice, voicing and drive, then splits the output's spectrum into energy near multiples of the
 * tone and everything else. printTable drives the work: throughPlugin returns the settled output
 * and aliasingDb turns it into one figure. An empty result stands for a module that did not load
 * and is printed as NaN. The peer, where it is built in, gets the same tone and the same analysis,
 * but from a single pass used for both frequency limits.
 */
#include "Aliasing.h"

#include "tools/render/HostedPlugin.h"
#if TRUKO_BENCH_PEER
 #include "PeerPlugin.h"
#endif

#include <cstdio>

#include <juce_dsp/juce_dsp.h>

namespace
{
constexpr double rate = 44100.0;
constexpr double toneHz = 4000.0;
constexpr int fftOrder = 16;
constexpr int fftSize = 1 << fftOrder;
constexpr int settle = 8192;   // samples let through before the window

std::vector<float> testTone (int length)
{
    std::vector<float> tone ((size_t) length);
    for (int i = 0; i < length; ++i)
        tone[(size_t) i] = (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * toneHz * i / rate));
    return tone;
}

// Non-harmonic energy over harmonic energy, in dB, of fftSize samples from `start`: up to the
// host's Nyquist frequency, or up to `topHz`.
double aliasingDb (const std::vector<float>& signal, int start, double topHz = rate / 2.0)
{
    juce::dsp::FFT fft (fftOrder);
    // JUCE's frequency-only transform works in place and needs twice fftSize floats; the
    // magnitudes end up at the front.
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    for (int i = 0; i < fftSize; ++i)
    {
        // Blackman window.
        const auto x = juce::MathConstants<double>::twoPi * i / (fftSize - 1);
        const auto w = 0.42 - 0.5 * std::cos (x) + 0.08 * std::cos (2.0 * x);
        data[(size_t) i] = (float) (signal[(size_t) (start + i)] * w);
    }
    fft.performFrequencyOnlyForwardTransform (data.data());

    double harmonic = 0.0, other = 0.0;
    for (int bin = 0; bin <= fftSize / 2; ++bin)
    {
        const auto hz = bin * rate / fftSize;
        if (hz > topHz)
            break;
        // With a 4 kHz tone at 44.1 kHz, the seventh harmonic (28 kHz) folds to 16.1 kHz. The
        // nearest multiple is 16 kHz, 100 Hz away, so it counts as `other`. Bins within 30 Hz of 0
        // Hz round to multiple zero, so a DC offset counts as harmonic.
        const auto nearest = std::round (hz / toneHz) * toneHz;
        const auto power = (double) data[(size_t) bin] * data[(size_t) bin];
        (std::abs (hz - nearest) <= 30.0 ? harmonic : other) += power;
    }
    // Both sums are powers, hence 10 and not 20: `other` at a thousandth of `harmonic` gives -30
    // dB. The window's gain cancels in the ratio.
    return 10.0 * std::log10 (other / harmonic);
}

struct Choice
{
    const char* name;
    const char* oversampling;
    const char* renderOversampling;
    bool offline;
};

const Choice choices[] = {
    { "Off", "Off", "Same", false },
    { "2x", "2x", "Same", false },
    { "4x", "4x", "Same", false },
    { "8x", "8x", "Same", false },
    { "bounce 16x", "Off", "16x", true },
};

void setByText (render::HostedPlugin& hosted, const char* id, const juce::String& text)
{
    if (auto* p = hosted.findParameter (id))
    {
        // Both calls speak the normalised 0 to 1 value, so the text is parsed by the parameter
        // itself. An id the module lacks is skipped.
        p->setValueNotifyingHost (p->getValueForText (text));
    }
}

// The tone through the built VST3 module with a choice, a voicing and a drive, from where the
// pedal has settled (the reported latency taken out); empty if the module cannot be loaded.
std::vector<float> throughPlugin (const Choice& choice, const char* voicing, float drive)
{
    juce::String error;
    auto hosted = render::HostedPlugin::load (render::defaultPluginBundle(), rate, 512, error);
    if (hosted == nullptr)
        return {};
    auto& plugin = hosted->instance();
    setByText (*hosted, "trukoSwitch", voicing);
    setByText (*hosted, "trukoDrive", juce::String (drive, 2));
    setByText (*hosted, "oversampling", choice.oversampling);
    setByText (*hosted, "renderOversampling", choice.renderOversampling);
    // The offline flag and the parameters go in before prepareToPlay, and the latency is read
    // after it, so that it belongs to this choice.
    plugin.setNonRealtime (choice.offline);
    plugin.prepareToPlay (rate, 512);

    const auto latency = plugin.getLatencySamples();
    // The loop runs whole blocks only, so up to 511 samples at the end stay the dry tone. The
    // spare 512 keep them out of the window: at a latency of 100, 74,240 of 74,340 samples are
    // processed, which leaves 65,948 after the cut for the 65,536 needed.
    const auto length = settle + fftSize + latency + 512;
    auto signal = testTone (length);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start + 512 <= length; start += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data() + start, 512);
        plugin.processBlock (buffer, midi);
        // The left output overwrites input that has already been read, so one vector serves for
        // both.
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + 512, signal.begin() + start);
    }
    plugin.releaseResources();
    signal.erase (signal.begin(), signal.begin() + settle + latency);
    return signal;
}

void printTable (const char* title, double topHz)
{
    std::printf ("%s\n%-12s %12s %12s %12s %12s\n", title, "", "TRUKO d5", "TRUKO d10", "TRUKONE d5", "TRUKONE d10");
    for (const auto& choice : choices)
    {
        std::printf ("%-12s", choice.name);
        for (auto* voicing : { "TRUKO", "TRUKONE" })
            for (auto drive : { 5.0f, 10.0f })
            {
                // A new instance per cell, so no filter state or setting carries over from the
                // previous one.
                const auto out = throughPlugin (choice, voicing, drive);
                std::printf (" %12.1f", out.empty() ? std::nan ("") : aliasingDb (out, 0, topHz));
            }
        std::printf ("\n");
        std::fflush (stdout);
    }
}
} // namespace

int measureAliasing (int, double)
{
    std::printf ("Aliasing: a 4 kHz sine at -6 dBFS, 44.1 kHz, through the VST3 module; energy that is not a harmonic\n"
                 "over the energy of the harmonics (dB; Blackman window, %d points, +-30 Hz per harmonic).\n\n", fftSize);
    printTable ("Up to 22.05 kHz:", rate / 2.0);
    printTable ("\nUp to 20 kHz (the audible band):", 20000.0);

#if TRUKO_BENCH_PEER
    std::string error;
    if (auto peer = PeerPlugin::load (rate, 512, error))
    {
        // The peer's output keeps its settling part, so the analysis starts at `settle`; the input
        // is exactly long enough for one window from there.
        auto out = peer->process (testTone (settle + fftSize));
        std::printf ("\npeer: %.1f up to 22.05 kHz, %.1f up to 20 kHz (%s at its defaults)\n", aliasingDb (out, settle),
                     aliasingDb (out, settle, 20000.0), PeerPlugin::uri());
    }
    else
    {
        std::printf ("peer: not measured (%s)\n", error.c_str());
    }
#else
    std::printf ("peer: not measured (this benchmark was built without lilv)\n");
#endif
    return 0;
}
