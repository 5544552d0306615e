#pragma once

#include "TestHelpers.h"

namespace trukotest
{
// One top-level window for every test of the process: the X server without a window manager
// moves keyboard focus about whenever windows come and go, so tests share a single window
// that keeps the focus, and put the component under test inside it.
class TestWindow : public juce::Component
{
public:
    static TestWindow& get()
    {
        auto& w = holder();
        if (w == nullptr)
        {
            w = std::make_unique<TestWindow>();
            w->setBounds (40, 40, 700, 700);
            // Like a host's window: focus that lands on it goes on to the plug-in inside.
            w->setWantsKeyboardFocus (false);
            w->addToDesktop (0);
            w->setVisible (true);
            w->toFront (true);
            for (int i = 0; i < 50 && ! w->getPeer()->isFocused(); ++i)
            {
                w->getPeer()->grabFocus();
                pumpMessages (10);
            }
            pumpMessages (400);
        }
        return *w;
    }
    static void release() { holder().reset(); }

private:
    static std::unique_ptr<TestWindow>& holder()
    {
        static std::unique_ptr<TestWindow> w;
        return w;
    }
};

struct TestWindowEnvironment : ::testing::Environment
{
    void TearDown() override { TestWindow::release(); }
};
inline ::testing::Environment* const testWindowEnvironment = ::testing::AddGlobalTestEnvironment (new TestWindowEnvironment);

// Drives a component inside the shared test window as a user would: mouse events and key
// presses go through the window's peer, so hit-testing, modal callouts, focus and key
// listeners all take part.
class UiDriver
{
public:
    explicit UiDriver (juce::Component& c) : window (TestWindow::get()), target (&c)
    {
        window.addAndMakeVisible (c);
        c.setTopLeftPosition (0, 0);
        if (c.getWantsKeyboardFocus())
            c.grabKeyboardFocus();
        pumpMessages (30);
    }

    ~UiDriver()
    {
        if (auto* c = target.getComponent(); c != nullptr && c->getParentComponent() == &window)
            window.removeChildComponent (c);
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    juce::Point<int> inWindow (juce::Component& targetComponent, juce::Point<int> local)
    {
        return window.getLocalPoint (&targetComponent, local);
    }

    void moveTo (juce::Point<int> p)
    {
        send (p, juce::ModifierKeys (modifiers));
        pumpMessages (5);
    }

    void press (juce::Point<int> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        send (p, juce::ModifierKeys (modifiers | button));
    }

    void release (juce::Point<int> p)
    {
        send (p, juce::ModifierKeys (modifiers));
    }

    // A click in window coordinates; later clicks wait long enough not to make a double click.
    void clickAt (juce::Point<int> p, int button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastClick < 500)
            pumpMessages ((int) (500 - (now - lastClick)));
        moveTo (p);
        press (p, button);
        pumpMessages (5);
        release (p);
        pumpMessages (20);
        lastClick = juce::Time::getMillisecondCounter();
    }

    void click (juce::Component& component, int button = juce::ModifierKeys::leftButtonModifier)
    {
        clickAt (inWindow (component, component.getLocalBounds().getCentre()), button);
    }

    void rightClick (juce::Component& component) { click (component, juce::ModifierKeys::rightButtonModifier); }

    bool key (const juce::KeyPress& k)
    {
        const auto used = peer().handleKeyPress (k);
        pumpMessages (20);
        return used;
    }

    bool typeText (const juce::String& text)
    {
        auto all = true;
        for (auto c : text)
            all = key (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), juce::ModifierKeys(), c)) && all;
        return all;
    }

    void holdModifiers (int mods) { modifiers = mods; }

    // X11 echoes every focus grab back to the window a moment later; a user never types
    // within that moment, so tests that type wait for it too.
    void settle() { pumpMessages (150); }

private:
    void send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::Time::currentTimeMillis());
    }

    juce::Component& window;
    juce::Component::SafePointer<juce::Component> target;
    int modifiers = 0;
    juce::uint32 lastClick = 0;
};
} // namespace trukotest
