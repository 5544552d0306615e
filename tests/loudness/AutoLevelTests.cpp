// Auto Level measured as a listener's meter measures it: program material through the built
// VST3 module (hosted as a DAW hosts it), the loudness of what comes out against the loudness of
// what went in, by libebur128 (ITU-R BS.1770), not by the plug-in's own follower.

#include <gtest/gtest.h>

#include "tools/common/LoudnessMeter.h"
#include "tools/common/PlayThrough.h"

#include <functional>

using namespace trukotools;

namespace
{
juce::File drumLoopFile() { return juce::File (TRUKO_SOURCE_DIR).getChildFile ("resources/demo/drum-loop.wav"); }

struct Setting
{
    const char* parameter;
    juce::String text;
};

// Called before each block with the block's start (seconds): automation, as a host sends it.
using Automation = std::function<void (render::HostedPlugin&, double)>;

void set (render::HostedPlugin& plugin, const char* parameter, const juce::String& text)
{
    ASSERT_TRUE (setByText (plugin, parameter, text)) << parameter;
}

// The material through the built module with Level and Output at 0 dB and Global Mix at 100 %
// (the defaults) and the settings given.
Stereo throughPlugin (const Stereo& input, const std::vector<Setting>& settings, const Automation& automation = {})
{
    juce::String error;
    auto plugin = render::HostedPlugin::load (render::defaultPluginBundle(), input.rate, 512, error);
    EXPECT_NE (plugin, nullptr) << error;
    if (plugin == nullptr)
        return {};
    for (const auto& s : settings)
        set (*plugin, s.parameter, s.text);
    return playThrough (*plugin, input, automation ? [&] (double t) { automation (*plugin, t); } : std::function<void (double)> {});
}

std::vector<Setting> withAutoLevel (std::vector<Setting> settings)
{
    settings.push_back ({ "Auto Level", "On" });
    return settings;
}

struct Material
{
    const char* name;
    Stereo signal;
};

std::vector<Material> accuracyMaterial()
{
    return { { "drum loop", drumLoop (drumLoopFile(), 12.0) },
             { "pink noise at -30 dBFS", pinkNoise (12.0, -30.0) },
             { "pink noise at -18 dBFS", pinkNoise (12.0, -18.0) },
             { "pink noise at -6 dBFS", pinkNoise (12.0, -6.0) },
             { "bass line", bassLine (12.0) },
             { "sine at 100 Hz", sine (100.0, 12.0, -18.0) },
             { "sine at 1 kHz", sine (1000.0, 12.0, -18.0) } };
}

// The integrated loudness of the output minus that of the input, after the first 3 s.
double integratedDifference (const Stereo& input, const Stereo& output)
{
    return measureLoudness (output, 3.0).integrated - measureLoudness (input, 3.0).integrated;
}
} // namespace

// With Auto Level on, what comes out is as loud as what goes in, within half a loudness unit,
// whatever the material, drive and voicing (without it, the same table spans about -2.5 to +12
// LU).
TEST (AutoLevel, TheOutputIsAsLoudAsTheInputAtEveryDriveAndVoicing)
{
    for (const auto& material : accuracyMaterial())
        for (auto* voicing : { "TRUKO", "TRUKONE" })
            for (auto* drive : { "0", "2.5", "5", "7.5", "10" })
            {
                const auto output = throughPlugin (material.signal, withAutoLevel ({ { "Mode", voicing }, { "Drive", drive } }));
                EXPECT_NEAR (integratedDifference (material.signal, output), 0.0, 0.5)
                    << material.name << ", " << voicing << " at drive " << drive;
            }
}

// The same with the filters in either place (they belong to the pedal stage), both at once, and
// with HQ: every material, drive and voicing of the table above.
TEST (AutoLevel, FiltersInEitherPlaceAndHqAreLevelledToo)
{
    const std::vector<std::vector<Setting>> variants {
        { { "HPF", "300" }, { "Filters Placement", "Pre Pedal" } },
        { { "HPF", "300" }, { "Filters Placement", "Post Pedal" } },
        { { "LPF", "3000" }, { "Filters Placement", "Pre Pedal" } },
        { { "LPF", "3000" }, { "Filters Placement", "Post Pedal" } },
        { { "HPF", "300" }, { "LPF", "3000" }, { "Filters Placement", "Pre Pedal" } },
        { { "HPF", "300" }, { "LPF", "3000" }, { "Filters Placement", "Post Pedal" } },
        { { "Oversampling", "4x" } },
    };
    for (const auto& material : accuracyMaterial())
        for (const auto& variant : variants)
            for (auto* voicing : { "TRUKO", "TRUKONE" })
                for (auto* drive : { "0", "2.5", "5", "7.5", "10" })
                {
                    auto settings = variant;
                    settings.push_back ({ "Mode", voicing });
                    settings.push_back ({ "Drive", drive });
                    juce::String described;
                    for (const auto& s : variant)
                        described << " " << s.parameter << " " << s.text;
                    const auto output = throughPlugin (material.signal, withAutoLevel (settings));
                    EXPECT_NEAR (integratedDifference (material.signal, output), 0.0, 0.5)
                        << material.name << ", " << voicing << " at drive " << drive << "," << described;
                }
}

// Once settled (its own window and the meter's both full, 6 s), the gain does not pump: the
// output's short-term loudness follows the input's within a range of 1 LU, on the drum loop and
// on a longer piece of music.
TEST (AutoLevel, ItDoesNotPump)
{
    const Material materials[] = { { "drum loop", drumLoop (drumLoopFile(), 20.0) }, { "music", musicLikePiece (drumLoopFile()) } };
    for (const auto& material : materials)
        for (auto* voicing : { "TRUKO", "TRUKONE" })
            for (auto* drive : { "5", "10" })
            {
                const auto output = throughPlugin (material.signal, withAutoLevel ({ { "Mode", voicing }, { "Drive", drive } }));
                const auto in = measureLoudness (material.signal), out = measureLoudness (output);
                double lowest = HUGE_VAL, highest = -HUGE_VAL;
                for (double t = 6.0; t <= material.signal.seconds(); t += 0.1)
                {
                    const auto difference = out.shortTermAt (t) - in.shortTermAt (t);
                    lowest = std::min (lowest, difference);
                    highest = std::max (highest, difference);
                }
                EXPECT_LE (highest - lowest, 1.0) << material.name << ", " << voicing << " at drive " << drive << ": "
                                                  << lowest << " .. " << highest << " LU";
            }
}

// A song whose level changes from section to section (the pedal adds more to a quiet passage
// than to a loud one): the gain follows each change, and once the follower's window and the
// meter's have both passed it (6 s), the output is as loud as the input again.
TEST (AutoLevel, ItFollowsTheSectionsOfASong)
{
    std::vector<double> sections;
    const auto input = songWithSections (drumLoopFile(), sections);
    for (auto* voicing : { "TRUKO", "TRUKONE" })
        for (auto* drive : { "5", "10" })
        {
            const auto output = throughPlugin (input, withAutoLevel ({ { "Mode", voicing }, { "Drive", drive } }));
            const auto in = measureLoudness (input), out = measureLoudness (output);
            for (auto start : sections)
                for (double t = start + 6.0; t < start + 12.0 && t <= input.seconds(); t += 0.1)
                    EXPECT_NEAR (out.shortTermAt (t) - in.shortTermAt (t), 0.0, 0.5)
                        << voicing << " at drive " << drive << ", " << t - start << " s into the section from " << start << " s";
        }
}

// A passage 25 dB quieter than the one before it (a breakdown, or Input turned down): it is
// judged once it has lasted, not left out as a tail, and followed.
TEST (AutoLevel, AMuchQuieterPassageIsFollowedToo)
{
    auto input = pinkNoise (8.0, -12.0);
    input.append (pinkNoise (16.0, -37.0, 44100.0, 2));
    for (auto* voicing : { "TRUKO", "TRUKONE" })
    {
        const auto output = throughPlugin (input, withAutoLevel ({ { "Mode", voicing }, { "Drive", "5" } }));
        const auto in = measureLoudness (input), out = measureLoudness (output);
        for (double t = 8.0 + 9.0; t <= input.seconds(); t += 0.1)
            EXPECT_NEAR (out.shortTermAt (t) - in.shortTermAt (t), 0.0, 0.5) << voicing << " at " << t << " s";
    }
}

// Drive swept from 0 to 10 in 2 s on pink noise: the output never gets more than 1.5 LU louder
// than the input, and 3 s after the sweep it is within half a unit again.
TEST (AutoLevel, ADriveSweepDoesNotMakeItLouder)
{
    const auto input = pinkNoise (16.0, -18.0);
    for (auto* voicing : { "TRUKO", "TRUKONE" })
    {
        const auto output = throughPlugin (input, withAutoLevel ({ { "Mode", voicing }, { "Drive", "0" } }),
                                           [] (render::HostedPlugin& plugin, double t)
                                           {
                                               const auto drive = juce::jlimit (0.0, 10.0, (t - 6.0) * 5.0);
                                               set (plugin, "Drive", juce::String (drive, 2));
                                           });
        const auto in = measureLoudness (input), out = measureLoudness (output);
        for (double t = 3.0; t <= input.seconds(); t += 0.1)
        {
            const auto difference = out.shortTermAt (t) - in.shortTermAt (t);
            EXPECT_LE (difference, 1.5) << voicing << " at " << t << " s";
            if (t >= 11.0)
            {
                EXPECT_NEAR (difference, 0.0, 0.5) << voicing << " at " << t << " s";
            }
        }
    }
}

// Music, 5 s of silence, music again: the gain holds through the pause, so what follows it is
// neither a burst nor a dip made by the gain. Every moment of the first 400 ms after it is,
// within 0.5 LU, what the pedal stage gives with the gain it had before the pause (the same
// render with Auto Level off, times that gain; the new steps after the pause move it only a
// little), and never louder than the input by more than 1.5 LU; at 400 ms it is as loud as the
// input. (In the first 100 ms the pedal's own tone may leave the output
// quieter than the input: TRUKO cuts the low end a kick drum starts with, and the momentary
// window then holds little but that kick.)
TEST (AutoLevel, APauseNeitherMovesTheGainNorBurstsAfterIt)
{
    constexpr double before = 8.0;
    auto input = drumLoop (drumLoopFile(), before);
    const auto resumeAt = input.seconds() + 5.0;
    input.append (silence (5.0));
    input.append (drumLoop (drumLoopFile(), 4.0));
    const auto in = measureLoudness (input, 0.0, 0.01);
    for (auto* voicing : { "TRUKO", "TRUKONE" })
        for (auto* drive : { "2.5", "7.5" })
        {
            SCOPED_TRACE (juce::String (voicing) + " at drive " + drive);
            const auto levelled = measureLoudness (throughPlugin (input, withAutoLevel ({ { "Mode", voicing }, { "Drive", drive } })), 0.0, 0.01);
            const auto plain = measureLoudness (throughPlugin (input, { { "Mode", voicing }, { "Drive", drive } }), 0.0, 0.01);
            // The gain before the pause: the input's loudness over the stage's over its last 3 s.
            const auto heldGainDb = in.shortTermAt (before) - plain.shortTermAt (before);
            for (double t = resumeAt + 0.01; t <= resumeAt + 0.4; t += 0.01)
            {
                EXPECT_NEAR (levelled.momentaryAt (t), plain.momentaryAt (t) + heldGainDb, 0.5) << t - resumeAt << " s after the pause";
                EXPECT_LE (levelled.momentaryAt (t) - in.momentaryAt (t), 1.5) << t - resumeAt << " s after the pause";
            }
            EXPECT_NEAR (levelled.momentaryAt (resumeAt + 0.4) - in.momentaryAt (resumeAt + 0.4), 0.0, 1.5);
        }
}
