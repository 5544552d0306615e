/*
 * Checks how much of a saved block is let through to JUCE's wrapper: all of it, only the plug-in's
 * own state, or nothing. The first test builds blocks in memory and compares whole results, the
 * second gives isIntactTrailerTree trees that JUCE wrote, and the third reads stored blocks from
 * disk. The first and third share checked, so both go through stateWithSafeTrailer.
 */
#include <gtest/gtest.h>

#include "WrapperTrailerBuilders.h"
#include "processor/PluginProcessor.h"
#include "processor/vst3/WrapperStateTrailer.h"

using namespace trukotest::trailer;

namespace
{
juce::MemoryBlock checked (const juce::MemoryBlock& block)
{
    return truko::vst3::stateWithSafeTrailer (block.getData(), block.getSize());
}
} // namespace

TEST (WrapperTrailer, OnlyAnIntactTrailerReachesTheWrapper)
{
    VantosTrukoAudioProcessor p;
    juce::MemoryBlock ours;
    p.getStateInformation (ours);

    juce::MemoryBlock notOurs ("not a state at all", 18);
    // Byte 7 is the top byte of the little-endian length at offset 4, so 0x7f there makes our
    // state claim at least 0x7f000000 bytes, far past its end.
    juce::MemoryBlock oursClaimingTooMuch (ours);
    ((unsigned char*) oursClaimingTooMuch.getData())[7] = 0x7f;

    const auto intact = append (ours, tree (1, 0, true));
    // A damaged trailer is cut off when a readable state of ours stands in front of it; without
    // one, the answer is an empty block.
    enum Answer { unchanged, oursOnly, nothing };
    struct Case { const char* what; juce::MemoryBlock block; Answer answer; };
    // The size ~0 - 40 is -41 when read as an int64. The nested case expects ours, not intact:
    // when the outer trailer is damaged, the inner one is dropped with it.
    const Case cases[] = {
        { "no trailer", ours, unchanged },
        { "intact", intact, unchanged },
        { "intact, no properties", append (ours, tree (0, 0)), unchanged },
        { "too short for the wrapper to read", juce::MemoryBlock ("JUCEPrivateData", 15), unchanged },
        { "size past the start", append (ours, tree (1, 0), ~(juce::uint64) 0 - 40), oursOnly },
        { "size larger than the block", append (ours, tree (1, 0), 0x7fffffff), oursOnly },
        { "size zero", append (ours, tree (1, 0), 0), oursOnly },
        { "size one short", append (ours, tree (1, 0), tree (1, 0).getSize() - 1), oursOnly },
        { "two billion children", append (ours, tree (0, 0x7fffffff)), oursOnly },
        { "two billion properties", append (ours, tree (0x7fffffff, 0)), oursOnly },
        { "negative property count", append (ours, tree (-5, 0)), oursOnly },
        { "an array of two billion", append (ours, treeWithHugeArray()), oursOnly },
        { "damaged, and not our state in front", append (notOurs, tree (0, 0x7fffffff)), nothing },
        { "damaged, and our state claims past the end", append (oursClaimingTooMuch, tree (0, 0x7fffffff)), nothing },
        { "a trailer inside a trailer", append (intact, tree (0, 0x7fffffff)), oursOnly },
    };

    for (const auto& c : cases)
    {
        const auto result = checked (c.block);
        const auto expected = c.answer == unchanged ? c.block : c.answer == oursOnly ? ours : juce::MemoryBlock();
        EXPECT_EQ (result, expected) << c.what;
    }

    EXPECT_TRUE (checked (juce::MemoryBlock()).isEmpty());
}

TEST (WrapperTrailer, TheTreeJuceWritesIsIntact)
{
    // Written by JUCE itself, as its wrapper does.
    for (bool bypassed : { false, true })
    {
        juce::ValueTree privateData ("JUCEPrivateData");
        privateData.setProperty ("Bypass", juce::var (bypassed), nullptr);
        juce::MemoryOutputStream out;
        privateData.writeToStream (out);
        EXPECT_TRUE (truko::vst3::isIntactTrailerTree (out.getData(), out.getDataSize()));
        // The last byte JUCE writes here is the child count (0), so one byte less leaves an
        // unfinished tree.
        EXPECT_FALSE (truko::vst3::isIntactTrailerTree (out.getData(), out.getDataSize() - 1));
    }
}

TEST (WrapperTrailer, DamagedTrailersKeptInTheFuzzCorpusGetTheirAnswers)
{
    // Each holds a state with both slots in use, then a wrapper trailer.
    struct Case { const char* file; bool trailerKept; };
    const Case cases[] = {
        { "both-slots-trailer.bin", true },
        { "default-trailer.bin", true },
        { "trailer-size-past-start.bin", false },
        { "trailer-two-billion-children.bin", false },
    };
    const auto corpus = juce::File (TRUKO_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/vst3_state");
    for (const auto& c : cases)
    {
        juce::MemoryBlock input;
        // A file that fails to load ends the test, because the length below is read from offset 4
        // of the input.
        ASSERT_TRUE (corpus.getChildFile (c.file).loadFileAsData (input)) << c.file;
        const auto result = checked (input);
        // A stored length of 1000 means 1009 bytes: four before the length, four for the length
        // itself and a zero after the text.
        const auto ourLength = (size_t) juce::ByteOrder::littleEndianInt ((const char*) input.getData() + 4) + 9;
        EXPECT_EQ (result.getSize(), c.trailerKept ? input.getSize() : ourLength) << c.file;
        // The size alone would not show altered bytes: what is kept must equal the start of the
        // input.
        EXPECT_EQ (std::memcmp (result.getData(), input.getData(), result.getSize()), 0) << c.file;
    }
}
