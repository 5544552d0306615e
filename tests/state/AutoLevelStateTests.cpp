// Auto Level belongs to the sound: presets, the A/B slots and the project keep it, and a slot
// counts it as a change. Everything written before it existed loads as "Off", and with it off
// everything is written exactly as before.

#include "StateTestHelpers.h"

#include "state/ChangeTracking.h"

using namespace trukotest;

namespace
{
constexpr juce::uint32 autoLevelBit = 1u << 13;

juce::MemoryBlock saveState (Processor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

void restore (Processor& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); }

// The saved state as text, with both slots' snapshots decoded into it.
juce::String stateText (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return {};
    auto text = xml->toString();
    for (auto* slot : { "STATE_A", "STATE_B" })
        if (auto* element = xml->getChildByName (slot))
        {
            juce::MemoryBlock snapshot;
            snapshot.fromBase64Encoding (element->getAllSubText());
            if (const auto tree = treeOf (snapshot); tree.isValid())
                text << tree.toXmlString();
        }
    return text;
}

// The live value counts as untracked change for a moment after a load; the tests wait it out.
void settle() { pumpMessages (120); }
} // namespace

TEST (AutoLevelState, PresetsSlotsAndProjectsFromBeforeLoadAsOff)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);

    // A preset and a project written while Auto Level did not exist (it is off here, and off is
    // written as nothing, as it was then).
    ASSERT_TRUE (p.getPresetManager().saveUserPreset ("From Before").ok());
    const auto presetFile = p.getPresetManager().userPresetFile ("From Before");
    ASSERT_FALSE (presetFile.loadFileAsString().contains ("autoLevel"));
    const auto oldProject = saveState (p);
    ASSERT_FALSE (stateText (oldProject).contains ("autoLevel"));
    ASSERT_FALSE (stateText (oldProject).contains ("baselineAutoLevel"));

    // Loaded over Auto Level on: off again, and the slot is clean.
    setPlain (p, "autoLevel", 1.0f);
    p.getPresetManager().loadPresetFile (presetFile);
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 0.0f);
    EXPECT_EQ (p.getSlots().getDirtyMask (0), 0u);

    setPlain (p, "autoLevel", 1.0f);
    restore (p, oldProject);
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 0.0f);
    EXPECT_EQ (p.getSlots().getDirtyMask (p.isStateA() ? 0 : 1), 0u);

    // A slot from before (its snapshot without the entry) switched to over Auto Level on.
    p.switchToSlotB();
    settle();
    setPlain (p, "autoLevel", 1.0f);
    p.switchToSlotA();
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 0.0f);
}

// A slot reset to the defaults is Auto Level off, written as nothing, as everything else off is.
TEST (AutoLevelState, AResetSlotIsOffAndWrittenAsBefore)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    setPlain (p, "autoLevel", 1.0f);
    ASSERT_TRUE (p.resetSlotToDefault (1));
    juce::MemoryBlock slotB;
    p.getSlots().getSlotState (1, slotB);
    const auto tree = treeOf (slotB);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (countParams (tree, "autoLevel"), 0);
    p.switchToSlotB();
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 0.0f);
}

TEST (AutoLevelState, OnIsPartOfTheSoundInPresetsSlotsAndTheProject)
{
    Processor p;
    p.prepareToPlay (44100.0, 512);
    settle();

    // A change like any other: the slot shows it modified, and back to off is clean again.
    setPlain (p, "autoLevel", 1.0f);
    EXPECT_EQ (p.getSlots().getDirtyMask (0), autoLevelBit);
    setPlain (p, "autoLevel", 0.0f);
    EXPECT_EQ (p.getSlots().getDirtyMask (0), 0u);

    // Saved in a preset, which loads it back.
    setPlain (p, "autoLevel", 1.0f);
    ASSERT_TRUE (p.getPresetManager().saveUserPreset ("Levelled").ok());
    const auto presetFile = p.getPresetManager().userPresetFile ("Levelled");
    EXPECT_TRUE (presetFile.loadFileAsString().contains ("\"autoLevel\""));
    setPlain (p, "autoLevel", 0.0f);
    p.getPresetManager().loadPresetFile (presetFile);
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 1.0f);
    EXPECT_EQ (p.getSlots().getDirtyMask (0), 0u);

    // Kept by each slot: B (seeded when prepared, with Auto Level off) turned on, A on.
    p.switchToSlotB();
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 0.0f);
    setPlain (p, "autoLevel", 1.0f);
    EXPECT_NE (p.getSlots().getDirtyMask (1) & autoLevelBit, 0u);
    p.switchToSlotA();
    settle();
    EXPECT_EQ (getPlain (p, "autoLevel"), 1.0f);

    // And by the project, baseline included: a fresh instance restores both slots as they were.
    const auto project = saveState (p);
    EXPECT_TRUE (stateText (project).contains ("baselineAutoLevel"));
    Processor reopened;
    restore (reopened, project);
    settle();
    EXPECT_EQ (getPlain (reopened, "autoLevel"), 1.0f);
    EXPECT_EQ (reopened.getSlots().getDirtyMask (0), 0u);
    EXPECT_NE (reopened.getSlots().getDirtyMask (1) & autoLevelBit, 0u);
    EXPECT_EQ (reopened.getSlots().getSlotBaseline (0), p.getSlots().getSlotBaseline (0));
    EXPECT_EQ (saveState (reopened), project);
    reopened.switchToSlotB();
    settle();
    EXPECT_EQ (getPlain (reopened, "autoLevel"), 1.0f);
}
