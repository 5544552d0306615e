#include "state/SavedState.h"

#include "state/EditorSize.h"
#include "state/ParameterSnapshots.h"
#include "state/PresetManager.h"
#include "state/SafeBase64.h"
#include "state/SafeXml.h"

namespace truko::SavedState
{
namespace
{
    const char* slotTag (int slot) { return slot == 0 ? "SLOT_A" : "SLOT_B"; }

    // The "baseline" attribute holds the thirteen values it always held; a tracked parameter
    // added later keeps its value in an attribute of its own, written only when it is not 0
    // (so a project that does not use it is saved as it always was, and one from before reads
    // as 0).
    constexpr int numOriginalBaselineValues = 13;
    const char* const laterBaselineAttributes[numTrackedParameters - numOriginalBaselineValues] = { "baselineAutoLevel" };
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

    // One slot's metadata as saved: key, mask and baseline.
    void readSlotMeta (SlotStore::SlotRecord& slot, const juce::XmlElement& meta)
    {
        slot.presetKey = meta.getStringAttribute ("presetPath", slot.presetKey);
        slot.dirtyMask = (juce::uint32) meta.getIntAttribute ("dirtyMask", 0);

        const auto text = meta.getStringAttribute ("baseline");
        juce::StringArray pieces;
        if (text.isNotEmpty())
            pieces.addTokens (text, ",", {});

        // A baseline written as not valid stays not valid: its numbers are placeholders, and
        // taking them as a baseline would show an untouched slot as modified.
        const auto markedInvalid = meta.getStringAttribute ("baselineValid", "1").trim() == "0";
        if (pieces.size() != numOriginalBaselineValues || markedInvalid)
            return;

        for (int i = 0; i < numOriginalBaselineValues; ++i)
            slot.baseline[(size_t) i] = clampNormalised (pieces[i].getFloatValue());
        for (int i = numOriginalBaselineValues; i < numTrackedParameters; ++i)
            slot.baseline[(size_t) i] = clampNormalised ((float) meta.getDoubleAttribute (laterBaselineAttributes[i - numOriginalBaselineValues], 0.0));
        slot.baselineValid = true;
    }
}

juce::String baselineText (const std::vector<float>& values)
{
    juce::StringArray pieces;
    for (auto v : values)
        pieces.add (juce::String ((double) v, 7));
    return pieces.joinIntoString (",");
}

void write (SlotStore& slots, bool shortcutsEnabled, const ProjectSettings& project, juce::MemoryBlock& dest)
{
    const auto records = slots.save();

    juce::XmlElement root (rootTag);
    root.setAttribute ("isStateA", records.activeSlot == 0 ? "1" : "0");
    root.setAttribute ("uiShortcutsEnabled", shortcutsEnabled ? "1" : "0");
    root.setAttribute ("globalBypassOn", project.bypassed ? "1" : "0");
    if (project.oversampling != 0)
        root.setAttribute (oversamplingAttribute, project.oversampling);
    if (project.renderOversampling != 0)
        root.setAttribute (renderOversamplingAttribute, project.renderOversampling);
    if (EditorSize::isChoice (project.editorSize))
        root.setAttribute (editorSizeAttribute, project.editorSize);
    root.setAttribute ("slotPresetA", records.slots[0].presetKey);
    root.setAttribute ("slotPresetB", records.slots[1].presetKey);

    auto* meta = root.createNewChildElement ("PRESET_META");
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& r = records.slots[(size_t) slot];
        auto* s = meta->createNewChildElement (slotTag (slot));
        s->setAttribute ("presetPath", r.presetKey);
        s->setAttribute ("dirtyMask", juce::String (r.dirtyMask));
        s->setAttribute ("baseline", baselineText (std::vector<float> (r.baseline.begin(), r.baseline.begin() + numOriginalBaselineValues)));
        for (int i = numOriginalBaselineValues; i < numTrackedParameters; ++i)
            if (r.baseline[(size_t) i] != 0.0f)
                s->setAttribute (laterBaselineAttributes[i - numOriginalBaselineValues], juce::String ((double) r.baseline[(size_t) i], 7));
        s->setAttribute ("baselineValid", r.baselineValid ? "1" : "0");
    }

    for (int slot = 0; slot < 2; ++slot)
        root.createNewChildElement (stateTag (slot))->addTextElement (records.slots[(size_t) slot].snapshot.toBase64Encoding());

    root.setAttribute ("pluginVersion", pluginVersion);
    juce::AudioProcessor::copyXmlToBinary (root, dest);
}

bool read (SlotStore& slots, const void* data, int sizeInBytes, std::atomic<bool>& shortcutsEnabled,
           const ProjectParameters& project, StateNotifications& notifications)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxBlockBytes)
        return false;

    const auto xml = readXmlFromBinary (data, sizeInBytes);
    // Tag names are read in any letter case (JUCE's own check would insist on one).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    const auto globalBypass = xml->getIntAttribute ("globalBypassOn", 0);
    // A project from before the oversampling choices opens with "Off" and "Same".
    const auto oversampling = xml->getIntAttribute (oversamplingAttribute, 0);
    const auto renderOversampling = xml->getIntAttribute (renderOversamplingAttribute, 0);
    shortcutsEnabled = xml->getIntAttribute ("uiShortcutsEnabled", 1) != 0;
    const auto editorSize = xml->getIntAttribute (editorSizeAttribute, 0);

    // Everything the store gets back, read before any of it changes.
    SlotStore::Records records;
    records.slots[0].presetKey = xml->getStringAttribute ("slotPresetA", defaultPresetKey);
    records.slots[1].presetKey = xml->getStringAttribute ("slotPresetB", defaultPresetKey);
    if (auto* meta = xml->getChildByName ("PRESET_META"))
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            for (auto* child : meta->getChildIterator())
            {
                if (child->getTagName().equalsIgnoreCase (slotTag (slot)))
                {
                    readSlotMeta (records.slots[(size_t) slot], *child);
                    break;
                }
            }
        }
    }
    for (int slot = 0; slot < 2; ++slot)
        records.slots[(size_t) slot].snapshot = decodeSlot (xml->getChildByName (stateTag (slot)));

    const auto wanted = xml->getBoolAttribute ("isStateA", true) ? 0 : 1;
    {
        // The restored values and the saved bypass reach the audio as one change.
        const StateChangeGate::Replacement replacing (slots.gate());
        if (! slots.restore (records, wanted))
            return true;

        for (auto [parameter, value] : { std::pair { project.bypass, globalBypass != 0 ? 1 : 0 },
                                         std::pair { project.oversampling, oversampling },
                                         std::pair { project.renderOversampling, renderOversampling } })
        {
            if (parameter != nullptr)
            {
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
                parameter->endChangeGesture();
            }
        }
        // A project without a size of its own follows the user's.
        if (project.editorSize != nullptr)
            *project.editorSize = EditorSize::isChoice (editorSize) ? editorSize : 0;
    }

    notifications.notifyStateChanged ((int) StateChange::dirty);
    notifications.requestTimerRefresh();
    return true;
}
} // namespace truko::SavedState
