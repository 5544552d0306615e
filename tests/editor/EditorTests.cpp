#include "TestHelpers.h"

#include "editor/PluginEditor.h"

using namespace trukotest;

namespace
{
struct EditorFixture : ::testing::Test
{
    EditorFixture() { processor.prepareToPlay (48000.0, 256); }

    juce::Component& control (const char* name)
    {
        auto* c = editor->findControl (name);
        EXPECT_NE (c, nullptr) << name;
        return *c;
    }

    Processor processor;
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor { new VantosTrukoAudioProcessorEditor (processor) };
};
} // namespace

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
        { "advancedPanel", { 256, 72, 240, 344 } },  { "channelModeButton", { 56, 24, 128, 32 } },
        { "limiterModeButton", { 56, 64, 128, 32 } }, { "phaseButton", { 56, 104, 60, 32 } },
        { "msDelayControl", { 124, 104, 60, 32 } },  { "filterPlacementButton", { 56, 144, 128, 32 } },
        { "hpfKnob", { 16, 200, 64, 64 } },          { "mixKnob", { 88, 200, 64, 64 } },
        { "lpfKnob", { 160, 200, 64, 64 } },         { "versionLabel", { 16, 304, 208, 16 } },
        { "bypassOverlay", { 0, 64, 512, 464 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (control (c.name).getBounds(), c.bounds) << c.name;

    // The slider track is exactly as long as the meter behind it.
    auto& in = dynamic_cast<truko::IOVerticalSlider&> (control ("inputSlider"));
    EXPECT_EQ (in.trackTop(), 14);
    EXPECT_EQ (in.trackLength(), 176);
    EXPECT_FALSE (in.hitTest (30, 230)); // the caption area passes clicks on
    EXPECT_TRUE (in.hitTest (30, 100));
}

TEST_F (EditorFixture, ControlsMoveTheirParametersAndFollowAutomation)
{
    auto& drive = dynamic_cast<juce::Slider&> (control ("driveKnob"));
    drive.setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (getPlain (processor, "trukoDrive"), 7.5f);

    setPlain (processor, "trukoLevel", -6.0f);
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (control ("levelKnob")).getValue(), -6.0, 1.0e-4);

    dynamic_cast<juce::Button&> (control ("modeSwitch")).triggerClick();
    pumpMessages (20);
    EXPECT_FLOAT_EQ (getPlain (processor, "trukoSwitch"), 1.0f);
}

TEST_F (EditorFixture, LimiterButtonCyclesWithOneGesturePerClick)
{
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    } gestures;
    auto* limiter = processor.parameters.getParameter ("limiterButton");
    limiter->addListener (&gestures);

    auto& button = dynamic_cast<juce::TextButton&> (control ("limiterModeButton"));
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
    limiter->removeListener (&gestures);
}

TEST_F (EditorFixture, ShortcutsButtonFlipsTheSwitchAndItsColour)
{
    auto& button = dynamic_cast<juce::TextButton&> (control ("shortcutsButton"));
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFFD368AC));
    button.triggerClick();
    pumpMessages (10);
    EXPECT_FALSE (processor.uiShortcutsEnabled.load());
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF2D2D2D));
}

TEST_F (EditorFixture, BypassHidesTheLedAndDimsThePedal)
{
    setPlain (processor, "bypassOn", 1.0f);
    editor->runTimerTickForTests();
    EXPECT_FALSE (control ("ledImage").isVisible());
    EXPECT_TRUE (control ("bypassOverlay").isVisible());

    setPlain (processor, "bypassOn", 0.0f);
    editor->runTimerTickForTests();
    EXPECT_TRUE (control ("ledImage").isVisible());
}

TEST_F (EditorFixture, ChannelButtonReadsMonoAndIgnoresClicksOnAMonoBus)
{
    editor.reset();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    editor.reset (new VantosTrukoAudioProcessorEditor (processor));
    editor->runTimerTickForTests();

    auto& button = dynamic_cast<juce::TextButton&> (control ("channelModeButton"));
    EXPECT_EQ (button.getButtonText(), "MONO");
    bool self = true, children = true;
    button.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_FLOAT_EQ (getPlain (processor, "channelMode"), 0.0f);
}

TEST (EditorLifetime, OpeningAndClosingWhileAudioRuns)
{
    Processor processor;
    processor.prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (n * 256 + i)));
            processor.processBlock (buffer, midi);
            ++n;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        if (i % 20 == 0)
            pumpMessages (5);
        processor.editorBeingDeleted (editor.get());
    }

    running = false;
    audio.join();
}
