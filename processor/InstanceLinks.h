#pragma once

#include "state/StateChangeGate.h"

namespace truko
{
// What the VST3 entry point asks of a plug-in instance that JUCE's wrapper made for it.
//
// It takes the instance's state gate before the wrapper starts a restore, since the wrapper
// sets flags of its own before the plug-in sees the state (a restore waiting at the gate would
// otherwise silence the parameter news of the change in progress). And it tells the instance
// when the host has set up processing, since the wrapper only records the rate then, and a host
// reads the latency right after, before it activates the plug-in.
class InstanceLinks
{
public:
    virtual StateChangeGate& stateGate() noexcept = 0;
    // The host's rate and its realtime or offline mode are known from here on.
    virtual void processingSetUp() = 0;

protected:
    ~InstanceLinks() = default;
};

// A processor made on this thread leaves its links here, for the entry point that asked JUCE
// to make it; the entry point clears it first.
InstanceLinks*& instanceMadeOnThisThread() noexcept;
} // namespace truko
