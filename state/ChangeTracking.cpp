/*
 * Keeps reference values for each of two slots and a bit mask of the parameters that now differ
 * from them. Values are compared by the text they would show, so a movement too small to see is no
 * change. The parameter table supplies the bit order and the way of comparing. The listener flips
 * single bits of the active slot as parameters move, while recomputeDirtyMask rebuilds a whole
 * mask. Both need a valid baseline first and leave the mask alone without one.
 */
#include "state/ChangeTracking.h"

#include "state/Parameters.h"

#include <cstdio>

namespace truko
{
// Built once from the parameter table and indexed by tracking bit, not by row: the output gain is
// the third row but sits at index 4. A bit that no row claims would leave a null pointer here, so
// the bits must run from 0 to 13 without a gap.
const std::array<const char*, numTrackedParameters>& trackedParameterIds()
{
    static const std::array<const char*, numTrackedParameters> ids = []
    {
        std::array<const char*, numTrackedParameters> list {};
        for (const auto& facts : parameterTable())
            if (facts.trackingBit >= 0 && facts.trackingBit < numTrackedParameters)
                list[(size_t) facts.trackingBit] = facts.id;
        return list;
    }();
    return ids;
}

const std::array<ComparedAs, numTrackedParameters>& trackedComparisons()
{
    static const std::array<ComparedAs, numTrackedParameters> comparisons = []
    {
        std::array<ComparedAs, numTrackedParameters> list {};
        for (const auto& facts : parameterTable())
            if (facts.trackingBit >= 0 && facts.trackingBit < numTrackedParameters)
                list[(size_t) facts.trackingBit] = facts.comparedAs;
        return list;
    }();
    return comparisons;
}

namespace
{
    ComparedAs comparedAsFor (const juce::String& id) noexcept
    {
        const auto* facts = findParameterFacts (id);
        return facts != nullptr ? facts->comparedAs : ComparedAs::twoDecimals;
    }
}

TrackingText makeTrackingText (ComparedAs how, float x) noexcept
{
    TrackingText t;
    const auto integer = [&] { std::snprintf (t.text, sizeof (t.text), "%d", juce::roundToInt (x)); };
    const auto off = [&] { std::snprintf (t.text, sizeof (t.text), "OFF"); };

    // The text sets the tolerance: 1.001 and 1.004 both give 1.00, and a whole-number parameter at
    // 49.6 or 50.4 gives 50 for both. An off filter gives OFF whatever number it holds.
    switch (how)
    {
        case ComparedAs::twoDecimals: std::snprintf (t.text, sizeof (t.text), "%.2f", (double) x); break;
        case ComparedAs::wholeNumber: integer(); break;
        case ComparedAs::highPass:    FilterMapping::isHpfOn (x) ? integer() : off(); break;
        case ComparedAs::lowPass:     FilterMapping::isLpfOn (x) ? integer() : off(); break;
    }
    return t;
}

TrackingText makeTrackingText (const juce::String& id, float x) noexcept
{
    return makeTrackingText (comparedAsFor (id), x);
}

juce::String trackingText (const juce::String& id, float x)
{
    return makeTrackingText (id, x).text;
}

bool valuesMatch (const juce::RangedAudioParameter* parameter, ComparedAs how, float a, float b) noexcept
{
    if (parameter == nullptr)
        return std::abs (a - b) <= 0.000001f;
    return makeTrackingText (how, parameter->convertFrom0to1 (a)) == makeTrackingText (how, parameter->convertFrom0to1 (b));
}

//==============================================================================
ChangeTracker::ChangeTracker (juce::AudioProcessorValueTreeState& apvts, const StateChangeGate& g,
                              const std::atomic<bool>& aActive, StateNotifications& n)
    : parameters (apvts), gate (g), slotAActive (aActive), notifications (n)
{
    // Looking the parameters up once lets the listener reach them by bit later, without a search
    // in the tree on the audio thread.
    const auto& ids = trackedParameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        trackedParameters[i] = parameters.getParameter (ids[i]);
        parameters.addParameterListener (ids[i], &listener);
    }
}

ChangeTracker::~ChangeTracker()
{
    for (auto* id : trackedParameterIds())
        parameters.removeParameterListener (id, &listener);
}

std::vector<float> ChangeTracker::getBaseline (int slot) const
{
    std::vector<float> values;
    for (const auto& v : baseline[index (slot)])
        values.push_back (v.load());
    return values;
}

float ChangeTracker::currentNormalised (int parameterIndex) const
{
    auto* p = trackedParameters[(size_t) parameterIndex];
    return p != nullptr ? clampNormalised (p->getValue()) : 0.0f;
}

void ChangeTracker::captureBaseline (int slot)
{
    const auto s = index (slot);
    // The depth counter and the window both make trackParameterChange ignore changes while the
    // values are copied one by one. Clearing the window at the end also ends one that an earlier
    // suppressFor call opened.
    ++baselineCaptureDepth;
    suppressFor (80);
    for (int i = 0; i < numTrackedParameters; ++i)
        baseline[s][(size_t) i] = currentNormalised (i);
    baselineValid[s] = true;
    --baselineCaptureDepth;
    trackingSuppressedUntil = 0;
}

void ChangeTracker::ensureBaseline (int slot)
{
    if (! isBaselineValid (slot))
        captureBaseline (slot);
}

void ChangeTracker::recomputeDirtyMask (int slot)
{
    const auto s = index (slot);
    if (! baselineValid[s])
        return;

    juce::uint32 mask = 0;
    for (int i = 0; i < numTrackedParameters; ++i)
        if (auto* p = trackedParameters[(size_t) i])
            if (! truko::valuesMatch (p, trackedComparisons()[(size_t) i], currentNormalised (i), baseline[s][(size_t) i]))
                mask |= 1u << i;

    // exchange hands back the old mask, so a notification goes out only on a real difference. With
    // the input gain and the drive changed, the mask is 1 | 2 = 3.
    if (dirtyMask[s].exchange (mask) != mask)
        notifyDirty();
}

void ChangeTracker::markLoaded (int slot)
{
    const auto s = index (slot);
    captureBaseline ((int) s);
    dirtyMask[s] = 0;
    notifyDirty();
}

void ChangeTracker::setFromElsewhere (int slot, bool dirty, bool valid, const std::vector<float>& values)
{
    const auto s = index (slot);
    for (size_t i = 0; i < (size_t) numTrackedParameters; ++i)
        baseline[s][i] = i < values.size() ? clampNormalised (values[i]) : 0.0f;
    baselineValid[s] = valid;
    // Without a valid baseline there is nothing to differ from, so the slot is stored as clean.
    dirtyMask[s] = (valid && dirty) ? 1u : 0u;
}

void ChangeTracker::restore (int slot, juce::uint32 mask, const std::optional<Baseline>& values) noexcept
{
    const auto s = index (slot);
    dirtyMask[s] = mask;
    if (values)
        for (size_t i = 0; i < values->size(); ++i)
            baseline[s][i] = (*values)[i];
    baselineValid[s] = values.has_value();
}

void ChangeTracker::suppressFor (int milliseconds)
{
    // The later of two deadlines wins: at counter 1000 a call with 80 sets 1080, and a call with
    // 20 at 1010 asks for 1030 and changes nothing. Zero or less gives a deadline of now, which
    // suppresses nothing.
    const auto t = now();
    auto target = milliseconds > 0 ? t + (juce::uint32) milliseconds : t;
    if (target == 0)
        target = 1; // 0 means "not suppressed"
    // A deadline already passed counts as none, however long ago it was.
    const auto current = trackingSuppressedUntil.load();
    if (current == 0 || ! isLater (current, t) || isLater (target, current))
        trackingSuppressedUntil = target;
}


void ChangeTracker::trackParameterChange (const juce::String& id, float newPlainValue) noexcept
{
    if (gate.isReplacing() || baselineCaptureDepth.load() > 0)
        return;
    const auto suppressedUntil = trackingSuppressedUntil.load();
    if (suppressedUntil != 0 && isLater (suppressedUntil, now()))
        return;

    const auto& ids = trackedParameterIds();
    int bit = -1;
    for (int i = 0; i < numTrackedParameters && bit < 0; ++i)
        if (id == ids[(size_t) i])
            bit = i;
    if (bit < 0)
        return;

    const auto s = activeIndex();
    auto* p = trackedParameters[(size_t) bit];
    if (! baselineValid[s].load() || p == nullptr)
        return;

    // The plain value from the callback is brought to 0..1 so that it is on the same scale as the
    // baseline.
    const auto value = clampNormalised (p->convertTo0to1 (newPlainValue));
    const auto matches = truko::valuesMatch (p, trackedComparisons()[(size_t) bit], value, baseline[s][(size_t) bit].load());
    const auto flag = 1u << bit;
    // Only this parameter's bit is touched, in one atomic step, so a change to another bit on
    // another thread is not lost. If the mask was 5 and bit 2 now matches, before is 5 and after
    // is 1, and a notification goes out; a repeat leaves 1 and stays quiet.
    const auto before = matches ? dirtyMask[s].fetch_and (~flag) : dirtyMask[s].fetch_or (flag);
    const auto after = matches ? (before & ~flag) : (before | flag);
    if (before != after)
        notifyDirty();
}
} // namespace truko
