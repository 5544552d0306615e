/*
 * Checks that a processor's saved state survives being written, damaged and read back. A typical
 * test fills a source processor, saves it to a binary block, unpacks the block to XML, edits one
 * detail, packs it again and restores it into a new processor. The outcome is read from the live
 * parameters, from the slot store, or by saving once more and comparing bytes. In the filled
 * source slot B is active with a mix of 35, while slot A is stored with a drive of 7.25, so these
 * values tell which slot a restore applied.
 */
#include "StateTestHelpers.h"

#include "state/SafeBase64.h"
#include "state/SafeXml.h"
#include "state/SavedState.h"

using namespace trukotest;

namespace
{
juce::MemoryBlock saveState (Processor& p)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    return m;
}

std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& m)
{
    // Gives null when the block lacks JUCE's magic number or its text does not parse.
    return juce::AudioProcessor::getXmlFromBinary (m.getData(), (int) m.getSize());
}

juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock m;
    // Wraps edited XML in the same container a save produces, so a restore meets the changed
    // content and not a broken envelope.
    juce::AudioProcessor::copyXmlToBinary (xml, m);
    return m;
}

void restore (Processor& p, const juce::MemoryBlock& m) { p.setStateInformation (m.getData(), (int) m.getSize()); }


// What a slot holds: the inactive slot's stored snapshot, or the live values of the active one.
juce::MemoryBlock slotContents (Processor& p, int slot)
{
    juce::MemoryBlock block;
    p.getSlots().getSlotState (slot, block);
    return block;
}
} // namespace

TEST (SavedState, WritesTheDocumentAsSpecified)
{
    Processor p;
    fillBothSlots (p);
    const auto xml = stateXml (saveState (p));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TRUKOStateV1");

    // The order is checked too: names are fetched by index, so the same six attributes in another
    // order fail.
    const char* order[] = { "isStateA", "uiShortcutsEnabled", "globalBypassOn", "slotPresetA", "slotPresetB", "pluginVersion" };
    ASSERT_EQ (xml->getNumAttributes(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (xml->getAttributeName (i), order[i]);
    EXPECT_EQ (xml->getStringAttribute ("isStateA"), "0");
    EXPECT_EQ (xml->getStringAttribute ("uiShortcutsEnabled"), "0");
    EXPECT_EQ (xml->getStringAttribute ("globalBypassOn"), "1");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.3.1");

    auto* slotA = xml->getChildByName ("PRESET_META")->getChildByName ("SLOT_A");
    // Masks are written in decimal, one bit per tracked parameter. In slot A only the drive was
    // moved, which is bit 1, so the text is 1 << 1 = 2.
    EXPECT_EQ (slotA->getStringAttribute ("dirtyMask"), "2");
    const auto baseline = juce::StringArray::fromTokens (slotA->getStringAttribute ("baseline"), ",", {});
    // The count is fixed: one normalised value per tracked parameter. MetadataEdgeCases shows
    // lists of 12 and 14 being refused.
    ASSERT_EQ (baseline.size(), 13);
    EXPECT_EQ (baseline[1], "0.5000000"); // drive 5 of 10
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE_A");
    // JUCE's base64 text starts with the byte count and a dot, so the dot shows that the slot
    // holds an encoded block.
    EXPECT_TRUE (xml->getChildElement (1)->getAllSubText().containsChar ('.'));

    // The container: magic "VC2!", length, UTF-8 text on one line, a zero byte.
    const auto m = saveState (p);
    EXPECT_EQ (juce::String ((const char*) m.getData(), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt ((const char*) m.getData() + 4);
    // Nine bytes are not text: 4 of magic, 4 of length and the closing zero. The length field
    // counts only what lies between.
    EXPECT_EQ ((size_t) length, m.getSize() - 9);
    EXPECT_EQ (((const char*) m.getData())[m.getSize() - 1], 0);
    EXPECT_FALSE (juce::String::fromUTF8 ((const char*) m.getData() + 8, (int) length).containsChar ('\n'));
}

TEST (SavedState, RestoresEverythingIntoAFreshInstanceAndWritesTheSameBytesBack)
{
    Processor original;
    fillBothSlots (original);
    const auto blob = saveState (original);

    Processor fresh;
    restore (fresh, blob);
    EXPECT_FALSE (fresh.isStateA());
    EXPECT_FLOAT_EQ (getPlain (fresh, "globalMix"), 35.0f);
    EXPECT_FLOAT_EQ (getPlain (fresh, "bypassOn"), 1.0f);
    EXPECT_FALSE (fresh.uiShortcutsEnabled.load());
    // Slot A is inactive after the restore, so its mask and baseline cannot be worked out from
    // live values; they have to come from the saved metadata.
    EXPECT_EQ (fresh.getSlots().getDirtyMask (0), 1u << 1);
    EXPECT_EQ (fresh.getSlots().getDirtyMask (1), 1u << 12);
    EXPECT_EQ (fresh.getSlots().getSlotBaseline (0), original.getSlots().getSlotBaseline (0));

    // Equal bytes cover what the single checks above leave out. The line after it shows that
    // saving does not itself alter the state.
    EXPECT_EQ (saveState (fresh), blob);
    EXPECT_EQ (saveState (fresh), saveState (fresh));

    // Comes last because a switch changes the active slot, and with it the bytes compared above.
    // Until here 7.25 existed only in slot A's stored snapshot.
    fresh.switchToSlotA();
    EXPECT_FLOAT_EQ (getPlain (fresh, "trukoDrive"), 7.25f);
}

TEST (SavedState, AnUnusableWantedSlotFallsBackToTheOther)
{
    Processor source;
    fillBothSlots (source);
    auto xml = stateXml (saveState (source));
    // The source had B active, so this asks for slot A, whose text is then made unreadable. The
    // restore has to turn to B by itself.
    xml->setAttribute ("isStateA", "1");
    // addTextElement appends, so the old text goes first; otherwise getAllSubText would return
    // both run together.
    xml->getChildByName ("STATE_A")->deleteAllTextElements();
    xml->getChildByName ("STATE_A")->addTextElement ("not base64 at all!");
    xml->setTagName ("trukostatev1"); // letter case does not matter

    Processor p;
    restore (p, blockOf (*xml));
    EXPECT_FALSE (p.isStateA());
    EXPECT_FLOAT_EQ (getPlain (p, "globalMix"), 35.0f);
    // A is inactive by now, so this reads its stored snapshot: the bad text left nothing there.
    EXPECT_TRUE (slotContents (p, 0).isEmpty());
}

TEST (SavedState, MetadataEdgeCases)
{
    Processor source;
    fillBothSlots (source);
    const auto good = stateXml (saveState (source));

    struct Case { const char* baseline; bool valid; float entry1; };
    // A baseline needs 13 entries, and each is brought into 0..1: 1.5 becomes 1, -0.2 becomes 0,
    // and a word counts as 0 without making the list invalid. With 12 or 14 entries, or a comma
    // after the 13th, the whole baseline is refused.
    const Case cases[] = { { "0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1,0,0,0", true, 0.2f },
                           { "0.1,1.5,0,0,0,0,0,0,0,0,0,0,0", true, 1.0f },
                           { "0.1,-0.2,0,0,0,0,0,0,0,0,0,0,0", true, 0.0f },
                           { "0.1,abc,0,0,0,0,0,0,0,0,0,0,0", true, 0.0f },
                           { "0,0,0,0,0,0,0,0,0,0,0,0", false, 0.0f },
                           { "0,0,0,0,0,0,0,0,0,0,0,0,0,0", false, 0.0f },
                           { "0,0,0,0,0,0,0,0,0,0,0,0,0,", false, 0.0f } };
    for (const auto& c : cases)
    {
        // Each case edits its own copy, because the unedited document is also the starting point
        // for the checks after the loop.
        auto xml = std::make_unique<juce::XmlElement> (*good);
        xml->getChildByName ("PRESET_META")->getChildByName ("SLOT_A")->setAttribute ("baseline", c.baseline);
        Processor p;
        restore (p, blockOf (*xml));
        EXPECT_EQ (p.getSlots().isBaselineValid (0), c.valid) << c.baseline;
        if (c.valid)
        {
            EXPECT_FLOAT_EQ (p.getSlots().getSlotBaseline (0)[1], c.entry1) << c.baseline;
        }
    }

    // A baseline written as not valid is not taken as one.
    auto placeholder = std::make_unique<juce::XmlElement> (*good);
    placeholder->getChildByName ("PRESET_META")->getChildByName ("SLOT_A")->setAttribute ("baselineValid", "0");
    Processor r;
    restore (r, blockOf (*placeholder));
    EXPECT_FALSE (r.getSlots().isBaselineValid (0));

    // No PRESET_META: masks 0, the active slot gets a baseline from the restored values.
    auto bare = std::make_unique<juce::XmlElement> (*good);
    bare->removeChildElement (bare->getChildByName ("PRESET_META"), true);
    Processor p;
    restore (p, blockOf (*bare));
    EXPECT_EQ (p.getSlots().getDirtyMask (1), 0u);
    EXPECT_TRUE (p.getSlots().isBaselineValid (1));
    // Slot A is only a stored snapshot here, with no live values to take a baseline from, so
    // without metadata it stays without one.
    EXPECT_FALSE (p.getSlots().isBaselineValid (0));

    // "0." is an empty slot.
    auto empty = std::make_unique<juce::XmlElement> (*good);
    empty->getChildByName ("STATE_B")->deleteAllTextElements();
    empty->getChildByName ("STATE_B")->addTextElement ("0.");
    Processor q;
    restore (q, blockOf (*empty));
    EXPECT_TRUE (slotContents (q, 1).isEmpty());
    // The document asks for slot B. With B empty, the restore applies A and makes it the active
    // slot.
    EXPECT_TRUE (q.isStateA());
}

TEST (SavedState, GlobalBypassIsRestoredAsAHostGesture)
{
    // Counts gestures on host parameter 0 alone, the index this test takes for the bypass, so
    // gestures for other parameters cannot disturb the result. The two empty callbacks are pure
    // virtual in JUCE and need a body.
    struct GestureWatcher : juce::AudioProcessorListener
    {
        int begins = 0, ends = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == 0; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == 0; }
    } watcher;

    Processor source;
    fillBothSlots (source);
    const auto blob = saveState (source);

    Processor p;
    // The processor keeps a bare pointer to its listener, so the watcher is declared first and
    // removed at the end. Adding it only now means that construction is not counted.
    p.addListener (&watcher);
    restore (p, blob);
    EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 1.0f);
    // Hosts rely on a begin being matched by an end, so exactly one of each is required.
    EXPECT_EQ (watcher.begins, 1);
    EXPECT_EQ (watcher.ends, 1);
    p.removeListener (&watcher);
}

TEST (SavedState, OldSnapshotsAreMigratedOnRestore)
{
    Processor source;
    auto xml = stateXml (saveState (source));
    // The false leaves out the filter version marker, which makes this an old snapshot, where a
    // high-pass at 10 Hz means off. It goes into slot A because an unfilled source has that slot
    // active.
    const auto old = snapshotOf (paramTree ({ { "hpfHz", 10.0 }, { "trukoDrive", 4.0 } }, false));
    xml->getChildByName ("STATE_A")->deleteAllTextElements();
    xml->getChildByName ("STATE_A")->addTextElement (old.toBase64Encoding());

    Processor p;
    // Starting from 500 means the expected 0 can only come from the restore, which turns the old
    // 10 into the present off value.
    setPlain (p, "hpfHz", 500.0f);
    restore (p, blockOf (*xml));
    EXPECT_FLOAT_EQ (getPlain (p, "hpfHz"), 0.0f);
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 4.0f);
}

TEST (SavedState, BrokenBlocksChangeNothing)
{
    Processor source;
    fillBothSlots (source);
    const auto good = saveState (source);

    // Half a block keeps its valid header, but the length in it now claims more text than follows.
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock wrongMagic (good);
    ((char*) wrongMagic.getData())[0] = 'X';
    // One byte more than 4 MiB (0x400000), with a valid state at its start and zeros behind it, so
    // the size is what gets it refused.
    juce::MemoryBlock oversized (0x400001, true);
    std::memcpy (oversized.getData(), good.getData(), good.getSize());
    // Byte 8 is the first character of the text, after 4 bytes of magic and 4 of length.
    // Overwriting the '<' there leaves a good container around something that is not XML.
    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("x"), notXml);
    ((char*) notXml.getData())[8] = '!';
    // Container and XML are both sound here; only the root tag is not that of a saved state.
    juce::XmlElement otherRoot ("TRUKOParamsV1");
    const juce::MemoryBlock blocks[] = { truncated, wrongMagic, oversized, notXml, blockOf (otherRoot), juce::MemoryBlock() };

    for (const auto& block : blocks)
    {
        Processor p;
        // The default drive is 5, so a restore that reset the parameters before refusing the block
        // would show up in the byte comparison.
        setPlain (p, "trukoDrive", 2.0f);
        const auto before = saveState (p);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (saveState (p), before);
    }

    Processor p;
    // A size of 100 with no memory behind it: the pointer has to be checked before a byte is read.
    p.setStateInformation (nullptr, 100);
    EXPECT_TRUE (p.isStateA());
}

TEST (SavedState, WhenNeitherSlotAppliesTheActiveSlotStillTracksChanges)
{
    Processor source;
    auto xml = stateXml (saveState (source));
    for (auto* tag : { "STATE_A", "STATE_B" })
    {
        xml->getChildByName (tag)->deleteAllTextElements();
        xml->getChildByName (tag)->addTextElement ("0.");
    }
    // With no usable snapshot and no valid saved baseline, the restore has to give the active slot
    // a baseline itself. Otherwise the later move from 3 to 4 would have nothing to be compared
    // with.
    xml->getChildByName ("PRESET_META")->getChildByName ("SLOT_A")->setAttribute ("baselineValid", "0");

    Processor p;
    setPlain (p, "trukoDrive", 3.0f);
    restore (p, blockOf (*xml));
    // Neither slot was applied, so the live value stays as it was before the restore.
    EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 3.0f);
    EXPECT_TRUE (p.getSlots().isBaselineValid (0));
    setPlain (p, "trukoDrive", 4.0f);
    EXPECT_TRUE (p.getSlots().isSlotDirty (0));
}

TEST (SavedState, RestoringItsOwnStateChangesNothing)
{
    // The two passes start differently: the first prepare seeds slot B, while an unprepared
    // processor has nothing stored there yet. Both kinds of state must come back unchanged.
    for (bool prepared : { false, true })
    {
        Processor p;
        if (prepared)
            p.prepareToPlay (44100.0, 512);
        const auto first = saveState (p);
        restore (p, first);
        const auto second = saveState (p);
        EXPECT_EQ (second, first) << prepared << "\n" << stateXml (first)->toString() << "\n" << stateXml (second)->toString();
    }
}

TEST (SavedState, MalformedTextIsRefusedBeforeTheXmlParserSeesIt)
{
    // A lead byte promising more bytes than the text has: the parser would read past the end.
    for (const char* text : { "<?xml version=\"1.0\"?> <TRUKOStateV1 a=\"\xc9", "\xc9", "<a>\xe2\x82</a>", "<a b=\"\xff\"/>" })
    {
        // The container is put together by hand, since these texts cannot be produced from an XML
        // element.
        juce::MemoryBlock block;
        const auto length = (juce::uint32) std::strlen (text);
        block.append ("VC2!", 4);
        // The length field is little-endian on every platform, so the bytes are swapped on a
        // big-endian machine.
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        block.append (&le, 4);
        block.append (text, length);
        block.append ("", 1);

        Processor p;
        setPlain (p, "trukoDrive", 6.0f);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), 6.0f);
        // The reader is asked directly as well, because an unchanged drive does not tell whether
        // the text was refused here or only later, for instance for its root tag.
        EXPECT_EQ (truko::readXmlFromBinary (block.getData(), (int) block.getSize()), nullptr);
    }
    // A UTF-8 byte order mark is valid text and may stand in front: 3 bytes for the mark and 4 for
    // the element make 7.
    EXPECT_NE (truko::readXmlText ("\xef\xbb\xbf<a/>", 7), nullptr);
}

TEST (SafeXml, OnlySimpleWellFormedDocumentsReachTheParser)
{
    struct Case { const char* text; bool readable; };
    // What passes is one root element with matched tags and quoted values, with a declaration,
    // comments or white space around it. A second root, a DOCTYPE, a repeated attribute, a
    // declaration inside the root, a bare '<' in a value or a control character is enough for a
    // refusal.
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<A x=\"1\">\r\n  <B y='2'/>\r\n</A>\r\n", true },
        { "<!-- note --><A/>", true },
        { "<A>text &amp; more</A>", true },
        { "<A><B></A></B>", false },
        { "<A>", false },
        { "<A x=\"1></A>", false },
        { "<A x=1/>", false },
        { "<A/><B/>", false },
        { "junk<A/>", false },
        { "<?xml version=\"1.0\"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<T a=\"1\">\r\n <P/> <TR  <PAR>", false },
        { "<!DOCTYPE A><A/>", false },
        { "<A x=\"<\"/>", false },
        { "<A x=\"1\" x=\"2\"/>", false },
        { "<A><?xml version=\"1.0\"?></A>", false },
        { "<A b=\"x\x0ey\"/>", false },
        { "<A>\x01</A>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (truko::readXmlText (c.text, std::strlen (c.text)) != nullptr, c.readable) << c.text;
}

TEST (SavedState, FilterFrequenciesRoundTripByteForByte)
{
    for (float hz : { 180.0f, 51.0f, 8111.0f, 1234.0f })
    {
        Processor source;
        setPlain (source, "hpfHz", hz);
        // The two filters get different values, 180 and 280 in the first pass, so a mix-up between
        // them would not go unnoticed.
        setPlain (source, "lpfHz", hz + 100.0f);
        const auto blob = saveState (source);
        Processor fresh;
        restore (fresh, blob);
        EXPECT_EQ (saveState (fresh), blob) << hz;
        // Compared with what the source holds rather than with hz, so rounding in setting the
        // parameter plays no part.
        EXPECT_FLOAT_EQ (getPlain (fresh, "hpfHz"), getPlain (source, "hpfHz"));
    }
}

TEST (SavedState, DamagedStatesSettleAfterOneRoundTrip)
{
    // Inputs the fuzzer found: once restored and saved, a state reads back to the same bytes.
    const auto corpus = juce::File (TRUKO_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/saved_state");
    for (auto* name : { "duplicate-params.bin", "malformed-utf8.bin", "both-slots.bin" })
    {
        juce::MemoryBlock input;
        // A missing file has to stop the test. A restore ignores an empty block, so the comparison
        // below would pass without having tested anything.
        ASSERT_TRUE (corpus.getChildFile (name).loadFileAsData (input)) << name;
        Processor p;
        restore (p, input);
        const auto first = saveState (p);
        restore (p, first);
        EXPECT_EQ (saveState (p), first) << name << "\n" << stateXml (first)->toString();
    }
}

TEST (SavedState, ASlotTextIsReadOnlyWhenItsByteCountMatchesItsCharacters)
{
    // The count in front of the dot is checked before anything is allocated from it: plain
    // digits, at most a snapshot's limit, and exactly as many characters after the dot as
    // that many bytes take. Anything else is an empty slot, and the other slot is applied.
    Processor source;
    fillBothSlots (source);
    const auto good = stateXml (saveState (source));
    const auto goodA = good->getChildByName ("STATE_A")->getAllSubText();
    // Split at the first dot only, because JUCE's base64 alphabet contains the dot as a data
    // character as well and the body may hold more of them.
    const auto count = goodA.upToFirstOccurrenceOf (".", false, false);
    const auto body = goodA.fromFirstOccurrenceOf (".", false, false);

    struct Case { juce::String text; bool read; };
    // A character carries 6 bits, so n bytes take (8n + 5) / 6 characters, rounded down: 14 for 10
    // bytes, 15 for 11. One more byte adds at least one character, so a count that is off by one
    // in either direction no longer fits the body.
    const Case cases[] = {
        { goodA, true },
        { "  " + goodA + "\n", true },                       // the text is trimmed first
        { "0" + goodA, true },                                // a leading zero is still plain digits
        { "-24." + body, false },                             // negative: JUCE would ask for 2^64 bytes
        { "99999999999999999999." + body, false },            // past an int
        { "2147483647." + body, false },                      // 2 GiB claimed
        { "1048577." + body, false },                         // past the snapshot limit
        { "+" + goodA, false },
        { juce::String (count.getIntValue() - 1) + "." + body, false },
        { juce::String (count.getIntValue() + 1) + "." + body, false },
        { goodA + "A", false },
        { goodA.replaceCharacter ('A', '!'), false },        // outside the alphabet
        { count + " ." + body, false },
        { body, false },
        { ".", false },
        { "0.", false },                                      // empty snapshot
    };

    for (const auto& c : cases)
    {
        auto xml = stateXml (saveState (source));
        // Slot A must be the wanted one, or its text would not decide which slot is applied.
        xml->setAttribute ("isStateA", "1");
        xml->getChildByName ("STATE_A")->deleteAllTextElements();
        xml->getChildByName ("STATE_A")->addTextElement (c.text);

        Processor p;
        restore (p, blockOf (*xml));
        // The drive tells the two outcomes apart: 7.25 comes from slot A, 5 from slot B as the
        // fallback.
        EXPECT_EQ (p.isStateA(), c.read) << c.text.substring (0, 40);
        EXPECT_EQ (slotContents (p, 0).isEmpty(), ! c.read) << c.text.substring (0, 40);
        EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), c.read ? 7.25f : 5.0f) << c.text.substring (0, 40);
    }

    // An empty block is well formed as text, although a slot that holds one counts as empty in the
    // cases above.
    EXPECT_TRUE (truko::isWellFormedBase64Block ("0.", 10));
    // 11 bytes do take 15 characters, so the limit of 10 is the only ground for refusing this.
    EXPECT_FALSE (truko::isWellFormedBase64Block ("11.AAAAAAAAAAAAAAA", 10));
}

TEST (SavedState, DamagedStatesFoundByFuzzingGetTheirAnswers)
{
    // Regression inputs kept in the fuzz corpus. Each is a state with slot B active and
    // dirty (high-pass at 120 Hz, bypass on) whose slot A (drive 8) is wanted but damaged.
    struct Case { const char* file; bool slotAApplied; };
    const Case cases[] = {
        { "slot-count-negative.bin", false },      // the crash: "-24." before slot A's text
        { "slot-count-past-int.bin", false },
        { "slot-count-2gib.bin", false },
        { "snapshot-binary-attribute.bin", true }, // a "base64:" attribute with a negative count is dropped
    };

    const auto corpus = juce::File (TRUKO_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/saved_state");
    for (const auto& c : cases)
    {
        juce::MemoryBlock input;
        ASSERT_TRUE (corpus.getChildFile (c.file).loadFileAsData (input)) << c.file;
        Processor p;
        restore (p, input);
        EXPECT_EQ (p.isStateA(), c.slotAApplied) << c.file;
        EXPECT_FLOAT_EQ (getPlain (p, "trukoDrive"), c.slotAApplied ? 8.0f : 5.0f) << c.file;
        EXPECT_FLOAT_EQ (getPlain (p, "hpfHz"), c.slotAApplied ? 0.0f : 120.0f) << c.file;
        // The bypass is stored beside the slots and not in one, so it comes back on whichever slot
        // is applied.
        EXPECT_FLOAT_EQ (getPlain (p, "bypassOn"), 1.0f) << c.file;

        // And it settles: what it saves reads back to the same bytes.
        const auto first = saveState (p);
        restore (p, first);
        EXPECT_EQ (saveState (p), first) << c.file;
    }
}
