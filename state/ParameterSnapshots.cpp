/*
 * Turns the live parameters into a compact binary snapshot and makes trees from elsewhere fit to
 * replace the live state. On the way out, a copy of the state is marked, stripped of session
 * settings and of later parameters at their default, then written as XML. On the way in, size,
 * container and tree type are checked before a tree is returned. prepareForReplace then merges it
 * with the live tree in a fixed order of steps. The transforms change the tree they are given and
 * record no undo steps.
 */
#include "state/ParameterSnapshots.h"

#include "state/Parameters.h"
#include "state/SafeXml.h"

namespace truko
{
namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    void migrateNode (juce::ValueTree& node)
    {
        if (node.hasType (paramType))
        {
            const auto id = node.getProperty (idProperty).toString();
            const auto value = (float) (double) node.getProperty (valueProperty);
            // A stored 10 for the high-pass becomes 0 and a stored 20000 for the low-pass becomes
            // 20001. The small tolerance absorbs rounding from the text form.
            if (id == ParamIDs::hpfHz && std::abs (value - 10.0f) <= 0.0001f)
                node.setProperty (valueProperty, 0.0, nullptr);
            else if (id == ParamIDs::lpfHz && std::abs (value - 20000.0f) <= 0.0001f)
                node.setProperty (valueProperty, 20001.0, nullptr);
        }

        for (auto child : node)
            migrateNode (child);
    }
}

void migrateFilterSentinels (juce::ValueTree& tree)
{
    // The marker makes this run once per tree. Without it a second pass would take a 10 or 20000
    // stored under the newer convention for an off filter.
    if (! tree.isValid() || tree.hasProperty (filterOffSentinelsProperty))
        return;

    // Older states stored an off filter at the end of its range.
    migrateNode (tree);
    tree.setProperty (filterOffSentinelsProperty, 1, nullptr);
}

namespace
{
    bool isParamEntry (const juce::ValueTree& child, const juce::String& id)
    {
        return child.hasType (paramType) && child.getProperty (idProperty).toString() == id;
    }

    juce::ValueTree findParamEntry (const juce::ValueTree& tree, const juce::String& id)
    {
        for (const auto& child : tree)
            if (isParamEntry (child, id))
                return child;
        return {};
    }
}

int removeParameterChildren (juce::ValueTree& tree, const juce::String& id)
{
    auto first = -1;
    // Going backwards keeps the remaining indices valid while children are removed, and the last
    // assignment is the lowest index. With matches at 2 and 5, child 5 goes first, then 2, and 2
    // is returned.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (isParamEntry (tree.getChild (i), id))
        {
            tree.removeChild (i, nullptr);
            first = i;
        }
    return first;
}

void stripSnapshotExclusions (juce::ValueTree& tree)
{
    tree.removeProperty ("isStateA", nullptr);
    tree.removeProperty ("presetName", nullptr);
    removeParameterChildren (tree, ParamIDs::bypassOn);
    removeSessionSettings (tree);
}

namespace
{
    const std::array<const char*, 1> laterParameters { ParamIDs::autoLevel };

    float defaultPlainValue (juce::RangedAudioParameter& param)
    {
        return param.convertFrom0to1 (param.getDefaultValue());
    }
}

void omitLaterParametersAtDefault (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    // The comparison is exact: a value even slightly off the default is kept in the tree.
    for (auto* id : laterParameters)
        if (auto* param = parameters.getParameter (id))
            if (const auto entry = findParamEntry (tree, id);
                entry.isValid() && (float) (double) entry.getProperty (valueProperty) == defaultPlainValue (*param))
                removeParameterChildren (tree, id);
}

void addMissingLaterParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* id : laterParameters)
        if (auto* param = parameters.getParameter (id); param != nullptr && ! findParamEntry (tree, id).isValid())
        {
            juce::ValueTree entry (paramType);
            entry.setProperty (idProperty, id, nullptr);
            entry.setProperty (valueProperty, (double) defaultPlainValue (*param), nullptr);
            tree.appendChild (entry, nullptr);
        }
}

void removeSessionSettings (juce::ValueTree& tree)
{
    for (auto* id : { ParamIDs::oversampling, ParamIDs::renderOversampling })
        removeParameterChildren (tree, id);
}

bool carryParameter (const juce::ValueTree& from, juce::ValueTree& to, const juce::String& id)
{
    // When the source has no such entry, the target still loses its own and the result is false. A
    // place of -1, meaning the target had none, makes addChild append at the end.
    const auto carried = findParamEntry (from, id);
    // The entry keeps its place in the tree (what is written from it later keeps its order).
    const auto place = removeParameterChildren (to, id);
    if (! carried.isValid())
        return false;
    to.addChild (carried.createCopy(), place, nullptr);
    return true;
}

void resetTreeToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (child.hasType (paramType))
        {
            if (auto* param = parameters.getParameter (child.getProperty (idProperty).toString()))
            {
                const auto normalised = juce::jlimit (0.0f, 1.0f, param->getDefaultValue());
                // Snapping gives the value the parameter itself would hold, not the raw default.
                // The walk goes into nested children too, and entries with an unknown id stay as
                // they are.
                const auto& range = param->getNormalisableRange();
                child.setProperty (valueProperty, (double) range.snapToLegalValue (range.convertFrom0to1 (normalised)), nullptr);
            }
        }
        resetTreeToDefaults (child, parameters);
    }
}

void removeDuplicateParameters (juce::ValueTree& tree)
{
    juce::StringArray seen;
    // Walking from the end means the first entry met for an id is the last in the tree. With one
    // id at 1, 4 and 7, the entry at 7 stays and the other two go.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        if (! child.hasType (paramType))
            continue;
        const auto id = child.getProperty (idProperty).toString();
        if (seen.contains (id))
            tree.removeChild (i, nullptr);
        else
            seen.add (id);
    }
}

void conformOutOfRangeValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasType (paramType))
            continue;
        auto* param = parameters.getParameter (child.getProperty (idProperty).toString());
        if (param == nullptr)
            continue;

        const auto value = (double) child.getProperty (valueProperty);
        const auto& range = param->getNormalisableRange();
        // A value inside the range is left exactly as written, even if the parameter would snap it
        // to a step.
        if (std::isfinite (value) && value >= range.start && value <= range.end)
            continue;

        // The trip through 0..1 applies the parameter's own limits: an input gain of 45 becomes
        // 1.0 and comes back as 30 dB.
        const auto plain = std::isfinite (value) ? param->convertFrom0to1 (param->convertTo0to1 ((float) value))
                                                 : param->convertFrom0to1 (param->getDefaultValue());
        child.setProperty (valueProperty, (double) plain, nullptr);
    }
}

void keepMissingParameters (const juce::ValueTree& current, juce::ValueTree& tree)
{
    for (const auto& id : allParameterIds())
        if (! findParamEntry (tree, id).isValid())
            if (const auto live = findParamEntry (current, id); live.isValid())
                tree.appendChild (live.createCopy(), nullptr);
}

void prepareForReplace (juce::ValueTree& tree, const juce::ValueTree& current,
                        juce::AudioProcessorValueTreeState& parameters)
{
    // The bypass belongs to the session, not to a sound: the live one stays (a host would
    // otherwise record a jump in its automation). So do the oversampling settings.
    for (auto* id : { ParamIDs::bypassOn, ParamIDs::oversampling, ParamIDs::renderOversampling })
        carryParameter (current, tree, id);
    // The order matters. Duplicates go first, so that the later steps see one entry for each id.
    // The later parameters come before keepMissingParameters, because otherwise a missing
    // autoLevel would be filled with the live value instead of its default.
    removeDuplicateParameters (tree);
    conformOutOfRangeValues (tree, parameters);
    addMissingLaterParameters (tree, parameters);
    keepMissingParameters (current, tree);
}

void writeSnapshot (const juce::ValueTree& tree, juce::MemoryBlock& out)
{
    // Clearing first means that a tree which gives no XML leaves an empty block, and readSnapshot
    // turns that down.
    out.reset();
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
}

juce::ValueTree readSnapshot (const juce::MemoryBlock& snapshot, const juce::Identifier& wantedType)
{
    // The limit of 1 MiB also guarantees that the size fits the int that the reader takes below.
    if (snapshot.isEmpty() || snapshot.getSize() > maxSnapshotBytes)
        return {};

    auto xml = readXmlFromBinary (snapshot.getData(), (int) snapshot.getSize());
    if (xml == nullptr)
        return {};

    auto tree = valueTreeFromOutsideXml (*xml);
    if (! tree.isValid() || tree.getType() != wantedType)
        return {};
    return tree;
}

void captureStateSnapshot (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& out)
{
    auto tree = parameters.copyState();
    // The live values already use the newer off values, so the snapshot is marked to keep
    // migrateFilterSentinels from changing it. copyState gives a separate tree, so the removals
    // below do not touch the live one.
    tree.setProperty (filterOffSentinelsProperty, 1, nullptr);
    stripSnapshotExclusions (tree);
    omitLaterParametersAtDefault (tree, parameters);
    writeSnapshot (tree, out);
}

bool isValidStateSnapshot (const juce::MemoryBlock& snapshot, const juce::Identifier& liveType)
{
    return readSnapshot (snapshot, liveType).isValid();
}

juce::String presetFileText (const juce::ValueTree& tree)
{
    auto xml = tree.createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}
} // namespace truko
