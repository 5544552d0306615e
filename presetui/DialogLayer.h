#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace truko
{
// What a window offers to in-window dialogs: a stack of hosts that cover it, newest on top.
class DialogLayer
{
public:
    virtual ~DialogLayer() = default;
    virtual void showDialog (std::unique_ptr<juce::Component> host) = 0;
    virtual void removeDialog (juce::Component* host) = 0;
};
} // namespace truko
