/*
 * Opens the plug-in's editor on a real processor and checks its layout, its link to the
 * parameters, mouse gestures, panels, dialogs, fonts and its destruction on and off the message
 * thread. Controls are looked up by name, so renaming one in the editor breaks the tests that ask
 * for it. Input comes in two forms: triggerClick, timers and fades need pumpMessages before their
 * effect can be read, while hand-built mouse events and command messages go straight to the
 * handlers and are checked at once. The lifetime tests make their own processor and let a second
 * thread process audio or close the editor.
 */
#include "JuceAssertions.h"
#include "TestHelpers.h"

#include "presetui/Fonts.h"
#include "editor/PluginEditor.h"

using namespace trukotest;

namespace
{
// Each test gets a fresh processor and editor, so the parameter defaults can be taken as the
// starting point.
struct EditorFixture : ::testing::Test
{
    // Runs after the member initialisers below, so the editor already exists when the processor is
    // prepared.
    EditorFixture() { processor.prepareToPlay (48000.0, 256); }

    // Looks a control up by name for tests that cast it to its real type. The name must exist: the
    // check prints it before the pointer is used. EXPECT is needed here because gtest's ASSERT
    // macros only compile in functions returning void.
    juce::Component& control (const char* name)
    {
        auto* c = editor->findControl (name);
        EXPECT_NE (c, nullptr) << name;
        return *c;
    }

    // Must stay declared before the editor: members are built in this order and destroyed in
    // reverse, and the editor is constructed from a reference to the processor.
    Processor processor;
    // Held by pointer so that a test can close the editor, change the processor and open another
    // one.
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor { new VantosTrukoAudioProcessorEditor (processor) };
};
} // namespace

// getBounds is relative to the parent component, so controls in different parents can have
// overlapping numbers here without overlapping on screen.
TEST_F (EditorFixture, EveryControlSitsWhereTheLayoutSays)
{
    EXPECT_EQ (editor->getWidth(), 512);
    EXPECT_EQ (editor->getHeight(), 528);

    struct Case { const char* name; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "prevPresetButton", { 134, 15, 34, 34 } }, { "presetButton", { 168, 15, 176, 34 } },
        { "nextPresetButton", { 344, 15, 34, 34 } }, { "slotAButton", { 386, 15, 34, 34 } },
        { "slotBButton", { 420, 15, 34, 34 } },      { "advancedButton", { 462, 15, 34, 34 } },
        { "driveKnob", { 152, 128, 80, 80 } },       { "levelKnob", { 280, 128, 80, 80 } },
        { "ledImage", { 216, 288, 80, 80 } },        { "modeSwitch", { 232, 200, 48, 48 } },
        { "bypassSwitch", { 232, 352, 48, 48 } },    { "inputMeter", { 64, 176, 8, 176 } },
        { "outputMeter", { 440, 176, 8, 176 } },     { "inputSlider", { 38, 162, 60, 266 } },
        { "outputSlider", { 414, 162, 60, 266 } },   { "infoToggle", { 16, 0, 112, 64 } },
        { "infoPanel", { 8, 72, 240, 288 } },        { "manualButton", { 56, 152, 128, 32 } },
        { "websiteButton", { 56, 192, 128, 32 } },   { "shortcutsButton", { 56, 232, 128, 32 } },
        { "advancedPanel", { 256, 72, 240, 392 } },  { "channelModeButton", { 56, 24, 128, 32 } },
        { "limiterModeButton", { 56, 64, 128, 32 } }, { "phaseButton", { 56, 104, 60, 32 } },
        { "msDelayControl", { 124, 104, 60, 32 } },  { "filterPlacementButton", { 56, 144, 128, 32 } },
        { "hpfKnob", { 16, 200, 64, 64 } },          { "mixKnob", { 88, 200, 64, 64 } },
        { "lpfKnob", { 160, 200, 64, 64 } },         { "versionLabel", { 16, 304, 208, 16 } },
        // Auto Level's row, under the rest of the advanced panel.
        { "autoLevelButton", { 56, 336, 128, 32 } }, { "autoLevelReadout", { 184, 336, 56, 32 } },
        { "bypassOverlay", { 0, 64, 512, 464 } },
    };
    // The name is added to the failure message, since the bounds alone would not tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ (control (c.name).getBounds(), c.bounds) << c.name;

    // The slider track is exactly as long as the meter behind it.
    auto& in = dynamic_cast<truko::IOVerticalSlider&> (control ("inputSlider"));
    // The slider starts at y 162, so a track top of 14 puts the track at 176, the y of the input
    // meter; its length of 176 is the meter's height.
    EXPECT_EQ (in.trackTop(), 14);
    EXPECT_EQ (in.trackLength(), 176);
    // The track ends at 14 + 176 = 190 inside a slider 266 high, so y 230 lies below it and y 100
    // on it.
    EXPECT_FALSE (in.hitTest (30, 230)); // the caption area passes clicks on
    EXPECT_TRUE (in.hitTest (30, 100));
}

TEST_F (EditorFixture, ControlsMoveTheirParametersAndFollowAutomation)
{
    auto& drive = dynamic_cast<juce::Slider&> (control ("driveKnob"));
    // The synchronous notification calls the listeners before setValue returns, so the parameter
    // can be read on the next line.
    drive.setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (getPlain (processor, "trukoDrive"), 7.5f);

    // The opposite direction: the parameter moves first and the knob has to follow, with no
    // message pump in between.
    setPlain (processor, "trukoLevel", -6.0f);
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (control ("levelKnob")).getValue(), -6.0, 1.0e-4);

    // triggerClick only posts a message; the click itself happens while pumpMessages runs the
    // loop.
    dynamic_cast<juce::Button&> (control ("modeSwitch")).triggerClick();
    pumpMessages (20);
    EXPECT_FLOAT_EQ (getPlain (processor, "trukoSwitch"), 1.0f);
}

TEST_F (EditorFixture, LimiterButtonCyclesWithOneGesturePerClick)
{
    // Counts the begin and end of parameter gestures. A host records automation between the two,
    // so each click must give exactly one matching pair.
    GestureCounter gestures (processor, "limiterButton");

    auto& button = dynamic_cast<truko::BarButton&> (control ("limiterModeButton"));
    // The texts expected after the first, second and third click. The cycle starts at OFF, so the
    // third click wraps round and the parameter is back at 0.
    const char* texts[] = { "SAFE", "AGGRO", "OFF" };
    for (int click = 0; click < 3; ++click)
    {
        button.triggerClick();
        pumpMessages (10);
        EXPECT_EQ (button.getButtonText(), texts[click]);
    }
    EXPECT_FLOAT_EQ (getPlain (processor, "limiterButton"), 0.0f);
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);
}

TEST_F (EditorFixture, ShortcutsButtonFlipsTheSwitchAndItsColour)
{
    auto& button = dynamic_cast<truko::BarButton&> (control ("shortcutsButton"));
    EXPECT_EQ (button.currentFillColour(), juce::Colour (0xFFD368AC));
    EXPECT_EQ (button.currentTextColour(), juce::Colours::white);
    button.triggerClick();
    pumpMessages (10);
    // The switch is kept in the processor, and one click turning it off means that it starts on.
    EXPECT_FALSE (processor.uiShortcutsEnabled.load());
    EXPECT_EQ (button.currentFillColour(), juce::Colour (0xFF2D2D2D));
}

TEST_F (EditorFixture, BypassHidesTheLedAndDimsThePedal)
{
    setPlain (processor, "bypassOn", 1.0f);
    // Runs the editor's periodic refresh by hand, so the result does not depend on when a timer
    // fires.
    editor->runTimerTickForTests();
    EXPECT_FALSE (control ("ledImage").isVisible());
    EXPECT_TRUE (control ("bypassOverlay").isVisible());

    setPlain (processor, "bypassOn", 0.0f);
    editor->runTimerTickForTests();
    EXPECT_TRUE (control ("ledImage").isVisible());
}

TEST_F (EditorFixture, ChannelButtonReadsMonoAndIgnoresClicksOnAMonoBus)
{
    // The editor is closed before the bus layout changes, and the new one is built on a processor
    // that is already mono.
    editor.reset();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // setBusesLayout returns false when the layout is refused; the rest of the test would then be
    // checking a stereo editor.
    ASSERT_TRUE (processor.setBusesLayout (mono));
    editor.reset (new VantosTrukoAudioProcessorEditor (processor));
    editor->runTimerTickForTests();

    auto& button = dynamic_cast<truko::BarButton&> (control ("channelModeButton"));
    EXPECT_EQ (button.getButtonText(), "MONO");
    // Both start as true so that the call has to write false for the check to pass.
    bool self = true, children = true;
    button.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (button.getClickingTogglesState());
    // The same grey as the shortcuts button when off, but with alpha 0x8C: 140 of 255, about 55 %
    // opaque.
    EXPECT_EQ (button.getCustomBackground(), juce::Colour (0x8C2D2D2D));
    EXPECT_EQ (button.getCustomTextColour(), juce::Colour (0xFF8E8E8E));
    // MONO is only what the button shows; the parameter keeps its value of 0.
    EXPECT_FLOAT_EQ (getPlain (processor, "channelMode"), 0.0f);
}

TEST (EditorLifetime, OpeningAndClosingWhileAudioRuns)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    // Processes blocks back to back, with no pause, for as long as editors are opened and closed
    // on the test's own thread.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;
        while (running.load())
        {
            // The phase runs on across blocks: sample 0 of block 1 uses index 256, right after
            // index 255 of block 0, so the sine has no jump.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (n * 256 + i)));
            processor.processBlock (buffer, midi);
            ++n;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        // createEditorIfNeeded hands back the active editor if there is one, so each pass must
        // report its editor as deleted before the next pass asks for a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // Messages run only in passes 0, 20, 40 and so on up to 180. In the others the editor is
        // destroyed before its queued messages and timers get a turn.
        if (i % 20 == 0)
            pumpMessages (5);
        processor.editorBeingDeleted (editor.get());
    }

    // The flag has to be cleared before the join, which would otherwise wait for a loop that never
    // ends.
    running = false;
    audio.join();
}

namespace
{
// Builds an event as the component would receive it, with positions in its own coordinates. Press
// time and event time are the same, so no event counts as a long press.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                             juce::Point<float> downPosition, int clicks = 1, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPosition, now,
                             clicks, dragged);
}

// Presses at `from`, drags to `to` and releases, with the given modifiers.
void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
{
    // Adds the left button to the caller's modifiers for the press and the drag; the release
    // carries the modifiers alone. The handlers are called directly, so hit testing and mouse
    // listeners are bypassed.
    const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, from, down, from));
    c.mouseDrag (mouseEvent (c, to, down, from, 1, true));
    c.mouseUp (mouseEvent (c, to, mods, from, 1, true));
}
} // namespace

TEST_F (EditorFixture, ShiftMakesKnobDragsEightTimesFiner)
{
    auto& drive = dynamic_cast<juce::Slider&> (control ("driveKnob"));
    drive.setValue (5.0);
    drag (drive, { 40, 40 }, { 40, 10 });                  // 30 px up: 30/500 of the range
    // The range is 10 wide, so 30 pixels give 10 × 30 / 500 = 0.6 and the knob ends at 5.6.
    EXPECT_NEAR (drive.getValue(), 5.0 + 10.0 * 30.0 / 500.0, 1.0e-3);

    drive.setValue (5.0);
    drag (drive, { 40, 40 }, { 40, 10 }, juce::ModifierKeys::shiftModifier);
    // Eight times 500 pixels is 4000, so the same drag gives 0.075. The slider rounds 5.075 to two
    // decimals, hence the wider tolerance.
    EXPECT_NEAR (drive.getValue(), 5.0 + 10.0 * 30.0 / 4000.0, 0.01); // the slider keeps two decimals
}

TEST_F (EditorFixture, DoubleClickOrAltClickReturnsToTheDefault)
{
    auto& level = dynamic_cast<juce::Slider&> (control ("levelKnob"));
    // Moved away from the default of 0 first, so that the reset has something to undo.
    level.setValue (9.0);
    level.mouseDoubleClick (mouseEvent (level, { 40, 40 }, juce::ModifierKeys::leftButtonModifier, { 40, 40 }, 2));
    EXPECT_NEAR (getPlain (processor, "trukoLevel"), 0.0f, 1.0e-4f);

    level.setValue (-9.0);
    // The Alt press must carry the left button as well. It starts from -9, on the other side of
    // the default from the double click.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    level.mouseDown (mouseEvent (level, { 40, 40 }, alt, { 40, 40 }));
    level.mouseUp (mouseEvent (level, { 40, 40 }, juce::ModifierKeys::altModifier, { 40, 40 }));
    EXPECT_NEAR (getPlain (processor, "trukoLevel"), 0.0f, 1.0e-4f);
}

TEST_F (EditorFixture, GainSliderJumpsToAClickButShiftDragsRelatively)
{
    auto& in = dynamic_cast<truko::IOVerticalSlider&> (control ("inputSlider"));
    in.setValue (0.0);
    // A press and release at the very top of the track, with no movement, must land on the maximum
    // of 30.
    const auto atTop = juce::Point<float> (30.0f, (float) in.trackTop());
    drag (in, atTop, atTop);
    EXPECT_NEAR (in.getValue(), 30.0, 0.5);
    EXPECT_TRUE (in.isShowingValue());

    in.setValue (0.0);
    // The bottom of the track, y 14 + 176 = 190, is far from where 0 sits, so a jump would show
    // clearly in the value.
    const auto low = juce::Point<float> (30.0f, (float) (in.trackTop() + in.trackLength()));
    in.mouseDown (mouseEvent (in, low, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier), low));
    EXPECT_NEAR (in.getValue(), 0.0, 1.0e-6); // Shift: no jump
    in.mouseUp (mouseEvent (in, low, juce::ModifierKeys::shiftModifier, low));
}

TEST_F (EditorFixture, GainReadOutDropsTheMinusOfMinusZeroAndFadesBack)
{
    auto& in = dynamic_cast<truko::IOVerticalSlider&> (control ("inputSlider"));
    EXPECT_EQ (in.shownText(), "IN");
    const juce::Point<float> p (30.0f, 100.0f);
    // Shift keeps the press from moving the value, while the press still switches the text from
    // the caption to the read-out.
    in.mouseDown (mouseEvent (in, p, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier), p));
    // Two decimals would turn this into "-0.00"; the sign is dropped only when the rounded number
    // is zero, as the -0.50 below shows.
    in.setValue (-0.001);
    EXPECT_EQ (in.shownText(), "0.00");
    in.setValue (-0.5);
    EXPECT_EQ (in.shownText(), "-0.50");
    in.mouseUp (mouseEvent (in, p, {}, p));

    EXPECT_EQ (in.getHintState(), 1);
    // Counted from the release, the checks fall at 1200 ms, inside the hold, at 2000 ms, after it,
    // and at 2300 ms, when the caption is fully opaque again.
    pumpMessages (1200);
    EXPECT_TRUE (in.isShowingValue());  // held for 1.5 s
    pumpMessages (800);
    EXPECT_FALSE (in.isShowingValue());  // then faded out and the caption back
    pumpMessages (300);
    EXPECT_EQ (in.getHintState(), 0);
    EXPECT_FLOAT_EQ (in.getTextAlpha(), 1.0f);
}

TEST_F (EditorFixture, SmallKnobShowsItsValueWhileDraggedAndForABitAfter)
{
    auto& mix = dynamic_cast<juce::Slider&> (control ("mixKnob"));
    auto& name = control ("mixName");
    auto& value = dynamic_cast<juce::Label&> (control ("mixValue"));

    // The drag callbacks are called directly, without a mouse, so the test sets the value itself.
    // The pump that follows gives the cross-fade from name to value time to finish.
    mix.onDragStart();
    mix.setValue (42.0, juce::sendNotificationSync);
    EXPECT_EQ (value.getText(), "42%");
    pumpMessages (250);
    EXPECT_FLOAT_EQ (value.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (name.getAlpha(), 0.0f);

    mix.onDragEnd();
    pumpMessages (300);
    // A second drag before the 650 ms are up keeps the value shown 650 ms past its own end.
    mix.onDragStart();
    mix.onDragEnd();
    // The first drag ended 800 ms ago and the second 500 ms ago, so the value is still up only if
    // the second drag restarted the wait. The next 450 ms bring it to 950 ms, past the wait and
    // the fade.
    pumpMessages (500);
    EXPECT_FLOAT_EQ (value.getAlpha(), 1.0f);
    pumpMessages (450);
    EXPECT_FLOAT_EQ (name.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (value.getAlpha(), 0.0f);

    auto& hpf = dynamic_cast<juce::Slider&> (control ("hpfKnob"));
    hpf.onDragStart();
    // Starting the drag is enough to fill in the value label, before the knob has moved.
    EXPECT_EQ (dynamic_cast<juce::Label&> (control ("hpfValue")).getText(), "OFF");
    hpf.setValue (120.0, juce::sendNotificationSync);
    EXPECT_EQ (dynamic_cast<juce::Label&> (control ("hpfValue")).getText(), "120Hz");
    hpf.onDragEnd();
    pumpMessages (900); // let the delayed fade-back run
}

TEST_F (EditorFixture, InfoPanelClosesOnAPressOutsideItAndTheLogo)
{
    editor->setInfoOpen (true);
    ASSERT_TRUE (control ("infoPanel").isVisible());

    auto& panel = control ("infoPanel");
    // The component carried by the event decides: a press on the panel itself leaves it open.
    editor->layers().closeInfoOnPressOutside (mouseEvent (panel, { 20, 20 }, juce::ModifierKeys::leftButtonModifier, { 20, 20 }));
    EXPECT_TRUE (panel.isVisible());
    auto& logo = control ("infoToggle");
    // The logo is left out because its own click toggles the panel: closing on the press would
    // make the click open it again.
    editor->layers().closeInfoOnPressOutside (mouseEvent (logo, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
    EXPECT_TRUE (panel.isVisible());

    auto& knob = control ("levelKnob");
    editor->layers().closeInfoOnPressOutside (mouseEvent (knob, { 5, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (EditorFixture, CommandsToggleBypassModeAndTheAdvancedPanel)
{
    // The commands are delivered directly instead of being posted, so each effect can be read at
    // once. Each is sent once to a new editor, so the expected values are the toggled ones.
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleBypassCommand);
    EXPECT_FLOAT_EQ (getPlain (processor, "bypassOn"), 1.0f);
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleModeCommand);
    EXPECT_FLOAT_EQ (getPlain (processor, "trukoSwitch"), 1.0f);
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
    EXPECT_TRUE (control ("advancedPanel").isVisible());
    EXPECT_EQ (dynamic_cast<truko::BarButton&> (control ("advancedButton")).getButtonText(), "-");
    editor->handleCommandMessage (VantosTrukoAudioProcessorEditor::switchSlotCommand);
    EXPECT_FALSE (processor.isStateA());
}

TEST (LookAndFeels, MontserratUnlessTheNameSaysJost)
{
    truko::PhatLookAndFeel lnf;
    const auto& t = truko::Typefaces::get();
    // Without these checks a typeface that failed to load would compare equal to a null result
    // below, and the test would pass for nothing.
    ASSERT_NE (t.montserratMedium, nullptr);
    ASSERT_NE (t.jostBlack, nullptr);

    // A plain pointer is enough: the shared typefaces outlive the table, and the comparison is for
    // the same object, not for an equal name.
    struct Case { juce::Font font; juce::Typeface* expected; };
    juce::Font light ("Montserrat Light Italic", 12.0f, juce::Font::italic);
    juce::Font bold ("Montserrat", 12.0f, juce::Font::bold);
    juce::Font jost ("Jost", 12.0f, juce::Font::plain);
    juce::Font heavyJost ("Jost Medium", 12.0f, juce::Font::bold);
    // Jost in the name wins over weight and style, so bold "Jost Medium" still gives Jost Black.
    // Otherwise Light in the name gives the light face, the bold flag the bold one, and a default
    // font the medium one.
    const Case cases[] = { { juce::Font (12.0f), t.montserratMedium.get() }, { light, t.montserratLight.get() },
                           { bold, t.montserratBold.get() }, { jost, t.jostBlack.get() }, { heavyJost, t.jostBlack.get() } };
    for (const auto& c : cases)
        EXPECT_EQ (lnf.getTypefaceForFont (c.font).get(), c.expected) << c.font.getTypefaceName();

    EXPECT_EQ (truko::montserratBold (16.0f).getTypefacePtr().get(), t.montserratBold.get());
    EXPECT_EQ (truko::montserratMedium (16.0f).getTypefacePtr().get(), t.montserratMedium.get());
}

TEST (LookAndFeels, EditorsShareOneCalloutLookAndFeelWhileAnyLives)
{
    // A weak pointer adds nothing to the use count, so it can watch the shared object without
    // keeping it alive.
    std::weak_ptr<truko::TransparentCalloutLookAndFeel> watched;
    {
        // Declared before the editors so that they outlive them when the block ends.
        Processor a, b;
        auto first = std::unique_ptr<juce::AudioProcessorEditor> (a.createEditor());
        auto second = std::unique_ptr<juce::AudioProcessorEditor> (b.createEditor());
        watched = truko::TransparentCalloutLookAndFeel::shared();
        EXPECT_EQ (watched.use_count(), 2); // the two editors
        first.reset();
        EXPECT_FALSE (watched.expired());
    }
    EXPECT_TRUE (watched.expired());
}

TEST_F (EditorFixture, DialogLayerStacksAndClosesHosts)
{
    // Ownership moves into the editor below. A SafePointer turns null when its component is
    // deleted, which makes the deletions visible here.
    juce::Component::SafePointer<juce::Component> first, second;
    auto a = std::make_unique<juce::Component>();
    auto b = std::make_unique<juce::Component>();
    first = a.get();
    second = b.get();
    editor->showDialog (std::move (a));
    editor->showDialog (std::move (b));
    EXPECT_EQ (editor->dialogs().count(), 2);
    EXPECT_EQ (second->getBounds(), editor->getLocalBounds());
    // JUCE draws the last child in front, so the newest dialog must have the highest index.
    EXPECT_EQ (editor->getIndexOfChildComponent (second.getComponent()), editor->getNumChildComponents() - 1);

    editor->removeDialog (second.getComponent());
    // Already null with no messages pumped: removing a dialog deletes it at once.
    EXPECT_EQ (second.getComponent(), nullptr);
    EXPECT_EQ (editor->dialogs().count(), 1);
    editor->dialogs().closeAll();
    EXPECT_EQ (first.getComponent(), nullptr);
    EXPECT_EQ (editor->dialogs().count(), 0);
    editor->removeDialog (nullptr); // nothing happens
}

TEST (EditorLifetime, DestroyedOffTheMessageThread)
{
    Processor processor;
    processor.prepareToPlay (44100.0, 128);
    for (int i = 0; i < 10; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto* infoToggle = dynamic_cast<juce::Button*> (dynamic_cast<VantosTrukoAudioProcessorEditor&> (*editor).findControl ("infoToggle"));
        ASSERT_NE (infoToggle, nullptr);
        infoToggle->triggerClick(); // a panel fading in: timers and animations running
        pumpMessages (30);

        // Some hosts let go of the editor from another thread while their message thread runs
        // on: the editor holds the message thread for its destruction (JUCE's assertions in
        // the Debug test build would fail this test otherwise).
        std::atomic<bool> closed { false };
        std::thread closer ([&] {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            // Set last, so the loop below keeps pumping until the destructor has returned.
            closed = true;
        });
        // Joining straight away would block the message thread that the editor needs to get hold
        // of for its destruction.
        while (! closed.load())
            pumpMessages (1);
        closer.join();
        pumpMessages (20);
    }
    // No pass may leave its editor registered, or createEditorIfNeeded would return a pointer to a
    // deleted one.
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

TEST (EditorLifetime, DestroyedOffTheMessageThreadWhileTheMessageThreadWaitsForIt)
{
    // A host whose message thread waits for the closing thread: the editor cannot hold the
    // message thread, gives up after a moment and drops only what it owns, without hanging.
    Processor processor;
    processor.prepareToPlay (44100.0, 128);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Declared before the closing thread starts, so that it is in place for the whole destruction.
    const ExpectJuceAssertions componentsTouchedOffTheMessageThread;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::thread closer ([&] {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    });
    // Waits without running any messages, which is what sets this test apart from the one above.
    closer.join();
    // A generous limit: it checks that the editor gives up in reasonable time, not exactly how
    // long it waits.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
    pumpMessages (20);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

// The same with a dialog open: the closing thread may not delete it, so the dialog goes to the
// message thread, which deletes it once the editor is gone.
TEST (EditorLifetime, ADialogOpenWhenClosedOffTheMessageThreadIsDeletedOnTheMessageThread)
{
    struct Dialog : juce::Component
    {
        // Both references point to atomics owned by the test, because the results are read after
        // the dialog is gone.
        Dialog (std::atomic<int>& d, std::atomic<juce::Thread::ThreadID>& t) : deleted (d), deletedOn (t) {}
        ~Dialog() override
        {
            // The thread is stored before the count goes up, so whoever sees the count at 1 also
            // sees the matching thread.
            deletedOn = juce::Thread::getCurrentThreadId();
            ++deleted;
        }
        std::atomic<int>& deleted;
        std::atomic<juce::Thread::ThreadID>& deletedOn;
    };
    std::atomic<int> deleted { 0 };
    std::atomic<juce::Thread::ThreadID> deletedOn { nullptr };

    Processor processor;
    processor.prepareToPlay (44100.0, 128);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    dynamic_cast<VantosTrukoAudioProcessorEditor&> (*editor).showDialog (std::make_unique<Dialog> (deleted, deletedOn));
    ASSERT_EQ (dynamic_cast<VantosTrukoAudioProcessorEditor&> (*editor).dialogs().count(), 1);

    const ExpectJuceAssertions componentsTouchedOffTheMessageThread;
    std::thread closer ([&] {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    });
    closer.join();
    // The editor is gone, but no messages have run since, so the dialog must still be alive.
    EXPECT_EQ (deleted.load(), 0);
    pumpMessages (20);
    // Exactly 1: the dialog is neither leaked nor deleted twice.
    EXPECT_EQ (deleted.load(), 1);
    EXPECT_EQ (deletedOn.load(), juce::Thread::getCurrentThreadId());
}

// The editor is a view of the slots: opening it, refreshing it or switching slots from it never
// changes what a slot counts as its loaded sound, nor the preset a slot names.
TEST (EditorIsAView, OpeningRefreshingAndSwitchingNeverMoveTheBaseline)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& slots = processor.getSlots();
    const auto loadedDrive = getPlain (processor, "trukoDrive");
    // Taken before anything moves, as the reference that slot A (index 0) must still match at the
    // end.
    const auto baseline = slots.getSlotBaseline (0);

    // Automation moves the drive while no editor is open; B names a preset this machine lacks.
    setPlain (processor, "trukoDrive", loadedDrive + 2.0f);
    ASSERT_TRUE (slots.isSlotDirty (0));
    slots.setSlotPresetPath (1, "User/Made Elsewhere");

    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor (new VantosTrukoAudioProcessorEditor (processor));
    auto& display = dynamic_cast<juce::Button&> (*editor->findControl ("presetButton"));
    // Refreshes the editor before reading, so each check sees the text for the current state. A
    // trailing star marks a modified slot.
    auto shown = [&] { editor->runTimerTickForTests(); return display.getButtonText(); };
    EXPECT_TRUE (shown().endsWith ("*"));
    EXPECT_EQ (slots.getSlotBaseline (0), baseline);

    // Back to the loaded sound: clean. Away again: modified.
    setPlain (processor, "trukoDrive", loadedDrive);
    EXPECT_FALSE (shown().contains ("*"));
    setPlain (processor, "trukoDrive", loadedDrive + 2.0f);
    EXPECT_TRUE (shown().endsWith ("*"));

    // A round trip to B from the editor, and a new state version, leave A's baseline alone.
    editor->slots().switchTo (1);
    EXPECT_TRUE (shown().contains ("Default")); // shown as the default preset, kept as it was
    editor->slots().switchTo (0);
    EXPECT_TRUE (shown().endsWith ("*"));
    // Closing comes before the last checks, so they cover the destructor as well.
    editor.reset();
    EXPECT_EQ (slots.getSlotBaseline (0), baseline);
    EXPECT_EQ (slots.getSlotPresetPath (1), "User/Made Elsewhere");
    // Only the original drive value can make the slot clean again, which confirms that the
    // baseline never followed the automation.
    setPlain (processor, "trukoDrive", loadedDrive);
    EXPECT_FALSE (slots.isSlotDirty (0));
}
