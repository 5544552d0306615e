/*
 * Puts an outline around the focused control. focusMoved() passes a changed focus to follow(),
 * which turns a control the predicate refuses into none and moves the component listener to the
 * new target. update() then works out visibility, place and shape again, and it also runs when the
 * target or the ring's own parent chain changes.
 */
#include "editor/FocusRing.h"

#include "presetui/BarButton.h"

namespace truko
{
FocusRing::FocusRing (std::function<bool (juce::Component&)> followsFn) : follows (std::move (followsFn))
{
    setInterceptsMouseClicks (false, false);
    setAccessible (false);
    setVisible (false);
}

FocusRing::~FocusRing()
{
    // The target can outlive the ring, so the listener comes off here.
    follow (nullptr);
}

void FocusRing::setKeyboardInUse (bool inUse)
{
    if (keyboardInUse == inUse)
        return;
    keyboardInUse = inUse;
    update();
}

void FocusRing::focusMoved (juce::Component* focused)
{
    // Compares with the raw focus, even one follows() refused, so repeated calls on a tick cost
    // nothing.
    if (focused == lastFocused.getComponent())
        return;
    lastFocused = focused;
    follow (focused);
}

void FocusRing::follow (juce::Component* c)
{
    if (c != nullptr && ! follows (*c))
        c = nullptr;
    if (c == target.getComponent())
    {
        update();
        return;
    }
    if (auto* old = target.getComponent())
        old->removeComponentListener (this);
    target = c;
    if (c != nullptr)
        c->addComponentListener (this);
    update();
}

void FocusRing::update()
{
    auto* parent = getParentComponent();
    auto* t = target.getComponent();
    const auto show = keyboardInUse && t != nullptr && parent != nullptr && t->isShowing() && parent->isParentOf (t);
    if (show)
    {
        // Around the control, a little outside it, with its own corner rounding.
        const auto area = parent->getLocalArea (t, t->getLocalBounds()).expanded (3);
        auto* knob = dynamic_cast<juce::Slider*> (t);
        round = knob != nullptr && knob->isRotary();
        if (auto* bar = dynamic_cast<BarButton*> (t))
            cornerRadius = bar->getCornerRadius() + 3.0f;
        else
            cornerRadius = std::min (area.getWidth(), area.getHeight()) > 56 ? 14.0f : 10.0f;
        // The area is in the parent's coordinates, as setBounds() expects.
        setBounds (area);
        toFront (false);
    }
    setVisible (show);
    repaint();
}

void FocusRing::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    // The 2 px stroke is centred on its path, so without this 1 px inset its outer half would be
    // clipped.
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    if (round) // a knob: a circle around it
        g.drawEllipse (area.withSizeKeepingCentre (std::min (area.getWidth(), area.getHeight()), std::min (area.getWidth(), area.getHeight())), 2.0f);
    else
        g.drawRoundedRectangle (area, cornerRadius, 2.0f);
}
} // namespace truko
