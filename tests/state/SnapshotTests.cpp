/*
 * Checks the steps that turn parameters into a snapshot and back, first on bare trees and then
 * through a processor. Capture leaves out the bypass and the slot and preset properties. Apply
 * checks size and root type, migrates old filter values, brings numbers into range and only then
 * changes live parameters. The helpers build small trees and snapshots, whose optional last
 * argument decides whether the filter version marker is present.
 */
#include "StateTestHelpers.h"

using namespace trukotest;

TEST (FilterSentinelMigration, OldOffValuesBecomeSentinels)
{
    struct Case { const char* id; double stored; bool withVersion; double expected; };
    // Only unmarked trees are migrated. 10.00005 is 0.00005 away from 10 and becomes 0, while
    // 10.001 is too far away and stays an active filter. With the marker, 10 and 20000 are
    // ordinary frequencies.
    const Case cases[] = {
        { "hpfHz", 10.00005, false, 0.0 },      // within 0.0001 of 10: the old "off"
        { "hpfHz", 10.001, false, 10.001 },     // an active high-pass
        { "lpfHz", 20000.0, false, 20001.0 },
        { "lpfHz", 20000.0, true, 20000.0 },    // a document with the marker is left alone
        { "hpfHz", 10.0, true, 10.0 },
    };
    for (const auto& c : cases)
    {
        auto tree = paramTree ({ { c.id, c.stored } }, c.withVersion);
        truko::migrateFilterSentinels (tree);
        EXPECT_DOUBLE_EQ (paramValue (tree, c.id), c.expected) << c.id << " " << c.stored;
        // The marker is there afterwards in every case, even where no value changed; it is what
        // keeps a second run from touching the tree.
        EXPECT_EQ ((int) tree.getProperty ("filterOffSentinelsVersion"), 1);

        auto again = tree.createCopy();
        truko::migrateFilterSentinels (again);
        EXPECT_TRUE (again.isEquivalentTo (tree));
    }
}

TEST (TreeTransforms, StripRemovesEveryExcludedItemAndCarryCopiesOneParameter)
{
    // The bypass appears twice on purpose: removing only the first match would leave one behind.
    auto tree = paramTree ({ { "bypassOn", 1.0 }, { "trukoDrive", 3.0 }, { "bypassOn", 0.0 } });
    tree.setProperty ("isStateA", 1, nullptr);
    tree.setProperty ("presetName", "x", nullptr);
    truko::stripSnapshotExclusions (tree);
    EXPECT_EQ (countParams (tree, "bypassOn"), 0);
    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_FALSE (tree.hasProperty ("presetName"));
    EXPECT_EQ (countParams (tree, "trukoDrive"), 1);

    const auto from = paramTree ({ { "bypassOn", 1.0 } });
    // The parameter is carried into a tree that no longer has it, and must arrive exactly once.
    EXPECT_TRUE (truko::carryParameter (from, tree, "bypassOn"));
    EXPECT_EQ (countParams (tree, "bypassOn"), 1);
    EXPECT_DOUBLE_EQ (paramValue (tree, "bypassOn"), 1.0);
    // When the source lacks the parameter the call returns false, and the target loses its own
    // copy as well.
    EXPECT_FALSE (truko::carryParameter (paramTree ({}), tree, "bypassOn"));
    EXPECT_EQ (countParams (tree, "bypassOn"), 0);
}

TEST (Snapshots, CaptureNeverHoldsExcludedItems)
{
    Processor p;
    // Puts the excluded properties into the live state, so that their absence below is the work of
    // the capture.
    p.parameters.state.setProperty ("isStateA", 1, nullptr);
    p.parameters.state.setProperty ("presetName", "old", nullptr);
    setPlain (p, "bypassOn", 1.0f);

    juce::MemoryBlock snapshot;
    p.captureStateSnapshot (snapshot);
    const auto tree = treeOf (snapshot);
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (countParams (tree, "bypassOn"), 0);
    EXPECT_FALSE (tree.hasProperty ("isStateA"));
    EXPECT_FALSE (tree.hasProperty ("presetName"));
    EXPECT_EQ ((int) tree.getProperty ("filterOffSentinelsVersion"), 1);
    // One child for each tracked parameter, the same 13 as in a baseline; the bypass is not among
    // them.
    EXPECT_EQ (tree.getNumChildren(), 13);
}

TEST (Snapshots, ApplyKeepsTheBypassAndMissingValuesAndRefusesOtherTypes)
{
    Processor p;
    setPlain (p, "globalMix", 40.0f);
    const auto version = p.getStateVersion();

    // An unknown id does not fail the snapshot; it is passed over while the known values are
    // applied.
    EXPECT_TRUE (p.applyStateSnapshot (snapshotOf (paramTree ({ { "bypassOn", 1.0 }, { "trukoDrive", 7.5 },
                                                                { "noSuchParameter", 3.0 } }))));
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 7.5f);
    EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 0.0f);   // the live bypass stays
    EXPECT_FLOAT_EQ (getPlain (p, "globalMix"), 40.0f); // no child: unchanged
    // One apply raises the version by exactly one, however many parameters it changes.
    EXPECT_EQ (p.getStateVersion(), version + 1);

    // An old snapshot: a high-pass at 10 Hz was "off".
    EXPECT_TRUE (p.applyStateSnapshot (snapshotOf (paramTree ({ { "hpfHz", 10.0 }, { "lpfHz", 20000.0 } }, false))));
    EXPECT_FLOAT_EQ (getPlain (p, "hpfHz"), 0.0f);
    EXPECT_FLOAT_EQ (getPlain (p, "lpfHz"), 20001.0f);

    // Four ways to be refused: a wrong root type, an empty block, one byte over the limit, and
    // text that is not XML.
    juce::ValueTree other ("TRUKOStateV1");
    juce::MemoryBlock tooBig (truko::maxSnapshotBytes + 1, true);
    juce::MemoryBlock garbage ("not xml at all", 14);
    for (const auto& bad : { snapshotOf (other), juce::MemoryBlock(), tooBig, garbage })
    {
        EXPECT_FALSE (p.applyStateSnapshot (bad));
        // The check without applying has to agree with the apply, so a caller can ask first.
        EXPECT_FALSE (p.isValidStateSnapshot (bad));
    }
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 7.5f);
    // A refused snapshot must not leave the gate marked as replacing.
    EXPECT_FALSE (p.getStateGate().isReplacing());
}

TEST (Snapshots, DuplicateParametersLeaveOnlyTheLastOne)
{
    Processor p;
    // The mix comes twice, first 20 and then 70. The later child wins, and the capture below shows
    // that the earlier one does not stay in the state.
    EXPECT_TRUE (p.applyStateSnapshot (snapshotOf (paramTree ({ { "globalMix", 20.0 }, { "trukoDrive", 3.0 }, { "globalMix", 70.0 } }))));
    EXPECT_FLOAT_EQ (getPlain (p, "globalMix"), 70.0f);

    juce::MemoryBlock captured;
    p.captureStateSnapshot (captured);
    EXPECT_EQ (countParams (treeOf (captured), "globalMix"), 1);
    EXPECT_DOUBLE_EQ (paramValue (treeOf (captured), "globalMix"), 70.0);
}

TEST (Snapshots, ValuesNoParameterCanHoldAreConformed)
{
    Processor p;
    EXPECT_TRUE (p.applyStateSnapshot (snapshotOf (paramTree ({ { "globalMix", 20001.0 }, { "trukoDrive", -3.0 },
                                                                { "trukoLevel", std::numeric_limits<double>::quiet_NaN() } }))));
    // Read from a new capture, because the corrected numbers must also be the ones that get saved:
    // 20001 becomes 100, -3 becomes 0 and the NaN becomes 0.
    juce::MemoryBlock captured;
    p.captureStateSnapshot (captured);
    const auto tree = treeOf (captured);
    EXPECT_DOUBLE_EQ (paramValue (tree, "globalMix"), 100.0);
    EXPECT_DOUBLE_EQ (paramValue (tree, "trukoDrive"), 0.0);
    EXPECT_DOUBLE_EQ (paramValue (tree, "trukoLevel"), 0.0);
}

TEST (Snapshots, ResetTreeToDefaultsGivesEveryParameterItsDefault)
{
    Processor p;
    auto tree = paramTree ({ { "trukoDrive", 9.0 }, { "lpfHz", 300.0 }, { "globalMix", 12.0 }, { "unknown", 5.0 } });
    truko::resetTreeToDefaults (tree, p.parameters);
    EXPECT_DOUBLE_EQ (paramValue (tree, "trukoDrive"), 5.0);
    EXPECT_DOUBLE_EQ (paramValue (tree, "lpfHz"), 20001.0);
    EXPECT_DOUBLE_EQ (paramValue (tree, "globalMix"), 100.0);
    // An id without a matching parameter has no default to take, so its value is left alone.
    EXPECT_DOUBLE_EQ (paramValue (tree, "unknown"), 5.0);
}

TEST (PresetFileText, DeclarationBlankLineTwoSpacesAndCrLf)
{
    // 6.089999675750732 is the float nearest to 6.09 widened to a double. It is written out in
    // full, so no digits are lost when the preset is read again.
    const auto text = truko::presetFileText (paramTree ({ { "globalMix", 100.0 }, { "trukoDrive", 6.089999675750732 } }));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TRUKOParamsV1 filterOffSentinelsVersion=\"1\">\r\n"
                                  "  <PARAM id=\"globalMix\" value=\"100.0\"/>\r\n"
                                  "  <PARAM id=\"trukoDrive\" value=\"6.089999675750732\"/>\r\n"
                                  "</TRUKOParamsV1>"))
        << text;
}
