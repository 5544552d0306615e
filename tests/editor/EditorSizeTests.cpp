// The editor's size: chosen in the info panel, the whole layout scaled, remembered for the
// user and saved with the project.

#include "TestHelpers.h"
#include "UiDriver.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "state/UserSettings.h"

using namespace trukotest;

namespace
{
juce::File settingsFile() { return truko::UserSettings::besidePresets (truko::PresetManager::presetRootFor ("TRUKO")); }

struct Sized
{
    explicit Sized (const juce::MemoryBlock* state = nullptr)
    {
        processor.prepareToPlay (48000.0, 256);
        if (state != nullptr)
            processor.setStateInformation (state->getData(), (int) state->getSize());
        editor.reset (new VantosTrukoAudioProcessorEditor (processor));
    }

    juce::Component& control (const char* name) { return *editor->findControl (name); }
    float scale() const { return editor->getTransform().mat00; }

    Processor processor;
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor;
};

// Every test starts with no size remembered, and leaves none behind for the tests after it.
struct EditorSize : ::testing::Test
{
    EditorSize() { settingsFile().deleteFile(); }
    ~EditorSize() override { settingsFile().deleteFile(); }
};
} // namespace

TEST_F (EditorSize, TheSizeButtonStepsThroughTheSizesAndTheWholeLayoutScales)
{
    Sized a;
    UiDriver ui (*a.editor);
    EXPECT_EQ (a.editor->sizes().shownSize(), 100);
    EXPECT_TRUE (a.editor->getTransform().isIdentity());

    ui.click (a.control ("infoToggle"));
    pumpMessages (250);
    auto& button = dynamic_cast<truko::BarButton&> (a.control ("sizeButton"));
    // This display is 1280 × 1024: 200 % (1024 × 1056) does not fit, so 175 % is shown.
    struct Step { int chosen, shown; };
    for (auto step : { Step { 125, 125 }, Step { 150, 150 }, Step { 175, 175 }, Step { 200, 175 }, Step { 100, 100 } })
    {
        ui.click (button); // found where it is now, at the size shown
        pumpMessages (50);
        EXPECT_EQ (a.editor->sizes().chosenSize(), step.chosen);
        EXPECT_EQ (a.editor->sizes().shownSize(), step.shown);
        EXPECT_FLOAT_EQ (a.scale(), (float) step.shown / 100.0f) << step.chosen;
        EXPECT_EQ (button.getButtonText(), "SIZE " + juce::String (step.shown) + "%");
        // The layout itself never changes: it is drawn scaled as a whole.
        EXPECT_EQ (a.editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 512, 528));
        EXPECT_EQ (a.control ("driveKnob").getBounds(), juce::Rectangle<int> (152, 128, 80, 80));
        EXPECT_EQ (a.processor.editorSize.load(), step.chosen);
        EXPECT_EQ (truko::UserSettings (settingsFile()).editorSize(), step.chosen);
    }

    // A drag lands on the knob drawn under the mouse, and turns it as far for the same
    // distance in the layout: 40 points are 40 pixels at 100 % and 60 at 150 %.
    ui.click (a.control ("infoToggle")); // the panel closes
    pumpMessages (250);
    ASSERT_FALSE (a.control ("infoPanel").isVisible());
    auto turnBy40Points = [&] (int size)
    {
        a.editor->sizes().choose (size);
        setPlain (a.processor, "trukoDrive", 5.0f);
        const auto centre = ui.inWindow (a.control ("driveKnob"), { 40, 40 });
        EXPECT_EQ (centre, juce::Point<int> (192 * size / 100, 168 * size / 100) + a.editor->getPosition());
        const auto distance = 40 * size / 100;
        ui.moveTo (centre);
        ui.press (centre);
        for (int step = 1; step <= 4; ++step)
            ui.press (centre.translated (0, -distance * step / 4)); // held down: a drag
        ui.release (centre.translated (0, -distance));
        pumpMessages (20);
        return getPlain (a.processor, "trukoDrive") - 5.0f;
    };
    const auto atStandard = turnBy40Points (100);
    EXPECT_GT (atStandard, 0.1f);
    EXPECT_NEAR (turnBy40Points (150), atStandard, 0.02f);
}

TEST_F (EditorSize, TheUsersSizeOpensEveryEditorAndTheProjectsOwnWins)
{
    juce::MemoryBlock savedAt150, savedBefore;
    {
        Sized untouched;
        untouched.processor.getStateInformation (savedBefore); // a project where no size was chosen
        Sized a;
        a.editor->sizes().choose (150);
        a.processor.getStateInformation (savedAt150);
    }
    EXPECT_EQ (truko::UserSettings (settingsFile()).editorSize(), 150);

    // Another instance, and the same one reopened, open at the user's size.
    Sized b;
    EXPECT_EQ (b.editor->sizes().chosenSize(), 150);
    b.editor.reset (new VantosTrukoAudioProcessorEditor (b.processor));
    EXPECT_EQ (b.editor->sizes().chosenSize(), 150);

    // The user moves on to 125 %: a project saved at 150 % still opens at 150 %, one without a
    // size of its own at 125 %.
    ASSERT_TRUE (truko::UserSettings (settingsFile()).setEditorSize (125));
    EXPECT_EQ (Sized (&savedAt150).editor->sizes().chosenSize(), 150);
    EXPECT_EQ (Sized (&savedBefore).editor->sizes().chosenSize(), 125);

    // A project where no size was chosen saves what it always saved: no size attribute.
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (savedBefore.getData(), (int) savedBefore.getSize())->hasAttribute ("editorSize"));
}

TEST_F (EditorSize, AHostScaleAppliesOnTopAndTheScreenLimitsTheWhole)
{
    Sized a;
    UiDriver ui (*a.editor);
    a.editor->sizes().choose (125);
    a.editor->setScaleFactor (1.5f); // as a host's wrapper does
    EXPECT_EQ (a.editor->sizes().shownSize(), 125);
    EXPECT_FLOAT_EQ (a.scale(), 1.875f);

    // 1.5 × 175 % would be 1344 × 1386 on a 1280 × 1024 display: the largest that fits is 125 %.
    a.editor->sizes().choose (175);
    EXPECT_EQ (a.editor->sizes().shownSize(), 125);
    a.editor->setScaleFactor (1.0f);
    EXPECT_EQ (a.editor->sizes().shownSize(), 175);
    EXPECT_FLOAT_EQ (a.scale(), 1.75f);
}

TEST_F (EditorSize, AHostThatRefusesTheNewSizeKeepsTheOldOneEverywhere)
{
    // A plug-in in a host whose window keeps its size whatever the editor asks for: growing
    // from 100 % and shrinking from 150 % are both refused.
    struct Case { int from, to; };
    for (auto c : { Case { 100, 150 }, Case { 150, 100 } })
    {
        ASSERT_TRUE (truko::UserSettings (settingsFile()).setEditorSize (c.from));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        Processor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.prepareToPlay (48000.0, 256);
        std::unique_ptr<VantosTrukoAudioProcessorEditor> editor (new VantosTrukoAudioProcessorEditor (processor));
        juce::Component hostWindow;
        hostWindow.setBounds (60, 60, 512 * c.from / 100, 528 * c.from / 100);
        hostWindow.addAndMakeVisible (*editor);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        pumpMessages (100);
        ASSERT_EQ (editor->sizes().shownSize(), c.from);

        editor->sizes().choose (c.to);
        EXPECT_EQ (editor->sizes().shownSize(), c.to);
        for (int waited = 0; waited < 3000 && editor->sizes().shownSize() != c.from; waited += 50)
            pumpMessages (50);
        EXPECT_EQ (editor->sizes().shownSize(), c.from) << c.from << " to " << c.to;
        EXPECT_EQ (editor->sizes().chosenSize(), c.from);
        EXPECT_FLOAT_EQ (editor->getTransform().mat00, (float) c.from / 100.0f);
        EXPECT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 512, 528));
        EXPECT_EQ (dynamic_cast<truko::BarButton*> (editor->findControl ("sizeButton"))->getButtonText(), "SIZE " + juce::String (c.from) + "%");
        // Nothing remembers the refused size.
        EXPECT_EQ (processor.editorSize.load(), 0);
        EXPECT_EQ (truko::UserSettings (settingsFile()).editorSize(), c.from);
        hostWindow.removeChildComponent (editor.get());
    }
}
