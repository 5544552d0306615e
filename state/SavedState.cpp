#include "state/SavedState.h"

#include "state/ParameterSnapshots.h"
#include "state/PresetManager.h"
#include "state/SafeBase64.h"
#include "state/SafeXml.h"

namespace truko::SavedState
{
namespace
{
    const char* slotTag (int slot) { return slot == 0 ? "SLOT_A" : "SLOT_B"; }
    const char* stateTag (int slot) { return slot == 0 ? "STATE_A" : "STATE_B"; }

    juce::MemoryBlock decodeSlot (const juce::XmlElement* element)
    {
        juce::MemoryBlock block;
        if (element == nullptr)
            return block;

        // The byte count in front of the text is checked before anything is allocated from it.
        const auto text = element->getAllSubText().trim();
        if (text.isEmpty() || text.length() > maxSlotTextChars || ! decodeBase64Block (text, maxSnapshotBytes, block))
            block.reset();
        return block;
    }

    void readSlotMeta (SlotStore& slots, int slot, const juce::XmlElement& meta, const juce::String& fallbackKey)
    {
        slots.setSlotPresetPath (slot, meta.getStringAttribute ("presetPath", fallbackKey));
        slots.setDirtyMaskRaw (slot, (juce::uint32) meta.getIntAttribute ("dirtyMask", 0));

        const auto text = meta.getStringAttribute ("baseline");
        juce::StringArray pieces;
        if (text.isNotEmpty())
            pieces.addTokens (text, ",", {});

        // A baseline written as not valid stays not valid: its numbers are placeholders, and
        // taking them as a baseline would show an untouched slot as modified.
        const auto markedInvalid = meta.getStringAttribute ("baselineValid", "1").trim() == "0";
        if (pieces.size() != numTrackedParameters || markedInvalid)
        {
            slots.setBaselineValidRaw (slot, false);
            return;
        }

        std::array<float, numTrackedParameters> values {};
        for (int i = 0; i < numTrackedParameters; ++i)
            values[(size_t) i] = clampNormalised (pieces[i].getFloatValue());
        slots.setBaselineRaw (slot, values);
        slots.setBaselineValidRaw (slot, true);
    }
}

juce::String baselineText (const std::vector<float>& values)
{
    juce::StringArray pieces;
    for (auto v : values)
        pieces.add (juce::String ((double) v, 7));
    return pieces.joinIntoString (",");
}

void write (SlotStore& slots, bool shortcutsEnabled, bool bypassed, juce::MemoryBlock& dest)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("isStateA", slots.isSlotAActive() ? "1" : "0");
    root.setAttribute ("uiShortcutsEnabled", shortcutsEnabled ? "1" : "0");
    root.setAttribute ("globalBypassOn", bypassed ? "1" : "0");

    juce::String keyA, keyB;
    slots.getSlotPresetPaths (keyA, keyB);
    root.setAttribute ("slotPresetA", keyA);
    root.setAttribute ("slotPresetB", keyB);

    auto* meta = root.createNewChildElement ("PRESET_META");
    for (int slot = 0; slot < 2; ++slot)
    {
        auto* s = meta->createNewChildElement (slotTag (slot));
        s->setAttribute ("presetPath", slots.getSlotPresetPath (slot));
        s->setAttribute ("dirtyMask", juce::String (slots.getDirtyMask (slot)));
        s->setAttribute ("baseline", baselineText (slots.getSlotBaseline (slot)));
        s->setAttribute ("baselineValid", slots.isBaselineValid (slot) ? "1" : "0");
    }

    // The saved active slot is always what the user hears.
    slots.refreshActiveSnapshot();
    for (int slot = 0; slot < 2; ++slot)
        root.createNewChildElement (stateTag (slot))
            ->addTextElement (slots.getStoredSnapshot (slot).toBase64Encoding());

    root.setAttribute ("pluginVersion", pluginVersion);
    juce::AudioProcessor::copyXmlToBinary (root, dest);
}

bool read (SlotStore& slots, const void* data, int sizeInBytes, std::atomic<bool>& shortcutsEnabled,
           juce::RangedAudioParameter* bypassParameter, SlotStore::Host& host)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxBlockBytes)
        return false;

    const auto xml = readXmlFromBinary (data, sizeInBytes);
    // Tag names are read in any letter case (JUCE's own check would insist on one).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    const auto globalBypass = xml->getIntAttribute ("globalBypassOn", 0);
    const auto keyA = xml->getStringAttribute ("slotPresetA", defaultPresetKey);
    const auto keyB = xml->getStringAttribute ("slotPresetB", defaultPresetKey);
    slots.setSlotPresetPaths (keyA, keyB);
    shortcutsEnabled = xml->getIntAttribute ("uiShortcutsEnabled", 1) != 0;

    for (int slot = 0; slot < 2; ++slot)
    {
        slots.setDirtyMaskRaw (slot, 0);
        slots.setBaselineValidRaw (slot, false);
    }

    if (auto* meta = xml->getChildByName ("PRESET_META"))
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            for (auto* child : meta->getChildIterator())
            {
                if (child->getTagName().equalsIgnoreCase (slotTag (slot)))
                {
                    readSlotMeta (slots, slot, *child, slots.getSlotPresetPath (slot));
                    break;
                }
            }
        }
    }

    for (int slot = 0; slot < 2; ++slot)
        slots.setStoredSnapshot (slot, decodeSlot (xml->getChildByName (stateTag (slot))));

    // The wanted slot, or the other one when the wanted one cannot be applied.
    const auto wanted = xml->getBoolAttribute ("isStateA", true) ? 0 : 1;
    int applied = -1;
    for (auto slot : { wanted, 1 - wanted })
    {
        if (slots.applyStateSnapshot (slots.getStoredSnapshot (slot)))
        {
            applied = slot;
            break;
        }
    }
    if (applied < 0)
    {
        // Nothing could be applied: the live values stay, and so does the active slot, which
        // keeps tracking changes against a baseline of those values.
        slots.ensureSlotBaseline (slots.activeSlot());
        slots.recomputeDirtyMask (slots.activeSlot());
        return true;
    }

    slots.setActiveSlotRaw (applied);
    slots.ensureSlotBaseline (applied);
    slots.recomputeDirtyMask (applied);
    slots.clearTrackingSuppression();

    if (bypassParameter != nullptr)
    {
        bypassParameter->beginChangeGesture();
        bypassParameter->setValueNotifyingHost (globalBypass != 0 ? 1.0f : 0.0f);
        bypassParameter->endChangeGesture();
    }

    host.notifyStateChanged ((int) StateChange::dirty);
    host.requestTimerRefresh();
    return true;
}
} // namespace truko::SavedState
