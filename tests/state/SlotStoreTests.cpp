/*
 * Checks how the two slots keep their values, preset key and dirty mask through edits, switches,
 * copies, resets and preset loads. Edits go through the live parameters and are compared with the
 * active slot's baseline, which sets or clears one mask bit per tracked parameter. A switch stores
 * the live values in the slot being left and applies those of the other, while the bypass belongs
 * to neither. Tests using the fixture start prepared, with slot B already seeded; the others build
 * what they need.
 */
#include "StateTestHelpers.h"

#include "state/SlotStore.h"
#include "state/StateClipboard.h"

using namespace trukotest;

namespace
{
// A processor as a host has it: constructed (default preset in slot A) and prepared once.
struct Slots : ::testing::Test
{
    void SetUp() override
    {
        // The first prepare seeds slot B with the default, so later edits to A do not reach B
        // unless they are copied.
        p.prepareToPlay (48000.0, 256);
    }

    truko::SlotStore& slots() { return p.getSlots(); }

    // Automation as the host delivers it (through the parameter, listeners included).
    void automate (const char* id, float plain) { setPlain (p, id, plain); }

    Processor p;
};

// A global, because the tracking takes its clock as a plain function. A test sets the time before
// it installs the clock.
juce::uint32 fakeNow = 0;
juce::uint32 fakeClock() { return fakeNow; }
} // namespace

TEST_F (Slots, TrackingComparesTheShownTexts)
{
    struct Step { const char* id; float value; juce::uint32 mask; };
    // The steps build on one another in one processor, so a parameter is put back to its baseline
    // text before the next one moves. 5.004 is still shown as 5.00 and leaves the mask at 0, while
    // 5.01 sets bit 1.
    const Step steps[] = {
        { "trukoDrive", 5.004f, 0 },       // still reads 5.00
        { "trukoDrive", 5.01f, 1u << 1 },
        { "trukoDrive", 5.0f, 0 },
        { "hpfHz", 9.0f, 0 },              // any value below 10 reads OFF, like the baseline
        { "hpfHz", 120.0f, 1u << 7 },
        { "hpfHz", 0.0f, 0 },
        { "bypassOn", 1.0f, 0 },           // never tracked
        { "globalMix", 99.6f, 0 },         // rounds to 100
        { "globalMix", 50.0f, 1u << 12 },
    };
    for (const auto& s : steps)
    {
        automate (s.id, s.value);
        EXPECT_EQ (slots().getDirtyMask (0), s.mask) << s.id << " " << s.value;
    }
}

TEST (TrackingText, MatchesTheFrameworksTwoDecimalText)
{
    // About 35800 values on both sides of zero, in a step that does not line up with two decimals,
    // so many roundings are covered. The float cast on both sides makes them format the same
    // number.
    for (double v = -31.0; v < 31.0; v += 0.00173)
        ASSERT_EQ (truko::trackingText ("trukoDrive", (float) v), juce::String ((double) (float) v, 2)) << v;
    // Filter texts act as if rounded to whole hertz before the OFF check: 9.4 becomes 9 and reads
    // OFF, 9.6 becomes 10 and does not. At the upper end 20000.6 becomes 20001, the off value.
    EXPECT_EQ (truko::trackingText ("hpfHz", 9.4f), "OFF");
    EXPECT_EQ (truko::trackingText ("hpfHz", 9.6f), "10");
    EXPECT_EQ (truko::trackingText ("lpfHz", 20000.6f), "OFF");
    EXPECT_EQ (truko::trackingText ("limiterButton", 1.6f), "2");
}

TEST_F (Slots, FirstSwitchToBCopiesAAndSwitchingNeverTouchesTheBypass)
{
    automate ("trukoDrive", 8.0f);
    automate ("bypassOn", 1.0f);
    ASSERT_TRUE (slots().isSlotDirty (0));

    p.switchToSlotB();
    EXPECT_FALSE (p.isStateA());
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 5.0f); // B was seeded at the first prepare, before the edit
    // The bypass was turned on while A was active and has to read the same in both slots.
    EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 1.0f);

    p.switchToSlotA();
    EXPECT_TRUE (p.isStateA());
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 8.0f);
    EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 1.0f);
    EXPECT_TRUE (slots().isSlotDirty (0));
}

TEST (SlotSwitching, ANeverUsedSlotStartsAsACopyAndIsClean)
{
    Processor p; // not prepared: B has not been seeded
    setPlain (p, "trukoLevel", -6.0f);
    const auto version = p.getStateVersion();

    p.switchToSlotB();
    EXPECT_FALSE (p.isStateA());
    EXPECT_FLOAT_EQ (getPlain (p, "trukoLevel"), -6.0f);
    // B starts clean although it took over an edited level from A.
    EXPECT_FALSE (p.getSlots().isSlotDirty (1));
    EXPECT_GT (p.getStateVersion(), version);
}

TEST_F (Slots, SwitchingRestoresEachSlotsValuesAndMask)
{
    automate ("trukoDrive", 3.0f);              // A: dirty (drive)
    p.switchToSlotB();                           // B: the seeded default
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 5.0f);
    EXPECT_FALSE (slots().isSlotDirty (1));
    automate ("globalMix", 20.0f);

    p.switchToSlotA();
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 3.0f);
    EXPECT_FLOAT_EQ (getPlain (p, "globalMix"), 100.0f);
    // Each mask belongs to its own slot: the drive edit stays with A as bit 1, the mix edit with B
    // as bit 12.
    EXPECT_EQ (slots().getDirtyMask (0), 1u << 1);
    EXPECT_EQ (slots().getDirtyMask (1), 1u << 12);
}

TEST_F (Slots, CopyCarriesStateKeyAndDirtiness)
{
    automate ("trukoDrive", 7.0f);
    ASSERT_TRUE (p.copySlot (0, 1));
    // An inactive slot that receives a dirty copy only notes that it is dirty, as the value 1.
    // Which parameter differs is known once the slot becomes active.
    EXPECT_EQ (slots().getDirtyMask (1), 1u);
    EXPECT_EQ (slots().getSlotPresetPath (1), "Factory/Default");
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 7.0f); // copying into the inactive slot changes nothing

    p.switchToSlotB();
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 7.0f);
    EXPECT_EQ (slots().getDirtyMask (1), 1u << 1);     // recomputed against the copied baseline

    // Copying a slot onto itself counts as success.
    EXPECT_TRUE (p.copySlot (1, 1));
}

TEST_F (Slots, ResetInactiveKeepsTheSoundResetActiveRestoresDefaultsButNotTheBypass)
{
    automate ("trukoDrive", 9.0f);
    automate ("lpfHz", 2000.0f);
    automate ("bypassOn", 1.0f);

    ASSERT_TRUE (p.resetSlotToDefault (1));
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 9.0f);

    ASSERT_TRUE (p.resetSlotToDefault (0));
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 5.0f);
    // 20001 is the low-pass's off value, so the default leaves that filter off.
    EXPECT_FLOAT_EQ (getPlain (p, "lpfHz"), 20001.0f);
    EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 1.0f);
    EXPECT_FALSE (slots().isSlotDirty (0));
    EXPECT_EQ (slots().getSlotPresetPath (0), "Factory/Default");
}

TEST_F (Slots, ClipboardWorksAcrossInstancesAndRefusesWhenEmpty)
{
    // The clipboard is shared by all instances in the process, so it is emptied first in case
    // another test left something in it.
    truko::StateClipboard::instance().store ({});
    EXPECT_FALSE (truko::pasteClipboardIntoSlot (slots(), 1));

    automate ("trukoSwitch", 1.0f);
    ASSERT_TRUE (truko::copySlotToClipboard (slots(), 0));

    Processor other;
    // Slot 0 is active in the new instance, so the paste shows in its live parameters at once.
    ASSERT_TRUE (truko::pasteClipboardIntoSlot (other.getSlots(), 0));
    EXPECT_FLOAT_EQ (getPlain (other, "trukoSwitch"), 1.0f);
    EXPECT_TRUE (other.getSlots().isSlotDirty (0));
}

TEST_F (Slots, ChangesRightAfterASwitchOrAPresetLoadAreNotTracked)
{
    fakeNow = 0xfffffff0u; // about to wrap
    slots().tracking().setClockForTests (&fakeClock);

    // The window ends at 0xfffffff0 + 80, which wraps to 0x40. Adding 79 gives 0x3f, still inside;
    // 2 more give 0x41, just past it. A plain comparison of the two times would go wrong at the
    // wrap.
    slots().tracking().suppressFor (80);
    slots().tracking().trackParameterChange ("trukoDrive", 9.0f);
    EXPECT_FALSE (slots().isSlotDirty (0));

    fakeNow += 79; // wrapped past zero, still inside the window
    slots().tracking().trackParameterChange ("trukoDrive", 9.0f);
    EXPECT_FALSE (slots().isSlotDirty (0));

    fakeNow += 2;
    slots().tracking().trackParameterChange ("trukoDrive", 9.0f);
    EXPECT_TRUE (slots().isSlotDirty (0));

    // Past 2^31 the comparison still holds.
    fakeNow = 0x80000010u;
    slots().tracking().suppressFor (60);
    slots().tracking().trackParameterChange ("trukoLevel", 3.0f);
    // The level change falls inside the new window, so only the drive's earlier bit is set. After
    // 61 more milliseconds the same call adds bit 3.
    EXPECT_EQ (slots().getDirtyMask (0), 1u << 1);
    fakeNow += 61;
    slots().tracking().trackParameterChange ("trukoLevel", 3.0f);
    EXPECT_EQ (slots().getDirtyMask (0), (1u << 1) | (1u << 3));
}

TEST_F (Slots, APresetLoadGivesTheActiveSlotItsKeyAndAFreshBaseline)
{
    automate ("trukoDrive", 1.0f);
    auto& pm = p.getPresetManager();
    pm.loadPresetFile (pm.keyToFile ("Factory/Grindy Pedal"));
    EXPECT_EQ (slots().getSlotPresetPath (0), "Factory/Grindy Pedal");
    // The baseline is taken from the loaded preset, so a drive of 10 is clean although the default
    // is 5.
    EXPECT_FALSE (slots().isSlotDirty (0));
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 10.0f);
}
