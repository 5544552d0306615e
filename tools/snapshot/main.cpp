// truko-snapshot: renders the editor to PNG files in a few states, headless (run it under
// xvfb-run on a machine without a display).
//   truko-snapshot <output folder> [--scale S]   (S: pixels per editor point, 1 by default)

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "tools/common/BareXServer.h"
#include "tools/common/MessagePump.h"

#include <iostream>

namespace
{
float snapshotScale = 1.0f;

void setPlain (VantosTrukoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Writes the editor as it is now.
void writeSnapshot (VantosTrukoAudioProcessorEditor& editor, const juce::File& file)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, snapshotScale);
    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
    else
        std::cout << "wrote " << file.getFullPathName() << std::endl;
}

// Writes the editor once its fades and animations have finished.
void save (VantosTrukoAudioProcessorEditor& editor, const juce::File& file)
{
    editor.runTimerTickForTests();
    trukotools::pumpMessages (350);
    writeSnapshot (editor, file);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--scale"))
    {
        std::cerr << "usage: truko-snapshot <output folder> [--scale S]" << std::endl;
        return 2;
    }
    if (argc == 4)
        snapshotScale = juce::jlimit (0.5f, 4.0f, juce::String (argv[3]).getFloatValue());
    trukotools::makeWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    VantosTrukoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    {
        VantosTrukoAudioProcessorEditor editor (processor);
        save (editor, folder.getChildFile ("editor-default.png"));

        setPlain (processor, "trukoDrive", 8.0f);
        setPlain (processor, "trukoSwitch", 1.0f);
        save (editor, folder.getChildFile ("editor-drive-8-trukone.png"));

        setPlain (processor, "bypassOn", 1.0f);
        save (editor, folder.getChildFile ("editor-bypassed.png"));
        setPlain (processor, "bypassOn", 0.0f);

        editor.findControl ("advancedButton")->setWantsKeyboardFocus (false);
        dynamic_cast<juce::Button*> (editor.findControl ("advancedButton"))->triggerClick();
        trukotools::pumpMessages (50);
        save (editor, folder.getChildFile ("editor-advanced-panel.png"));
        dynamic_cast<juce::Button*> (editor.findControl ("advancedButton"))->triggerClick();

        editor.toggleInfoPanel();
        save (editor, folder.getChildFile ("editor-info-panel.png"));
        editor.toggleInfoPanel();

        // Dragging: the small knob shows its value, the gain slider its read-out.
        dynamic_cast<juce::Button*> (editor.findControl ("advancedButton"))->triggerClick();
        trukotools::pumpMessages (50);
        auto* hpf = dynamic_cast<juce::Slider*> (editor.findControl ("hpfKnob"));
        hpf->onDragStart();
        hpf->setValue (250.0, juce::sendNotificationSync);
        auto* in = dynamic_cast<juce::Slider*> (editor.findControl ("inputSlider"));
        const juce::Point<float> p (30.0f, 60.0f);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        in->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, in, in, now, p, now, 1, false));
        save (editor, folder.getChildFile ("editor-dragging.png"));
        in->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, in, in, now, p, now, 1, false));
        hpf->onDragEnd();
        trukotools::pumpMessages (1200);
    }
    for (auto size : { 100, 150, 200 })
    {
        // The editor at a size chosen for this project (the user's own setting is left alone),
        // its info panel open, drawn at that size: what the window shows.
        processor.editorSize = size;
        VantosTrukoAudioProcessorEditor editor (processor);
        editor.toggleInfoPanel();
        editor.runTimerTickForTests();
        trukotools::pumpMessages (350);
        const auto scale = snapshotScale * (float) editor.getShownEditorSize() / 100.0f;
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
        const auto file = folder.getChildFile ("editor-size-" + juce::String (size) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (image, out))
            std::cout << "wrote " << file.getFullPathName() << " (shown at " << editor.getShownEditorSize() << " %)" << std::endl;
        else
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
    }
    processor.editorSize = 0;
    {
        // The alignment delay at zero (dark) and above zero (light), in the advanced panel.
        VantosTrukoAudioProcessorEditor editor (processor);
        editor.handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
        setPlain (processor, "msDelayForPhase", 0.0f);
        save (editor, folder.getChildFile ("editor-delay-zero.png"));
        setPlain (processor, "msDelayForPhase", 1.25f);
        trukotools::pumpMessages (100);
        save (editor, folder.getChildFile ("editor-delay-1.25ms.png"));
        setPlain (processor, "msDelayForPhase", 0.0f);

        // Auto Level on at drive 8, with the gain it has settled on after a few seconds of a
        // steady tone.
        for (auto [id, value] : { std::pair { "hpfHz", 0.0f }, std::pair { "inputGain", 0.0f }, std::pair { "trukoDrive", 8.0f },
                                  std::pair { "autoLevel", 1.0f } })
            setPlain (processor, id, value);
        juce::AudioBuffer<float> tone (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 400; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    tone.setSample (ch, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) (block * 512 + i) / 48000.0f));
            processor.processBlock (tone, midi);
        }
        save (editor, folder.getChildFile ("editor-auto-level.png"));
        setPlain (processor, "autoLevel", 0.0f);
    }
    {
        // Meters showing a loud signal while the transport would be running.
        VantosTrukoAudioProcessorEditor editor (processor);
        auto sine = juce::AudioBuffer<float> (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 40; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    sine.setSample (ch, i, 0.7f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) (block * 512 + i) / 48000.0f));
            processor.processBlock (sine, midi);
            editor.runTimerTickForTests();
            trukotools::pumpMessages (16);
        }
        writeSnapshot (editor, folder.getChildFile ("editor-meters.png")); // while the meters move
    }
    {
        // Callouts (the browser, the state menu) only stay open in a window on screen.
        VantosTrukoAudioProcessorEditor editor (processor);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true); // [Windows] a callout closes when its window is not the active one
        trukotools::pumpMessages (200);
        editor.openConfirmDialog ("Delete Preset", "Are you sure you want to permanently delete\n\"User/Warm Bass\"?", "Delete", "Cancel", nullptr);
        save (editor, folder.getChildFile ("dialog-confirm.png"));
        editor.closeAllDialogs();

        editor.openConfirmDialog ("Delete Preset", "Factory presets cannot be deleted.", "OK", {}, nullptr);
        save (editor, folder.getChildFile ("dialog-message.png"));
        editor.closeAllDialogs();

        editor.openPresetNameDialog ("Save Preset", "Enter a name for the new preset", "My Preset", nullptr);
        save (editor, folder.getChildFile ("dialog-preset-name.png"));
        editor.closeAllDialogs();

        editor.openConfirmDialog ("Overwrite Preset", "\"Warm Bass\" already exists. Overwrite it?", "Overwrite", "Cancel", nullptr);
        save (editor, folder.getChildFile ("dialog-overwrite.png"));
        editor.closeAllDialogs();

        editor.showPresetBrowser();
        save (editor, folder.getChildFile ("browser.png"));
        editor.closePresetBrowser();
        trukotools::pumpMessages (100);

        editor.showStateMenu (0, *editor.findControl ("slotAButton"));
        save (editor, folder.getChildFile ("state-menu.png"));
        editor.closeStateMenu();
        trukotools::pumpMessages (300);
        editor.removeFromDesktop();
    }
    return 0;
}
