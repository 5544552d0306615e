#pragma once

#include "state/StateChangeGate.h"

namespace truko
{
// The VST3 entry point takes a plug-in instance's state gate before JUCE's wrapper starts a
// restore, since the wrapper sets flags of its own before the plug-in sees the state (a
// restore waiting at the gate would otherwise silence the parameter news of the change in
// progress). A processor made on this thread leaves its gate here, for the entry point that
// asked JUCE to make it; the entry point clears it first.
StateChangeGate*& gateOfInstanceMadeOnThisThread() noexcept;
} // namespace truko
