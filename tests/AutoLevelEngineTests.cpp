// The Auto Level follower on its own: a stage's input and output handed to it, the gain it puts
// on the output. (How loud the plug-in's output is against its input, measured with an
// independent meter, is tested through the built module in tests/loudness.)

#include <gtest/gtest.h>

#include "engine/AutoLevel.h"
#include "engine/SignalChain.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Followed
{
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

// A stage that makes its input `stageGain` times louder, noise as input, through the follower
// in blocks of `block`; the output after the gain.
Followed followed (float stageGain, float inputAmplitude, double seconds, int block, truko::AutoLevel& autoLevel)
{
    const auto n = (int) (seconds * rate);
    Followed r;
    juce::Random random (5);
    for (int i = 0; i < n; ++i)
    {
        r.inLeft.push_back (inputAmplitude * (random.nextFloat() * 2.0f - 1.0f));
        r.inRight.push_back (inputAmplitude * (random.nextFloat() * 2.0f - 1.0f));
    }
    r.outLeft = r.inLeft;
    r.outRight = r.inRight;
    for (int i = 0; i < n; ++i)
    {
        r.outLeft[(size_t) i] *= stageGain;
        r.outRight[(size_t) i] *= 0.5f * stageGain;   // the image: right half as loud
    }
    // Blocks longer than a chunk go in chunks, as the chain hands them over.
    for (int start = 0; start < n;)
    {
        const auto m = std::min ({ block, n - start, truko::maxChunkSamples });
        const float* in[2] = { r.inLeft.data() + start, r.inRight.data() + start };
        float* out[2] = { r.outLeft.data() + start, r.outRight.data() + start };
        autoLevel.process (in, out, 2, m, false);
        start += m;
    }
    return r;
}

truko::AutoLevel switchedOn()
{
    truko::AutoLevel a;
    a.prepare (rate);
    a.setEnabled (true);
    return a;
}
} // namespace

TEST (AutoLevelFollower, TakesBackWhatTheStageAddsWithOneGainForBothChannels)
{
    auto autoLevel = switchedOn();
    const auto r = followed (4.0f, 0.1f, 4.0, 512, autoLevel);
    // What the stage adds to both channels' powers summed (16 and 4 times theirs: +10 dB) taken
    // back once the window is full.
    EXPECT_NEAR (autoLevel.currentGainDb(), -10.0f, 0.1f);
    // The image stays: right stays half of left's gain, sample for sample.
    for (size_t i = 0; i < r.outLeft.size(); i += 997)
        if (std::abs (r.inLeft[i]) > 1.0e-3f && std::abs (r.inRight[i]) > 1.0e-3f)
        {
            EXPECT_NEAR ((r.outRight[i] / r.inRight[i]) / (r.outLeft[i] / r.inLeft[i]), 0.5f, 1.0e-4f) << i;
        }
}

TEST (AutoLevelFollower, TheSameGainAtEveryBlockSize)
{
    std::vector<Followed> runs;
    for (int block : { 1, 37, 128, 512 })
    {
        auto autoLevel = switchedOn();
        runs.push_back (followed (2.5f, 0.2f, 1.5, block, autoLevel));
    }
    for (size_t k = 1; k < runs.size(); ++k)
        EXPECT_EQ (runs[k].outLeft, runs[0].outLeft) << k;
}

TEST (AutoLevelFollower, SilenceAndQuietInputNeverBringMakeUp)
{
    // Nothing measured yet, and input below the gate: the gain stays at one, however quiet the
    // stage's output.
    auto silent = switchedOn();
    followed (0.001f, 0.0f, 2.0, 512, silent);
    EXPECT_EQ (silent.currentGainDb(), 0.0f);
    auto belowTheGate = switchedOn();
    followed (0.01f, 1.0e-5f, 2.0, 512, belowTheGate);
    EXPECT_EQ (belowTheGate.currentGainDb(), 0.0f);

    // Above the gate, make-up stops at +24 dB.
    auto quietStage = switchedOn();
    followed (0.001f, 0.1f, 4.0, 512, quietStage);
    EXPECT_NEAR (quietStage.currentGainDb(), 24.0f, 0.01f);
}

TEST (AutoLevelFollower, SwitchedOffItGlidesToOneAndLeavesTheStageAlone)
{
    auto autoLevel = switchedOn();
    followed (4.0f, 0.1f, 4.0, 512, autoLevel);
    ASSERT_LT (autoLevel.currentGainDb(), -9.0f);
    autoLevel.setEnabled (false);
    EXPECT_TRUE (autoLevel.isActive());
    // 30 ms later it is done, and from then on the samples pass untouched.
    auto glide = followed (4.0f, 0.1f, 0.03, 512, autoLevel);
    EXPECT_FALSE (autoLevel.isActive());
    EXPECT_EQ (autoLevel.currentGainDb(), 0.0f);
    for (size_t i = 1; i < glide.outLeft.size(); ++i)
        EXPECT_LE (std::abs (glide.outLeft[i] / glide.inLeft[i] - glide.outLeft[i - 1] / glide.inLeft[i - 1]), 0.01f) << "no step at " << i;
}

// Switched on again while it glides back to one, it carries on from the gain it has: no step.
TEST (AutoLevelFollower, SwitchedOnAgainDuringTheGlideItDoesNotJump)
{
    auto autoLevel = switchedOn();
    followed (4.0f, 0.1f, 4.0, 512, autoLevel);
    autoLevel.setEnabled (false);
    auto before = followed (4.0f, 0.1f, 0.01, 512, autoLevel);   // a third of the glide
    const auto gainBefore = before.outLeft.back() / before.inLeft.back();
    autoLevel.setEnabled (true);
    auto after = followed (4.0f, 0.1f, 0.05, 512, autoLevel);
    EXPECT_NEAR (after.outLeft.front() / after.inLeft.front(), gainBefore, 0.01f);
    for (size_t i = 1; i < after.outLeft.size(); ++i)
        EXPECT_LE (std::abs (after.outLeft[i] / after.inLeft[i] - after.outLeft[i - 1] / after.inLeft[i - 1]), 0.01f) << i;
}

// With Auto Level off the chain is the chain it was: the same samples as a chain that never had
// it switched on, and switching it on and off again leaves it so once the glide is over.
TEST (AutoLevelFollower, OffLeavesTheChainAsItWas)
{
    truko::ChainParameters params;
    params.drive = 8.0f;
    auto render = [&] (bool onForAWhile)
    {
        truko::SignalChain chain;
        chain.prepare ({ rate, 256, 2 }, params);
        juce::AudioBuffer<float> buffer (2, 256);
        std::vector<float> out;
        for (int block = 0; block < 400; ++block)
        {
            auto p = params;
            p.autoLevel = onForAWhile && block >= 50 && block < 150;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * (float) std::sin (0.03 * (block * 256 + i) * (ch + 1)));
            chain.setTargets (p, 2, rate);
            chain.process (buffer, 2, 256);
            if (block >= 200)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        }
        return out;
    };
    EXPECT_EQ (render (true), render (false));
}

// The weighting is BS.1770's: at 48 kHz, sines come out of it (its constant gain put back) as
// loud as through the filters the recommendation lists, from below the high-pass to the top.
TEST (AutoLevelFollower, WeighsAsTheRecommendationsFiltersDo)
{
    const auto response = [] (double hz)
    {
        using C = std::complex<double>;
        const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate);   // z^-1
        const auto section = [z] (double b0, double b1, double b2, double a1, double a2)
        { return (b0 + b1 * z + b2 * z * z) / (C (1.0) + a1 * z + a2 * z * z); };
        return std::abs (section (1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585)
                         * section (1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621));
    };
    truko::KWeighting weighting;
    weighting.prepare (rate);
    for (double hz : { 20.0, 38.0, 100.0, 500.0, 1000.0, 1500.0, 3000.0, 10000.0, 20000.0 })
    {
        weighting.reset();
        const auto settle = (int) rate, length = (int) rate;
        double energy = 0.0;
        for (int i = 0; i < settle + length; ++i)
        {
            const auto x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            alignas (16) float y[4];
            weighting.process (truko::Lanes::expand (x)).copyToRawArray (y);
            if (i >= settle)
                energy += (double) y[0] * y[0];
        }
        const auto measuredDb = 10.0 * std::log10 (energy / length * weighting.gain() * weighting.gain() / 0.5);
        EXPECT_NEAR (measuredDb, 20.0 * std::log10 (response (hz)), 0.01) << hz << " Hz";
    }
}
