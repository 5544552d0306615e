// The editor's own widgets: text buttons, in-window dialogs, meters, overlays, the delay pill
// and the panel painter.

#include "UiDriver.h"

#include "editor/Meters.h"
#include "editor/MsDelayForPhaseControl.h"
#include "editor/PluginEditor.h"
#include "presetui/BarButton.h"
#include "presetui/KelDialog.h"
#include "presetui/PanelPainter.h"

using namespace trukotest;

namespace
{
// A clock the tests move by hand.
juce::uint32 fakeNow = 1000;
// Handed as a plain function pointer to the meter and the delay control. Both fixtures share
// fakeNow: MeterFixture sets it back to 1000, DelayHarness takes it as it stands, so the delay
// tests may rely only on differences between times.
juce::uint32 fakeClock() { return fakeNow; }

// Builds an event to hand straight to a component's mouse method, past the window and its
// hit-testing. The point serves as both the current and the mouse-down position and the dragged
// flag is false, so an event made here reports no drag distance; a control tested with it has to
// remember where its own drag began.
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods, int clicks = 1)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), clicks, false);
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

// The real editor inside the shared window. Members are destroyed in reverse order: the driver
// first takes the editor out of the window, then the editor goes, then the processor it refers to.
// Reordering the three fields would break that.
struct OnScreenEditor : ::testing::Test
{
    // Member initialisers run before this body, so the editor already exists when the processor is
    // prepared.
    OnScreenEditor() { processor.prepareToPlay (48000.0, 256); }

    template <typename T>
    T& control (const char* name)
    {
        // The cast gives null for an unknown name and for a control of another type alike.
        // Throwing fails the one test with the name in the message, where a null reference would
        // bring down the whole run.
        auto* c = dynamic_cast<T*> (editor->findControl (name));
        if (c == nullptr)
            throw std::runtime_error (std::string ("no control ") + name);
        return *c;
    }

    Processor processor;
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor { new VantosTrukoAudioProcessorEditor (processor) };
    UiDriver ui { *editor };
};
} // namespace

//==============================================================================
TEST (BarButtons, RightClickCallsItsMenuAndNeverClicks)
{
    // A bare parent is enough here: the driver puts it into the shared window, so clicks still
    // reach the button through the peer. The driver is declared last and therefore lets go of the
    // parent before the button and parent are destroyed.
    juce::Component window;
    window.setSize (200, 100);
    truko::BarButton button ("A", juce::Font (18.0f));
    button.setBounds (10, 10, 34, 34);
    window.addAndMakeVisible (button);
    int clicks = 0, rightClicks = 0;
    button.onClick = [&] { ++clicks; };
    button.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };

    UiDriver ui (window);
    ui.rightClick (button);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    // A right press must not leave the button drawn as held down.
    EXPECT_FALSE (button.isDown());

    ui.click (button);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);

    // From the keyboard: Space and Return press the focused button, Shift+F10 opens its menu
    // (once it has one), and a modified Space presses nothing.
    button.setWantsKeyboardFocus (true);
    // Focus can only be taken by a component that is showing, so this has to come after the driver
    // has put the parent into the window.
    button.grabKeyboardFocus();
    pumpMessages (20);
    // The count stands at 1 from the mouse click; Space makes it 2, Return 3, and Ctrl+Space
    // leaves it there.
    ui.key (juce::KeyPress (juce::KeyPress::spaceKey));
    ui.key (juce::KeyPress (juce::KeyPress::returnKey));
    ui.key (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (clicks, 3);
    int menus = 0;
    // Without a menu callback the key is reported as unused, so it stays available to whatever
    // else listens for it.
    EXPECT_FALSE (ui.key (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));
    button.onMenuRequest = [&] { ++menus; };
    ui.key (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (clicks, 3);
}

TEST (BarButtons, ColoursOfThePlainAndFilledStyles)
{
    // The colours are worked out from the button's state alone, so this test needs neither a
    // window nor a driver.
    truko::BarButton plain ("<", juce::Font (18.0f));
    plain.setHoverBackground (true);
    EXPECT_EQ (plain.currentFillColour(), juce::Colour (0xFF383838));
    EXPECT_EQ (plain.currentTextColour(), juce::Colour (0xFF1C1C1C));
    // Selection is left on while the button is disabled below, which shows that the disabled state
    // wins over it.
    plain.setSelected (true);
    EXPECT_EQ (plain.currentTextColour(), juce::Colour (0xFFF2F0E9));
    plain.setEnabled (false);
    EXPECT_EQ (plain.currentTextColour(), juce::Colour (0xFF1C1C1C)); // disabled: dark, whatever else

    truko::BarButton filled ("PH 0", juce::Font (15.0f));
    filled.setFilledStyle (true);
    filled.setAutoContrastText (true);
    // White text is requested both times. With automatic contrast the light fill overrides that
    // request and gives black, while the dark fill leaves white in place.
    filled.setCustomColours (true, juce::Colour (0xFFE6E7E8), juce::Colours::white);
    EXPECT_EQ (filled.currentTextColour(), juce::Colours::black); // light fill takes dark text
    filled.setCustomColours (true, juce::Colour (0xFF2D2D2D), juce::Colours::white);
    EXPECT_EQ (filled.currentTextColour(), juce::Colours::white);

    EXPECT_TRUE (truko::isLightColour (juce::Colour (0xFFE6E7E8)));
    EXPECT_FALSE (truko::isLightColour (juce::Colour (0xFFD368AC)));
    EXPECT_NEAR (truko::perceivedBrightness (juce::Colours::white), 1.0f, 1.0e-6f);
}

TEST (BarButtons, LongPresetNamesAreShortenedButTheDirtyMarkStays)
{
    const auto font = juce::Font (17.0f);
    truko::BarButton display ("x", font);
    // The text has to fit the width less 4 pixels, so 172 pixels here, including the dots and the
    // modified mark.
    display.setSize (176, 34);
    display.getProperties().set ("isPresetDisplay", true);

    struct Case { const char* name; bool dirty; bool shortened; };
    const Case cases[] = {
        { "Default", false, false },
        { "Default", true, false },
        { "An Extraordinarily Long Preset Name For A Bass", false, true },
        { "An Extraordinarily Long Preset Name For A Bass", true, true },
    };
    for (const auto& c : cases)
    {
        // The button is reused for all the cases, so both properties are written every time;
        // presetDisplayText() builds its text from them.
        display.getProperties().set ("presetName", c.name);
        display.getProperties().set ("presetDirty", c.dirty);
        const auto text = display.presetDisplayText();
        EXPECT_EQ (text.endsWith ("*"), c.dirty) << text;
        EXPECT_EQ (text.contains ("..."), c.shortened) << text;
        // Text widths are fractional, so they are rounded up before being compared with whole
        // pixels.
        EXPECT_LE (std::ceil (font.getStringWidthFloat (text)), 176 - 4) << text;
    }

    // The longest prefix that fits, found by bisection.
    const auto room = 60;
    const auto shortened = truko::BarButton::shortenToFit ("Abcdefghijklmnopqrstuvwxyz", font, room);
    ASSERT_TRUE (shortened.endsWith ("..."));
    const auto prefix = shortened.dropLastCharacters (3);
    EXPECT_LE (std::ceil (font.getStringWidthFloat (shortened)), room);
    // Shows that the prefix is the longest possible: one more letter plus the dots must exceed the
    // 60 pixels.
    EXPECT_GT (std::ceil (font.getStringWidthFloat (juce::String ("Abcdefghijklmnopqrstuvwxyz").substring (0, prefix.length() + 1) + "...")), room);
    // With no room at all the result is empty; with a sliver of 3 pixels it is the bare dots
    // without a letter of the name.
    EXPECT_EQ (truko::BarButton::shortenToFit ("Name", font, 0), "");
    EXPECT_EQ (truko::BarButton::shortenToFit ("Name", font, 3), "...");
}

TEST_F (OnScreenEditor, PresetDisplayShowsNameAndModifiedMark)
{
    auto& display = control<truko::BarButton> ("presetButton");
    EXPECT_EQ (display.getProperties()["presetName"].toString(), "Default");
    EXPECT_FALSE ((bool) display.getProperties()["presetDirty"]);

    setPlain (processor, "trukoDrive", 7.0f);
    pumpMessages (60);
    // Running the tick by hand makes the check independent of when the editor's own timer last
    // fired.
    editor->runTimerTickForTests();
    EXPECT_TRUE ((bool) display.getProperties()["presetDirty"]);
    EXPECT_EQ (display.getButtonText(), " Default *");
}

TEST_F (OnScreenEditor, HoverLockKeepsThePresetButtonsLitUntilReleased)
{
    auto& prev = control<truko::BarButton> ("prevPresetButton");
    // The pointer travels through the window's peer, so the button gets a genuine enter event. The
    // hover target jumps to 1 at once, while the hover amount follows it over time.
    ui.moveTo (ui.inWindow (prev, prev.getLocalBounds().getCentre()));
    EXPECT_EQ (prev.getHoverTarget(), 1.0f);

    control<truko::TopBar> ("topBar").setMenuHoverLock (true);
    ui.moveTo ({ 250, 300 });
    EXPECT_EQ (prev.getHoverTarget(), 1.0f); // leaving it keeps it lit

    control<truko::TopBar> ("topBar").setMenuHoverLock (false);
    // The pointer left while the lock was on, so no further exit event will come after unlocking.
    // This call is what lets the buttons go dark.
    editor->presets().resetBarHover();
    EXPECT_EQ (prev.getHoverTarget(), 0.0f);
    pumpMessages (250);
    EXPECT_EQ (prev.getHoverAmount(), 0.0f); // faded within 150 ms
}

//==============================================================================
TEST_F (OnScreenEditor, ConfirmationReportsOnceWhateverComesFirst)
{
    // Answers are collected in a list rather than a single variable, so a second report would show
    // up as a second entry. 1 stands for the confirm button, 0 for cancel.
    std::vector<int> results;
    editor->dialogs().openConfirm ("Delete Preset", "Sure?", "Delete", "Cancel", [&] (int r) { results.push_back (r); });
    ASSERT_EQ (editor->dialogs().count(), 1);
    auto* host = dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->dialogs().top());
    ASSERT_NE (host, nullptr);
    auto& content = dynamic_cast<KelDialog::ConfirmContent&> (*host->getContent());
    // The dialog shows its button captions in capitals, whatever the caller passed.
    EXPECT_EQ (content.confirmButton.getButtonText(), "DELETE");
    EXPECT_EQ (content.cancelButton.getButtonText(), "CANCEL");
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (16, 174, 480, 180));
    // The two buttons are centred as a pair: 128 + 20 + 128 = 276 pixels, which leaves (480 - 276)
    // / 2 = 102 on either side and puts the second one at 102 + 128 + 20 = 250.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (102, 136, 128, 32));
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (250, 136, 128, 32));

    // The dimmed area takes the click and nothing closes.
    ui.clickAt ({ 5, 500 });
    EXPECT_EQ (editor->dialogs().count(), 1);
    EXPECT_TRUE (results.empty());

    // Escape closes through a posted message; a click and a Return before it arrives change nothing.
    EXPECT_TRUE (host->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // triggerClick() also works through a posted message, so three answers are now competing. The
    // first one, Escape, decides the result, and the later ones must not add a second.
    content.confirmButton.triggerClick();
    host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (50);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], 0);
    EXPECT_EQ (editor->dialogs().count(), 0);
}

TEST_F (OnScreenEditor, EscapeAndReturnAnswerAfterTheKey)
{
    struct Case { int keyCode; int expected; };
    for (auto c : { Case { juce::KeyPress::escapeKey, 0 }, Case { juce::KeyPress::returnKey, 1 } })
    {
        std::vector<int> results;
        editor->dialogs().openConfirm ("Title", "Message", "OK", "Cancel", [&] (int r) { results.push_back (r); });
        auto* host = editor->dialogs().top();
        ASSERT_NE (host, nullptr);
        // The key goes straight to the dialog and not through the driver, because ui.key() runs
        // the message loop and the moment before the answer could not be seen.
        EXPECT_TRUE (host->keyPressed (juce::KeyPress (c.keyCode)));
        EXPECT_TRUE (results.empty()); // not yet: the answer comes from a posted message
        pumpMessages (30);
        ASSERT_EQ (results.size(), 1u);
        EXPECT_EQ (results[0], c.expected);
    }
}

TEST_F (OnScreenEditor, MessageWithoutCancelShowsOneCentredButton)
{
    // An empty confirm caption falls back to OK, an empty cancel caption hides that button, and a
    // null callback is allowed when nobody needs the answer.
    editor->dialogs().openConfirm ("Delete Preset", "Factory presets cannot be deleted.", "", "", nullptr);
    auto& content = dynamic_cast<KelDialog::ConfirmContent&> (
        *dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->dialogs().top())->getContent());
    EXPECT_EQ (content.confirmButton.getButtonText(), "OK");
    EXPECT_FALSE (content.cancelButton.isVisible());
    // A single button is centred: (480 - 128) / 2 = 176.
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (176, 136, 128, 32));
    // The driver's click runs the message loop for a moment after the release, which is enough for
    // the dialog to close before the count is read.
    ui.click (content.confirmButton);
    EXPECT_EQ (editor->dialogs().count(), 0);
}

TEST_F (OnScreenEditor, KeysThatReachTheEditorWhileANameIsAskedForGoToTheName)
{
    // Embedded in a host, the focus the field asked for can arrive late, and keys reach the
    // editor instead: they belong to the dialog, never to a shortcut.
    std::vector<std::pair<int, juce::String>> results;
    editor->dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset",
                                  [&] (int r, const juce::String& t) { results.emplace_back (r, t); });
    // Waits out the echo of the field's own focus grab, which could otherwise arrive later and
    // undo the focus changes made below.
    ui.settle();
    auto* field = editor->dialogs().openTextField();
    ASSERT_NE (field, nullptr);

    // The proposed name is still selected: the first key replaces it.
    editor->grabKeyboardFocus();
    // If the field still had focus, the keys would reach it directly and the test would say
    // nothing about the editor passing them on.
    ASSERT_FALSE (field->hasKeyboardFocus (false));
    ui.typeText ("b");
    EXPECT_EQ (field->getText(), "b");

    // Later: typed text stays, the caret where it was; "c" copies no slot, "b" bypasses nothing.
    ui.typeText ("as");
    // The field holds "bas" with the caret at the end. Were its text selected again when the
    // editor hands keys over, "cb" would replace it instead of giving "bascb".
    editor->grabKeyboardFocus();
    ui.typeText ("cb");
    EXPECT_EQ (field->getText(), "bascb");
    EXPECT_FLOAT_EQ (getPlain (processor, "bypassOn"), 0.0f);

    // Escape goes to the dialog.
    editor->grabKeyboardFocus();
    // Sent through the peer while the editor has the focus, so this too has to be passed on to the
    // dialog before it can cancel.
    ui.key (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (30);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].first, 0);
    EXPECT_EQ (editor->dialogs().count(), 0);
}

TEST_F (OnScreenEditor, PresetNameDialogSelectsTypesAndConfirmsWithReturn)
{
    std::vector<std::pair<int, juce::String>> results;
    editor->dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset",
                                  [&] (int r, const juce::String& t) { results.emplace_back (r, t); });
    ui.settle();
    auto& content = dynamic_cast<KelDialog::PresetNameContent&> (
        *dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->dialogs().top())->getContent());
    // The name dialog is 12 pixels taller than the confirmation, 192 against 180, and its buttons
    // sit 12 lower, at 148 against 136. The field has equal margins: 24 + 432 + 24 = 480.
    EXPECT_EQ (content.getBounds().getWidth(), 480);
    EXPECT_EQ (content.getBounds().getHeight(), 192);
    EXPECT_EQ (content.getMessageLabel().getY(), 74);
    EXPECT_EQ (content.textField.getBounds(), juce::Rectangle<int> (24, 96, 432, 32));
    EXPECT_EQ (content.confirmButton.getPosition(), juce::Point<int> (102, 148));
    EXPECT_EQ (content.cancelButton.getPosition(), juce::Point<int> (250, 148));

    // Passing true also accepts focus on a child, so the check holds whichever part of the field
    // has the caret.
    EXPECT_TRUE (content.textField.hasKeyboardFocus (true));
    EXPECT_EQ (content.textField.getHighlightedText(), "My Preset");

    // Automation while the dialog is open restacks the editor; the field keeps the caret.
    setPlain (processor, "limiterButton", 2.0f);
    // The tick is what makes the editor take up the parameter change, so the focus is only put to
    // the test after it.
    editor->runTimerTickForTests();
    EXPECT_TRUE (content.textField.hasKeyboardFocus (true));

    // Typing replaces the selection; a "b" is text here, not the bypass shortcut.
    ui.typeText ("bass");
    EXPECT_EQ (content.textField.getText(), "bass");
    EXPECT_FLOAT_EQ (getPlain (processor, "bypassOn"), 0.0f);

    EXPECT_TRUE (content.textField.hasKeyboardFocus (true));
    ui.key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (30);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].first, 1);
    EXPECT_EQ (results[0].second, "bass");
    EXPECT_EQ (editor->dialogs().count(), 0);

    // Cancel reports 0 with the text as it stands, untrimmed.
    editor->dialogs().openPresetName ("Save Preset", "Enter a name", " x ", [&] (int r, const juce::String& t) { results.emplace_back (r, t); });
    // A new dialog has its own content, so the reference is fetched again; the one from the first
    // dialog must not be used once that dialog has closed.
    auto& second = dynamic_cast<KelDialog::PresetNameContent&> (
        *dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->dialogs().top())->getContent());
    ui.click (second.cancelButton);
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[1].first, 0);
    // The surrounding spaces survive, so a caller that wants a trimmed name has to trim it itself.
    EXPECT_EQ (results[1].second, " x ");
}

TEST_F (OnScreenEditor, NestedDialogsStackAndGiveFocusBack)
{
    // -1 means not called, which keeps it apart from both real answers, 0 and 1.
    int firstResult = -1, secondResult = -1;
    editor->dialogs().openConfirm ("One", "First", "OK", "Cancel", [&] (int r) { firstResult = r; });
    // Kept so that the test can later tell that this very dialog, and not a new one, is back on
    // top.
    auto* first = editor->dialogs().top();
    editor->dialogs().openConfirm ("Two", "Second", "OK", "Cancel", [&] (int r) { secondResult = r; });
    auto* second = editor->dialogs().top();
    EXPECT_NE (first, second);
    EXPECT_EQ (editor->dialogs().count(), 2);
    EXPECT_TRUE (second->hasKeyboardFocus (true));

    // The key goes to whatever has the focus, so it shows that only the upper dialog is answered.
    ui.key (juce::KeyPress (juce::KeyPress::escapeKey));
    // Longer than the answer itself needs: the focus handed back to the first dialog has to settle
    // as well.
    pumpMessages (150);
    EXPECT_EQ (secondResult, 0);
    EXPECT_EQ (firstResult, -1);
    EXPECT_EQ (editor->dialogs().count(), 1);
    EXPECT_EQ (editor->dialogs().top(), first);
    EXPECT_TRUE (first->hasKeyboardFocus (true));
}

TEST_F (OnScreenEditor, ClosingTheEditorDropsOpenDialogsUncalled)
{
    // The callback owns a share of the counter. Even a call made after the editor has gone would
    // have a valid place to count, and the test would fail cleanly.
    auto called = std::make_shared<int> (0);
    editor->dialogs().openConfirm ("Delete Preset", "Sure?", "Delete", "Cancel", [called] (int) { ++*called; });
    auto* host = editor->dialogs().top();
    ASSERT_NE (host, nullptr);
    host->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); // an answer is already on its way
    // The driver holds the editor through a safe pointer, which becomes null here, so its
    // destructor has nothing left to remove.
    editor.reset();
    pumpMessages (50);
    EXPECT_EQ (*called, 0);
}

TEST (Dialogs, DroppedWithoutAWindowThatHostsThem)
{
    juce::Component plain;
    auto called = false;
    // Neither a parent that cannot host dialogs nor a null parent may lead to a call: the request
    // is dropped and the callback is not told, so a caller cannot count on an answer.
    KelDialog::showConfirmDialog (&plain, "T", "M", "OK", "", [&] (int) { called = true; });
    KelDialog::showConfirmDialog (nullptr, "T", "M", "OK", "", [&] (int) { called = true; });
    pumpMessages (20);
    EXPECT_FALSE (called);
    EXPECT_EQ (plain.getNumChildComponents(), 0);
}

//==============================================================================
struct MeterFixture : ::testing::Test
{
    // The meter has no window, yet it has to be visible because a hidden one does not advance. The
    // clock is replaced before the first update, so no real time enters the calculation. The
    // sources are asked through lambdas, so a test only assigns level or active and then steps.
    MeterFixture()
    {
        meter.setClockForTests (&fakeClock);
        meter.setVisible (true);
        meter.setSize (8, 176);
        fakeNow = 1000;
        meter.setSources ([this] { return level; }, [this] { return active; });
    }

    // One tick every 1/60 s (rounded to whole milliseconds by the clock).
    void step (int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
        {
            // 16 rather than 16.67 ms: six steps make 96 ms, 200 steps 3.2 s.
            fakeNow += 16;
            meter.update();
        }
    }

    truko::SimpleVUMeter meter;
    float level = 0.0f;
    bool active = true;
};

TEST_F (MeterFixture, RiseIsRateLimitedAndFallHoldsThenFallsSlowly)
{
    // Millisecond steps: the 40 ms attack alone would outrun 24 per second here.
    level = 1.0f;
    int elapsed = 0;
    // In the first millisecond the attack alone would give 1 - exp(-1/40) = 0.0247, above the
    // permitted 0.024, so the limit has to cut in. At 24 per second full scale takes at least 41
    // ms, which is the lower bound checked after the loop. The cap of 1000 keeps a stuck meter
    // from looping for good.
    while (meter.getDisplayed() < 0.999f && elapsed < 1000)
    {
        fakeNow += 1;
        ++elapsed;
        meter.update();
        ASSERT_LE (meter.getDisplayed(), 24.0f * (float) elapsed / 1000.0f + 1.0e-5f) << elapsed;
    }
    EXPECT_GE (elapsed, 1000 / 24);

    const auto top = meter.getDisplayed();
    level = 0.0f;
    step (6); // 96 ms of hold
    EXPECT_FLOAT_EQ (meter.getDisplayed(), top);
    // Now 128 ms have passed since the level dropped, so the hold has to end somewhere between 96
    // and 128 ms.
    step (2);
    EXPECT_LT (meter.getDisplayed(), top);

    // Every step falls by at most 5 per second.
    for (int i = 0; i < 200; ++i)
    {
        const auto before = meter.getDisplayed();
        step();
        // One 16 ms step may take off at most 5 * 0.016 = 0.08; the small extra allows for float
        // rounding.
        ASSERT_LE (before - meter.getDisplayed(), 5.0f * 0.016f + 1.0e-5f);
    }
    EXPECT_LT (meter.getDisplayed(), 0.01f);
}

TEST_F (MeterFixture, NonsenseLevelsShowSilence)
{
    for (auto bad : { -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity() })
    {
        level = bad;
        step (30);
        EXPECT_TRUE (std::isfinite (meter.getDisplayed()));
        // True for -1, NaN and negative infinity. For positive infinity only a finite display is
        // asked for, and its target is left open.
        if (! std::isinf (bad) || bad < 0.0f)
        {
            EXPECT_EQ (meter.getTarget(), 0.0f) << bad;
        }
    }
    level = std::numeric_limits<float>::quiet_NaN();
    // Enough time for whatever the infinite level put on show to fall away. NaN has to end at
    // exactly zero, not just near it.
    step (200);
    EXPECT_EQ (meter.getDisplayed(), 0.0f);
}

TEST_F (MeterFixture, StoppedTransportDropsAResidualLevelFromTheThirdStep)
{
    level = 0.0004f;
    step (100);
    EXPECT_EQ (meter.getQuietSteps(), 0);
    const auto shown = meter.getDisplayed();
    EXPECT_GT (shown, 0.0003f); // the transport runs: a residual level is shown

    active = false;
    step (2);
    // Two quiet steps still keep the level as the target; the third drops it. The counter then
    // stays at 3 however long the pause lasts, as the 300 steps below show.
    EXPECT_EQ (meter.getQuietSteps(), 2);
    EXPECT_FLOAT_EQ (meter.getTarget(), 0.0004f);
    step (300);
    EXPECT_EQ (meter.getQuietSteps(), 3);
    EXPECT_LT (meter.getDisplayed(), 1.0e-5f); // fell to empty although the level stays

    active = true;
    // A single step with the transport running starts the count afresh.
    step();
    EXPECT_EQ (meter.getQuietSteps(), 0);
}

TEST_F (MeterFixture, AHiddenMeterDoesNotAccumulateTime)
{
    level = 0.5f;
    meter.setVisible (false);
    fakeNow += 5000;
    // This update while hidden has to move the meter's last time forward. Otherwise the next
    // visible one would see 5010 ms and jump straight to the level.
    meter.update();
    meter.setVisible (true);
    fakeNow += 10;
    meter.update(); // 10 ms since last seen, not 5 s
    // 0.5 * (1 - exp(-0.25)) is about 0.111. The rise limit would allow 0.24 in 10 ms, so only the
    // attack shapes this value.
    EXPECT_NEAR (meter.getDisplayed(), 0.5f * (1.0f - std::exp (-0.010f / 0.04f)), 1.0e-5f);

    // Without sources the meter goes to zero on the next update, with no hold and no slow fall,
    // although the clock has not moved.
    meter.detachSources();
    meter.update();
    EXPECT_EQ (meter.getDisplayed(), 0.0f);
}

//==============================================================================
TEST (Overlays, FlashRisesFallsRepeatsAndHides)
{
    truko::EphemeralOverlay overlay;
    overlay.flash (0, 50, 0.4f, 2); // a rise of 0 ms behaves like 1 ms
    // The overlay is driven by hand, one call per 1/60 s tick. The first tick is longer than the 1
    // ms rise, so it lands on the peak, which is why the peak count starts at 1.
    overlay.timerCallback();
    // A component keeps its alpha in 8 bits, so it can only be matched to within one part in 255.
    EXPECT_NEAR (overlay.getAlpha(), 0.4f, 1.0f / 255.0f);
    int ticks = 0, peaks = 1;
    auto previous = overlay.getAlpha();
    auto rising = false;
    // A further peak is counted when the alpha falls after having risen. The limit of 100 ticks
    // ends the loop if the animation never stops.
    while (overlay.isAnimating() && ticks < 100)
    {
        overlay.timerCallback();
        ++ticks;
        const auto alpha = overlay.getAlpha();
        if (alpha > previous)
            rising = true;
        else if (rising && alpha < previous)
        {
            rising = false;
            ++peaks;
        }
        previous = alpha;
    }
    EXPECT_EQ (peaks, 2);
    EXPECT_LE (ticks, 10); // 50 ms falls of 1/60 s ticks: a handful
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.getAlpha(), 0.0f);
}

TEST (Overlays, BypassDimmerShowsAtOnceAndFadesOutToHidden)
{
    truko::EphemeralOverlay dimmer;
    dimmer.showFor (1, 0.72f);
    dimmer.timerCallback();
    EXPECT_NEAR (dimmer.getAlpha(), 0.72f, 1.0f / 255.0f);
    // Once shown the dimmer rests at its peak: it stays visible without animating until it is told
    // to fade.
    EXPECT_FALSE (dimmer.isAnimating());
    EXPECT_TRUE (dimmer.isVisible());

    dimmer.fadeOutAndHide();
    for (int i = 0; i < 11; ++i)
        dimmer.timerCallback();
    EXPECT_TRUE (dimmer.isVisible()); // 183 ms into 200
    // The twelfth tick reaches 12 / 60 s = 200 ms, the full length of the fade.
    dimmer.timerCallback();
    EXPECT_FALSE (dimmer.isVisible());
    EXPECT_EQ (dimmer.getAlpha(), 0.0f);
}

TEST_F (OnScreenEditor, BypassedAtOpeningShowsTheDimmerAfterOneTick)
{
    // The old editor goes before the parameter changes, so the new one has to find the bypass by
    // reading the state, not by hearing of a change. The new editor is not put into the window;
    // its overlay is stepped by hand.
    editor.reset();
    setPlain (processor, "bypassOn", 1.0f);
    editor.reset (new VantosTrukoAudioProcessorEditor (processor));
    auto& dimmer = control<truko::EphemeralOverlay> ("bypassOverlay");
    dimmer.timerCallback();
    EXPECT_NEAR (dimmer.getAlpha(), 0.72f, 1.0f / 255.0f);
    EXPECT_FALSE (control<juce::Component> ("ledImage").isVisible());
}

//==============================================================================
namespace
{
// Stands in for the host's side of the control: a parameter that can be read and written, and
// counters for writes and for gesture starts and ends. No window or processor is involved.
struct DelayHarness
{
    DelayHarness()
    {
        control.setClockForTests (&fakeClock);
        control.setSize (60, 32);
        control.setCallbacks ([this] { return parameter; }, [this] (float v) { parameter = v; ++sets; },
                              [this] { ++begins; }, [this] { ++ends; });
    }
    truko::MsDelayForPhaseControl control;
    float parameter = 0.0f;
    int sets = 0, begins = 0, ends = 0;
};
} // namespace

TEST (DelayPill, DragsOpenOneGestureAndStayInRange)
{
    DelayHarness h;
    struct Case { int pixelsUp; juce::ModifierKeys mods; float expected; };
    const Case cases[] = {
        { 125, left, 1.0f },                                                                   // 750 px per 6 ms
        { 10, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier), 0.01f }, // 6000 px with Shift
        { 2000, left, 6.0f },
        { -2000, left, 0.0f },
    };
    for (const auto& c : cases)
    {
        h.parameter = 0.0f;
        // Lets the control take up the parameter's reset to 0. Without this tick the next drag
        // would start from the value the previous case left on show.
        h.control.runTimerTickForTests();
        // The harness lives through all the cases, so the gestures of one case are the difference
        // from these counts.
        const auto begins = h.begins, ends = h.ends;
        h.control.mouseDown (eventAt (h.control, { 30.0f, 16.0f }, c.mods));
        // Up is a smaller y and a larger value: 125 / 750 * 6 = 1 ms. The Shift case moves 2.5
        // pixels per event, or 0.0025 ms, less than one 0.01 step, so the control has to keep the
        // fractions for the total to arrive. The 2000 pixel drags run far past the ends and stop
        // at 6 and 0.
        for (int step = 1; step <= 4; ++step)
            h.control.mouseDrag (eventAt (h.control, { 30.0f, 16.0f - (float) c.pixelsUp * (float) step / 4.0f }, c.mods));
        h.control.mouseUp (eventAt (h.control, { 30.0f, 16.0f - (float) c.pixelsUp }, c.mods));
        EXPECT_NEAR (h.parameter, c.expected, 1.0e-5f) << c.pixelsUp;
        EXPECT_EQ (h.begins - begins, 1);
        EXPECT_EQ (h.ends - ends, 1);
    }
}

TEST (DelayPill, AutomationIsIgnoredWhileDraggingAndFollowedAfter)
{
    DelayHarness h;
    h.control.mouseDown (eventAt (h.control, { 30.0f, 16.0f }, left));
    h.parameter = 3.0f; // the host moves it meanwhile
    h.control.runTimerTickForTests();
    EXPECT_EQ (h.control.getShownValue(), 0.0f);
    h.control.mouseUp (eventAt (h.control, { 30.0f, 16.0f }, left));
    // Written again so that the check does not depend on what the release itself did to the
    // parameter.
    h.parameter = 3.0f;
    h.control.runTimerTickForTests();
    EXPECT_FLOAT_EQ (h.control.getShownValue(), 3.0f);
    EXPECT_EQ (h.control.shownText(), "3.00ms");

    // A value beyond the range is shown as the top of the range, 6 ms.
    h.parameter = 9.0f;
    h.control.runTimerTickForTests();
    EXPECT_EQ (h.control.shownText(), "6.00ms");
}

TEST (DelayPill, WheelRunIsOneGestureClosedAfterAQuarterSecond)
{
    DelayHarness h;
    // The braces zero the remaining fields, so the notch is purely vertical and carries no flags.
    juce::MouseWheelDetails notch {};
    notch.deltaY = 1.0f;
    for (int i = 0; i < 5; ++i)
    {
        // Each gap of 40 ms is below the quarter second that ends a run, so the ticks in between
        // must leave the gesture open. Five notches give 5 * 0.01 = 0.05 ms.
        fakeNow += 40;
        h.control.mouseWheelMove (eventAt (h.control, { 30.0f, 16.0f }, {}), notch);
        h.control.runTimerTickForTests();
    }
    EXPECT_NEAR (h.parameter, 0.05f, 1.0e-5f); // one 0.01 ms step per notch
    EXPECT_EQ (h.begins, 1);
    EXPECT_EQ (h.ends, 0);
    // 260 ms after the last notch the run is over, but it is only closed when a timer tick notices
    // it.
    fakeNow += 260;
    h.control.runTimerTickForTests();
    EXPECT_EQ (h.ends, 1);

    // With Shift a notch is too small to move the quantised value.
    const auto sets = h.sets;
    h.control.mouseWheelMove (eventAt (h.control, { 30.0f, 16.0f }, juce::ModifierKeys::shiftModifier), notch);
    EXPECT_EQ (h.sets, sets);
    // A gesture is opened even though no value was sent, so a start does not imply a write.
    EXPECT_EQ (h.begins, 2);
}

TEST (DelayPill, AltClickAndDoubleClickGoToZero)
{
    DelayHarness h;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    h.parameter = 2.5f;
    h.control.runTimerTickForTests();
    // The reset happens on the press itself: start, write and end are all done before any release,
    // and none is sent here.
    h.control.mouseDown (eventAt (h.control, { 30.0f, 16.0f }, alt));
    EXPECT_EQ (h.parameter, 0.0f);
    EXPECT_EQ (h.begins, 1);
    EXPECT_EQ (h.ends, 1);

    // At zero already, Alt-click sends nothing to the host.
    const auto sets = h.sets;
    h.control.mouseDown (eventAt (h.control, { 30.0f, 16.0f }, alt));
    EXPECT_EQ (h.sets, sets);
    EXPECT_EQ (h.begins, 1);

    h.parameter = 4.0f;
    h.control.runTimerTickForTests();
    // Called without presses before it, so the double click alone has to bring the value back to
    // zero.
    h.control.mouseDoubleClick (eventAt (h.control, { 30.0f, 16.0f }, left, 2));
    EXPECT_EQ (h.parameter, 0.0f);
    EXPECT_EQ (h.control.shownText(), "0.00ms");
}

TEST_F (OnScreenEditor, DelayPillMovesTheParameterInsideOneHostGesture)
{
    GestureCounter gestures (processor, "msDelayForPhase");
    // The panel is toggled and given time to settle before the pill's position is taken, because
    // the window coordinates below are computed once.
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
    pumpMessages (250);

    auto& pill = control<truko::MsDelayForPhaseControl> ("msDelayControl");
    const auto start = ui.inWindow (pill, { 30, 16 });
    ui.moveTo (start);
    ui.press (start);
    // A further press event with the button still down counts as a drag. Five moves of 25 pixels
    // make 125, which is 1 ms at 750 pixels per 6 ms.
    for (int dy = 25; dy <= 125; dy += 25)
        ui.press (start.translated (0, -dy));
    ui.release (start.translated (0, -125));
    pumpMessages (20);
    EXPECT_NEAR (getPlain (processor, "msDelayForPhase"), 1.0f, 1.0e-4f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

// The Auto Level switch at the foot of the advanced panel: a click is one host gesture that
// turns it on or off, and beside it the editor's timer shows the gain it applies now.
TEST_F (OnScreenEditor, AutoLevelSwitchesWithOneGestureAndShowsItsGain)
{
    // The counter is attached before the panel opens, so a gesture caused by merely opening it
    // would be counted too.
    GestureCounter gestures (processor, "autoLevel");
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
    pumpMessages (250);
    auto& button = control<juce::Button> ("autoLevelButton");
    auto& readout = control<juce::Label> ("autoLevelReadout");
    editor->runTimerTickForTests();
    EXPECT_EQ (readout.getText(), "");

    ui.click (button);
    pumpMessages (20);
    EXPECT_EQ (getPlain (processor, "autoLevel"), 1.0f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // Drive 9 makes a steady tone louder: the gain takes it back, and the read-out says by how much.
    setPlain (processor, "trukoDrive", 9.0f);
    juce::AudioBuffer<float> tone (2, 256);
    juce::MidiBuffer midi;
    // 800 blocks of 256 samples are about 4.3 s at 48 kHz, time for the gain to settle. The buffer
    // is filled anew each time since processing works in place, and the phase runs on from block
    // to block, so the tone has no clicks that could disturb the level.
    for (int block = 0; block < 800; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                tone.setSample (ch, i, 0.1f * std::sin (0.05f * (float) (block * 256 + i)));
        processor.processBlock (tone, midi);
    }
    editor->runTimerTickForTests();
    const auto gain = processor.getAutoLevelGainDb();
    // Stops the test here if the gain is not clearly negative: the expected text below puts a
    // minus sign before -gain, which only makes sense for a gain below zero. A gain of -4.2 reads
    // as 4.2 dB after the sign.
    ASSERT_LT (gain, -3.0f);
    EXPECT_EQ (readout.getText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + juce::String (-gain, 1) + " dB");

    ui.click (button);
    pumpMessages (20);
    // The read-out is only cleared on a timer tick, so one is run before looking at it.
    editor->runTimerTickForTests();
    EXPECT_EQ (getPlain (processor, "autoLevel"), 0.0f);
    EXPECT_EQ (readout.getText(), "");
}

//==============================================================================
TEST (Panels, ShadowImagesAreMadeOncePerSizeAndStyle)
{
    juce::Image canvas (juce::Image::ARGB, 300, 300, true);
    juce::Graphics g (canvas);
    const auto style = truko::defaultPanelStyle().withCornerRadius (12.0f);
    truko::drawPanel (g, { 20.0f, 20.0f, 200.0f, 150.0f }, style);
    // The cache outlives this test, so its size is only compared with this starting point and not
    // with a fixed number.
    const auto afterFirst = truko::shadowCacheSize();
    truko::drawPanel (g, { 40.0f, 60.0f, 200.0f, 150.0f }, style); // same size elsewhere
    EXPECT_EQ (truko::shadowCacheSize(), afterFirst);
    truko::drawPanel (g, { 40.0f, 60.0f, 100.0f, 150.0f }, style);
    // A new size adds one image for each of the style's two shadow layers. The position plays no
    // part, as the second panel showed.
    EXPECT_EQ (truko::shadowCacheSize(), afterFirst + 2);

    // A shading layer whose colour is transparent is not drawn at all.
    auto noShadow = style;
    noShadow.shadow1Colour = juce::Colours::transparentBlack;
    noShadow.shadow2Colour = juce::Colours::transparentBlack;
    // A size not drawn before in this test: a layer that was drawn after all would enlarge the
    // cache.
    truko::drawPanel (g, { 10.0f, 10.0f, 77.0f, 33.0f }, noShadow);
    EXPECT_EQ (truko::shadowCacheSize(), afterFirst + 2);
}

TEST (Panels, StackBlurSpreadsButKeepsTheTotal)
{
    // The one bright pixel sits in the centre, 20 pixels from the edges, so a blur of radius 4
    // loses nothing over the border and the total can be compared.
    juce::Image image (juce::Image::SingleChannel, 41, 41, true);
    image.setPixelAt (20, 20, juce::Colour::greyLevel (1.0f).withAlpha (1.0f));
    truko::stackBlur (image, 4);
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readOnly);
    int total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            total += *bits.getPixelPointer (x, y);
    EXPECT_GT (*bits.getPixelPointer (20, 20), *bits.getPixelPointer (22, 20));
    // Three pixels away is inside the radius of 4 and gets some of the light; ten pixels away must
    // stay untouched.
    EXPECT_GT (*bits.getPixelPointer (23, 20), 0);
    EXPECT_EQ (*bits.getPixelPointer (30, 20), 0);
    EXPECT_NEAR (total, 255, 40); // rounding per pass only
}

//==============================================================================
namespace
{
// Records where the editor is asked to paint.
struct PaintRecordingEditor : VantosTrukoAudioProcessorEditor
{
    using VantosTrukoAudioProcessorEditor::VantosTrukoAudioProcessorEditor;
    void paint (juce::Graphics& g) override
    {
        // The clip is noted before the real painting. It is in the editor's own coordinates, so it
        // can be compared directly with the bounds of its children.
        clips.push_back (g.getClipBounds());
        VantosTrukoAudioProcessorEditor::paint (g);
    }
    std::vector<juce::Rectangle<int>> clips;
};
} // namespace

TEST (EditorPainting, AnIdleEditorRepaintsOnlyTheMetersAndOnlyWhenTheyMove)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    // Written by the test and read by the audio thread, hence atomic. The thread uses this and the
    // processor by reference, so it has to be joined before either goes out of scope.
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        auto buffer = makeSine (2, 256, 48000.0, 220.0, 0.5f);
        juce::MidiBuffer midi;
        while (running)
        {
            // Processing overwrites its buffer, so each round works on a copy and the input level
            // stays the same.
            auto block = buffer;
            processor.processBlock (block, midi);
            juce::Thread::sleep (5);
        }
    });

    PaintRecordingEditor editor (processor);
    UiDriver ui (editor);
    pumpMessages (1500); // meters rise and settle
    // Drops the opening paints and those of the rising meters; only what follows counts.
    editor.clips.clear();
    pumpMessages (1000);
    const auto meters = editor.findControl ("inputMeter")->getBounds().getUnion (editor.findControl ("outputMeter")->getBounds());
    // Each clip has to lie wholly within one meter, so a repaint spanning both would fail. The
    // union of the two is only used for the failure message.
    for (auto& clip : editor.clips)
        EXPECT_TRUE (editor.findControl ("inputMeter")->getBounds().contains (clip)
                     || editor.findControl ("outputMeter")->getBounds().contains (clip)) << clip.toString() << " outside " << meters.toString();
    running = false;
    // Once the thread has ended no more blocks arrive, which is what the meters see as a stopped
    // transport in the rest of the test.
    audio.join();

    // Silence and a stopped transport: the meters fall to rest and nothing repaints at all.
    pumpMessages (4500);
    // The repaints of the falling meters are allowed and are dropped here; the next half second
    // has to stay empty.
    editor.clips.clear();
    pumpMessages (500);
    EXPECT_TRUE (editor.clips.empty()) << editor.clips.size() << " first " << (editor.clips.empty() ? juce::String() : editor.clips[0].toString());
}
