/*
 * Pins down what a host sees of the parameters and what the audio side reads from them. Tests on
 * the fixture each get a fresh Processor and ask its JUCE parameter objects about order, defaults,
 * mapping, snapping and text. The two filter frequencies get the closest look, because each has an
 * off zone at one end of its travel. The chain test goes round the Processor and feeds plain
 * atomics to the reader, and the last test ties the oversampling lists to the code that decodes
 * their indices.
 */
#include "TestHelpers.h"

using namespace trukotest;

namespace
{
struct ParameterFixture : ::testing::Test
{
    Processor processor;

    // Looks the parameter up by ID on each call; the reference belongs to the fixture's processor
    // and ends with the test.
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

// One row of the host's view. The default is in the parameter's own units, not normalised, and
// automatable is left out of a row unless it is false.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* group;
    float defaultValue;
    const char* defaultText;
    bool automatable = true;
};
} // namespace

TEST_F (ParameterFixture, HostSeesEveryParameterInGroupOrderWithDefaults)
{
    // The order of the rows is part of the test: row i is compared with the parameter at index i,
    // so a new parameter put anywhere but last shifts the rows behind it.
    const ExpectedParameter expected[] = {
        { "bypassOn", "Bypass", "general", 0.0f, "Off" },
        { "inputGain", "Input", "general", 0.0f, "0.00" },
        { "outputGain", "Output", "general", 0.0f, "0.00" },
        { "trukoDrive", "Drive", "truko", 5.0f, "5.00" },
        { "trukoSwitch", "Mode", "truko", 0.0f, "TRUKO" },
        { "trukoLevel", "Level", "truko", 0.0f, "0.00" },
        { "limiterButton", "Limiter Mode", "advanced", 0.0f, "Off" },
        { "channelMode", "Channel Mode (ignored in mono)", "advanced", 0.0f, "Stereo" },
        { "hpfHz", "HPF", "advanced", 0.0f, "OFF" },
        { "lpfHz", "LPF", "advanced", 20001.0f, "OFF" },
        { "filterButton", "Filters Placement", "advanced", 0.0f, "Pre Pedal" },
        { "wetPolarity", "Phase Flip", "advanced", 0.0f, "Off" },
        { "msDelayForPhase", "Delay (ms)", "advanced", 0.0f, "0.00" },
        { "globalMix", "Global Mix", "advanced", 100.0f, "100.00" },
        // After the fourteen, so that a host's list keeps its order; the latency follows them,
        // so they are no automation.
        { "oversampling", "Oversampling", "advanced", 0.0f, "Off", false },
        { "renderOversampling", "Render Oversampling", "advanced", 0.0f, "Same", false },
        // Added later, and appended for the same reason.
        { "autoLevel", "Auto Level", "advanced", 0.0f, "Off" },
    };

    const auto& params = processor.getParameters();
    // Stops the test on a mismatch, because the loop below indexes the parameters by the size of
    // this table.
    ASSERT_EQ (params.size(), (int) std::size (expected));

    // The argument false asks for direct children only, so a group nested inside another would not
    // be counted here.
    const auto groups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 3);
    EXPECT_EQ (groups[0]->getID(), "general");
    EXPECT_EQ (groups[0]->getName(), "General");
    EXPECT_EQ (groups[1]->getName(), "Pedal");
    EXPECT_EQ (groups[2]->getName(), "Advanced");

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        // The processor lists its parameters by a base type; the ranged type gives access to the
        // ID.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (e.id);
        EXPECT_EQ (p->getParameterID(), e.id);
        // 100 is the maximum length, well above the longest name in the table, so no name is cut
        // short before the comparison.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_FLOAT_EQ (getPlain (processor, e.id), e.defaultValue);
        EXPECT_EQ (p->getCurrentValueAsText(), e.defaultText);
        EXPECT_EQ (p->isAutomatable(), e.automatable);

        // Stays false when no group has the expected ID as well as when that group lacks the
        // parameter.
        bool inGroup = false;
        for (auto* g : groups)
            if (g->getID() == e.group)
                inGroup = g->getParameters (false).contains (p);
        EXPECT_TRUE (inGroup);
    }

    // These two literals live in the state tree itself, not in a parameter, so the loop above
    // cannot notice a change to them.
    EXPECT_EQ ((int) processor.parameters.state.getProperty ("filterOffSentinelsVersion"), 1);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "TRUKOParamsV1");
}

TEST_F (ParameterFixture, HpfNormalisedMapping)
{
    struct Case { float normalised; float hz; };
    // Up to and including 0.02 the filter is off; the rest is travel. 0.51 is half of it, (0.51 -
    // 0.02) / 0.98 = 0.5, and gives 200 Hz. 0.755 is three quarters and gives 2000 Hz, the
    // geometric middle of 200 and 20000.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.01f, 0.0f }, { 0.02f, 0.0f }, { 0.51f, 200.0f },
                           { 0.755f, 2000.0f }, { 1.0f, 20000.0f } };
    // The tolerance scales with the frequency: 0.2 Hz at 20000 Hz, but zero for the off rows,
    // which must give exactly 0.
    for (auto c : cases)
        EXPECT_NEAR (param ("hpfHz").convertFrom0to1 (c.normalised), c.hz, c.hz * 1.0e-5f) << c.normalised;

    // Just above the off zone the travel starts at 10 Hz.
    EXPECT_NEAR (param ("hpfHz").convertFrom0to1 (0.0201f), 10.0f, 0.05f);
}

TEST_F (ParameterFixture, LpfNormalisedMapping)
{
    struct Case { float normalised; float hz; };
    // The mirror image of the high-pass: the off zone is at the top, from 0.98 inclusive, and off
    // is 20001, one above the highest real frequency. Half of the travel, 0.49 / 0.98, gives 2000
    // Hz here, not 200.
    const Case cases[] = { { 0.0f, 10.0f }, { 0.49f, 2000.0f }, { 0.98f, 20001.0f }, { 1.0f, 20001.0f } };
    for (auto c : cases)
        EXPECT_NEAR (param ("lpfHz").convertFrom0to1 (c.normalised), c.hz, c.hz * 1.0e-5f) << c.normalised;

    float previous = 0.0f;
    // Stops at 0.97: from 0.98 on the value stays at 20001, and the strict comparison would fail.
    for (int i = 0; i < 98; ++i)
    {
        const auto hz = param ("lpfHz").convertFrom0to1 ((float) i / 100.0f);
        EXPECT_GT (hz, previous);
        previous = hz;
    }
}

TEST_F (ParameterFixture, FilterRoundTripsAndInclusiveOffBoundaries)
{
    auto& hpf = param ("hpfHz");
    auto& lpf = param ("lpfHz");

    EXPECT_FLOAT_EQ (hpf.convertFrom0to1 (hpf.convertTo0to1 (200.0f)), 200.0f);
    EXPECT_FLOAT_EQ (lpf.convertFrom0to1 (lpf.convertTo0to1 (200.0f)), 200.0f);
    EXPECT_FLOAT_EQ (hpf.convertTo0to1 (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (lpf.convertTo0to1 (20001.0f), 1.0f);

    // The edge of the travel and the edge of the off zone share one position, and off wins. 10 Hz
    // goes to 0.02, yet 0.02 comes back as 0; likewise 20000 Hz goes to 0.98, which comes back as
    // 20001.
    EXPECT_FLOAT_EQ (hpf.convertTo0to1 (10.0f), 0.02f);
    EXPECT_FLOAT_EQ (hpf.convertFrom0to1 (0.02f), 0.0f);
    EXPECT_FLOAT_EQ (lpf.convertTo0to1 (20000.0f), 0.98f);
    EXPECT_FLOAT_EQ (lpf.convertFrom0to1 (0.98f), 20001.0f);

    // Every integer frequency inside both travels survives a round trip.
    for (int hz = 11; hz < 20000; hz += 7)
    {
        // The loop runs from 11 to 19996, clear of the two edge frequencies that come back as off.
        // An error below half a hertz still rounds to the frequency that went in.
        EXPECT_NEAR (hpf.convertFrom0to1 (hpf.convertTo0to1 ((float) hz)), (float) hz, 0.5f) << hz;
        EXPECT_NEAR (lpf.convertFrom0to1 (lpf.convertTo0to1 ((float) hz)), (float) hz, 0.5f) << hz;
    }
}

TEST_F (ParameterFixture, FilterSnapping)
{
    struct Case { const char* id; float in; float out; };
    // The rows agree with rounding to a whole hertz and then choosing the zone: 9.4 becomes 9,
    // below the travel, so the high-pass is off, while 9.6 becomes 10 and stays on. At the end
    // without an off zone a value is held at the limit: 25000 gives 20000 for the high-pass, 3
    // gives 10 for the low-pass.
    const Case cases[] = { { "hpfHz", 9.4f, 0.0f }, { "hpfHz", 9.6f, 10.0f }, { "hpfHz", 123.4f, 123.0f },
                           { "hpfHz", 25000.0f, 20000.0f }, { "lpfHz", 3.0f, 10.0f }, { "lpfHz", 20000.4f, 20000.0f },
                           { "lpfHz", 20000.6f, 20001.0f }, { "lpfHz", 999.5f, 1000.0f } };
    for (auto c : cases)
        EXPECT_FLOAT_EQ (param (c.id).getNormalisableRange().snapToLegalValue (c.in), c.out) << c.id << " " << c.in;
}

TEST_F (ParameterFixture, FilterTextConversions)
{
    struct ToText { const char* id; float value; const char* text; };
    // The values go in unsnapped, so the text has to apply the same rounding as the snapping:
    // 20000.4 reads 20000, but 20000.6 already reads OFF.
    const ToText toText[] = { { "hpfHz", 0.0f, "OFF" }, { "hpfHz", 9.4f, "OFF" }, { "hpfHz", 9.6f, "10" },
                              { "hpfHz", 200.0f, "200" }, { "lpfHz", 20000.4f, "20000" },
                              { "lpfHz", 20000.6f, "OFF" }, { "lpfHz", 20001.0f, "OFF" }, { "lpfHz", 10.0f, "10" } };
    for (auto c : toText)
        EXPECT_EQ (juce::String (c.id) == "hpfHz" ? truko::FilterMapping::hpfToText (c.value)
                                                   : truko::FilterMapping::lpfToText (c.value),
                   c.text) << c.id << " " << c.value;

    // The parameters show those texts.
    EXPECT_EQ (param ("hpfHz").getText (param ("hpfHz").convertTo0to1 (200.0f), 0), "200");
    // The same normalised 0 is off for the high-pass but the lowest frequency for the low-pass.
    EXPECT_EQ (param ("hpfHz").getText (0.0f, 0), "OFF");
    EXPECT_EQ (param ("lpfHz").getText (1.0f, 0), "OFF");
    EXPECT_EQ (param ("lpfHz").getText (0.0f, 0), "10");

    struct FromText { const char* id; const char* text; float value; };
    // Case and surrounding spaces do not matter. Numbers outside the travel follow the snapping
    // rules, so "5" turns the high-pass off, while "3" is raised to 10 for the low-pass.
    const FromText fromText[] = { { "hpfHz", "Off", 0.0f }, { "hpfHz", "  oFF ", 0.0f }, { "hpfHz", "5", 0.0f },
                                  { "hpfHz", "25000", 20000.0f }, { "hpfHz", "150.4", 150.0f },
                                  { "lpfHz", "3", 10.0f }, { "lpfHz", "20500", 20001.0f },
                                  { "lpfHz", "off", 20001.0f }, { "lpfHz", " 440 ", 440.0f } };
    for (auto c : fromText)
    {
        auto& p = param (c.id);
        // The text is turned into a normalised value, so it is converted back before it is
        // compared in hertz.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (c.text)), c.value) << c.id << " '" << c.text << "'";
    }
}

TEST_F (ParameterFixture, ContinuousParametersKeepEveryValueAHostSends)
{
    // No interval: a value between two shown hundredths stays as it was sent; the text still
    // shows two decimals.
    constexpr float sent = 0.7996369f;
    for (auto* id : { "inputGain", "outputGain", "trukoDrive", "trukoLevel", "globalMix" })
    {
        auto& p = param (id);
        const auto& range = p.getNormalisableRange();
        // JUCE takes an interval of zero to mean no snapping.
        EXPECT_EQ (range.interval, 0.0f) << id;
        p.setValueNotifyingHost (sent);
        const auto plain = processor.parameters.getRawParameterValue (id)->load();
        // The expected value is a straight line between the ends, so a skewed range would fail
        // too. On a range from 0 to 100, for example, the value sent would become 79.96369.
        EXPECT_FLOAT_EQ (plain, range.start + sent * (range.end - range.start)) << id;
        // Guards the test itself: if the value happened to fall on a hundredth, a snapping range
        // would pass unnoticed.
        EXPECT_GT (std::abs (plain * 100.0f - std::round (plain * 100.0f)), 0.01f) << id << ": not a hundredth";
        EXPECT_NEAR (p.getValue(), sent, 1.0e-6f) << id;
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (plain, 2)) << id;
    }
}

TEST_F (ParameterFixture, DelayParameterSnapsToHundredths)
{
    auto& delay = param ("msDelayForPhase");
    // Unlike the parameters above, this one does have an interval. Half way giving 3 of 6 shows
    // that the range has no skew.
    EXPECT_FLOAT_EQ (delay.getNormalisableRange().snapToLegalValue (1.234f), 1.23f);
    EXPECT_FLOAT_EQ (delay.convertFrom0to1 (1.0f), 6.0f);
    EXPECT_FLOAT_EQ (delay.convertFrom0to1 (0.5f), 3.0f);
}

namespace
{
// The field of the chain's values that a parameter feeds, as a number in the parameter's own
// units.
float chainValueOf (const truko::ChainParameters& c, truko::RawParam slot)
{
    using truko::RawParam;
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a parameter is added.
    switch (slot)
    {
        case RawParam::inputGain:       return c.inputGainDb;
        case RawParam::trukoDrive:      return c.drive;
        case RawParam::trukoSwitch:     return (float) c.voicing;
        case RawParam::trukoLevel:      return c.levelDb;
        case RawParam::outputGain:      return c.outputGainDb;
        case RawParam::bypassOn:        return c.bypass ? 1.0f : 0.0f;
        case RawParam::limiterButton:   return (float) c.limiterMode;
        case RawParam::channelMode:     return (float) c.channelMode;
        case RawParam::filterButton:    return c.postPlacement ? 1.0f : 0.0f;
        case RawParam::hpfHz:           return c.hpfHz;
        case RawParam::lpfHz:           return c.lpfHz;
        case RawParam::wetPolarity:     return c.polarityFlip ? 1.0f : 0.0f;
        case RawParam::msDelayForPhase: return c.delayMs;
        // The chain holds the mix as a fraction; the parameter is a percentage.
        case RawParam::globalMix:       return c.mix * 100.0f;
        case RawParam::autoLevel:       return c.autoLevel ? 1.0f : 0.0f;
        case RawParam::oversampling:
        case RawParam::renderOversampling:
        case RawParam::count:           break;
    }
    // Not a number marks a slot that the chain does not read; the test below skips such slots by
    // it.
    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace

// The audio reads the parameters on its own (ChainParameters.h, no parameter objects there):
// each row of the parameter table and that reading agree on the range, the default and what a
// non-finite value becomes.
TEST (ChainParameters, EveryParameterRowIsReadWithItsRangeAndDefault)
{
    // Stands in for the atomics behind real parameters. The pointers in raw refer to this array,
    // so it has to outlive them.
    std::array<std::atomic<float>, (size_t) truko::RawParam::count> storage {};
    truko::RawParameterValues raw {};
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = &storage[i];
    for (const auto& facts : truko::parameterTable())
        storage[(size_t) facts.cacheSlot] = facts.defaultValue;

    for (const auto& facts : truko::parameterTable())
    {
        if (std::isnan (chainValueOf ({}, facts.cacheSlot)))
            continue;   // not the chain's (the oversampling choices)
        SCOPED_TRACE (facts.id);
        struct Case { float written, read; };
        // Both ends pass unchanged. Infinity becomes the default, just as a value that is not a
        // number does, rather than being held at the maximum.
        const Case cases[] = {
            { facts.min, facts.min },
            { facts.max, facts.max },
            { facts.defaultValue, facts.defaultValue },
            { std::numeric_limits<float>::quiet_NaN(), facts.defaultValue },
            { std::numeric_limits<float>::infinity(), facts.defaultValue },
        };
        for (const auto& c : cases)
        {
            storage[(size_t) facts.cacheSlot] = c.written;
            EXPECT_FLOAT_EQ (chainValueOf (truko::readChainParameters (raw), facts.cacheSlot), c.read) << "written " << c.written;
        }
        // Back to the default, so that the next row again differs from the defaults in its own
        // slot only.
        storage[(size_t) facts.cacheSlot] = facts.defaultValue;
    }
}

TEST_F (ParameterFixture, TheOversamplingChoicesAreTheOnesTheAudioReads)
{
    auto* live = dynamic_cast<juce::AudioParameterChoice*> (&param ("oversampling"));
    auto* render = dynamic_cast<juce::AudioParameterChoice*> (&param ("renderOversampling"));
    ASSERT_NE (live, nullptr);
    ASSERT_NE (render, nullptr);
    EXPECT_EQ (live->choices, juce::StringArray ({ "Off", "2x", "4x", "8x" }));
    EXPECT_EQ (render->choices, juce::StringArray ({ "Same", "2x", "4x", "8x", "16x" }));
    // The audio side works with its own counts, so they must match the lists the host shows.
    EXPECT_EQ (live->choices.size(), truko::OversamplingSettings::numLiveChoices);
    EXPECT_EQ (render->choices.size(), truko::OversamplingSettings::numRenderChoices);

    using S = truko::OversamplingSettings;
    struct Case { float live, render; int readLive, readRender; };
    // Indices arrive as floats: 2.4 and 1.6 both round to 2, non-finite values fall back to 0, and
    // the rest are held within each list, so 99 gives 3, the last of the four live choices, and -5
    // gives 0.
    const Case cases[] = { { 0, 0, 0, 0 }, { 3, 4, 3, 4 }, { 2.4f, 1.6f, 2, 2 },
                           { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0, 0 },
                           { 99, -5, 3, 0 } };
    for (const auto& c : cases)
    {
        const auto read = S::fromParameterValues (c.live, c.render);
        EXPECT_EQ (read.live, c.readLive) << c.live;
        EXPECT_EQ (read.render, c.readRender) << c.render;
    }
}
