#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace truko
{
// The ring around the control that has the keyboard focus, in the editor's accent colour. It
// is shown only while the keyboard is in use (a mouse press hides it) and only around the
// controls it is told to follow. A child of the editor on top of everything, so it scales with
// the editor and never takes a click.
class FocusRing : public juce::Component,
                  private juce::ComponentListener
{
public:
    static constexpr juce::uint32 colour = 0xFFD368AC;

    explicit FocusRing (std::function<bool (juce::Component&)> follows);
    ~FocusRing() override;

    // Whether the keyboard is in use (the ring may show).
    void setKeyboardInUse (bool inUse);
    juce::Component* getTarget() const noexcept { return target.getComponent(); }
    // The editor tells it where the focus is now (inside the editor, or away from it), on
    // each tick and when it knows it moved: a ring of its own needs no global listener, which
    // an editor closed off the message thread could not take down safely.
    void focusMoved (juce::Component* focused);

    void paint (juce::Graphics&) override;

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { update(); }
    void componentVisibilityChanged (juce::Component&) override { update(); }
    void componentParentHierarchyChanged (juce::Component&) override { update(); }
    void componentBeingDeleted (juce::Component&) override { follow (nullptr); }
    void parentHierarchyChanged() override { update(); }
    void follow (juce::Component* c);
    void update();

    std::function<bool (juce::Component&)> follows;
    juce::Component::SafePointer<juce::Component> target, lastFocused;
    bool keyboardInUse = false;
    float cornerRadius = 12.0f;
    bool round = false;
};
} // namespace truko
