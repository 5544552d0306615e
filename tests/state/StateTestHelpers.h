/*
 * Builds the parameter trees that state tests start from, and turns them into snapshot bytes and
 * back. A test lists ids and values, passes the tree through a snapshot or the code under test,
 * then looks parameters up by id in what comes out.
 */
#pragma once

#include "TestHelpers.h"

#include "state/ParameterSnapshots.h"
#include "state/PresetManager.h"

namespace trukotest
{
inline juce::ValueTree treeOf (const juce::MemoryBlock& snapshot)
{
    return truko::readSnapshot (snapshot, "TRUKOParamsV1");
}

inline juce::MemoryBlock snapshotOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock m;
    truko::writeSnapshot (tree, m);
    return m;
}

// Children keep the order given and repeated ids are not merged: two pairs with the same id make
// countParams return 2.
inline juce::ValueTree paramTree (std::initializer_list<std::pair<const char*, double>> values, bool withVersion = true)
{
    juce::ValueTree tree ("TRUKOParamsV1");
    if (withVersion)
        tree.setProperty ("filterOffSentinelsVersion", 1, nullptr);
    for (auto [id, value] : values)
    {
        juce::ValueTree p ("PARAM");
        p.setProperty ("id", id, nullptr);
        p.setProperty ("value", value, nullptr);
        tree.appendChild (p, nullptr);
    }
    return tree;
}

inline double paramValue (const juce::ValueTree& tree, const char* id)
{
    for (const auto& c : tree)
        if (c.getProperty ("id").toString() == id)
            return c.getProperty ("value");
    // NaN equals no number, so an equality check on a missing parameter fails.
    return std::numeric_limits<double>::quiet_NaN();
}

inline int countParams (const juce::ValueTree& tree, const char* id)
{
    int n = 0;
    for (const auto& c : tree)
        n += c.getProperty ("id").toString() == id ? 1 : 0;
    return n;
}

// The plug-in's preset folder inside this test process's home.
inline juce::File presetRoot() { return truko::PresetManager::presetRootFor ("TRUKO"); }
} // namespace trukotest
