// truko-snapshot: renders the editor to PNG files in a few states, headless (run it under
// xvfb-run on a machine without a display).
//   truko-snapshot <output folder> [--scale S]   (S: pixels per editor point, 1 by default)
//   truko-snapshot --tree   prints the editor's accessibility tree (both panels open, then the
//                           preset browser, the A/B menu and a dialog) as a screen reader reads it

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "tools/common/AccessibilityTree.h"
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
// The accessibility tree of the editor in its main states, to standard output.
int printTrees()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantosTrukoAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    VantosTrukoAudioProcessorEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    editor.toFront (true);
    trukotools::pumpMessages (200);
    auto print = [&] (const char* heading)
    {
        editor.runTimerTickForTests();
        trukotools::pumpMessages (350);
        std::cout << "== " << heading << "\n" << trukotools::printAccessibilityTree (editor) << "\n" << std::endl;
    };
    print ("editor");
    editor.handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
    editor.setInfoOpen (true);
    print ("editor, both panels open");
    editor.handleCommandMessage (VantosTrukoAudioProcessorEditor::toggleAdvancedPanelCommand);
    editor.setInfoOpen (false);
    editor.presets().showBrowser();
    print ("preset browser");
    editor.presets().closeBrowser();
    trukotools::pumpMessages (100);
    editor.slots().showMenu (0);
    print ("A/B menu");
    editor.slots().closeMenu();
    trukotools::pumpMessages (300);
    editor.dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset", nullptr);
    print ("save dialog");
    editor.dialogs().closeAll();
    editor.removeFromDesktop();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 2 && juce::String (argv[1]) == "--tree")
    {
        trukotools::makeWindowManagerAtoms();
        return printTrees();
    }
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--scale"))
    {
        std::cerr << "usage: truko-snapshot <output folder> [--scale S] | --tree" << std::endl;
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

        editor.setInfoOpen (true);
        save (editor, folder.getChildFile ("editor-info-panel.png"));
        editor.setInfoOpen (false);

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
        editor.setInfoOpen (true);
        editor.runTimerTickForTests();
        trukotools::pumpMessages (350);
        const auto scale = snapshotScale * (float) editor.sizes().shownSize() / 100.0f;
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
        const auto file = folder.getChildFile ("editor-size-" + juce::String (size) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (out.openedOk() && png.writeImageToStream (image, out))
            std::cout << "wrote " << file.getFullPathName() << " (shown at " << editor.sizes().shownSize() << " %)" << std::endl;
        else
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
    }
    processor.editorSize = 0;
    {
        // The keyboard's ring around the focused knob (Tab from the editor to Drive), once the
        // editor's window holds the system's focus.
        VantosTrukoAudioProcessorEditor editor (processor);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        for (int i = 0; i < 50 && ! editor.getPeer()->isFocused(); ++i)
        {
            editor.getPeer()->grabFocus();
            trukotools::pumpMessages (10);
        }
        trukotools::pumpMessages (400);
        editor.focus().setKeyboardInUse (true);
        editor.findControl ("driveKnob")->grabKeyboardFocus();
        save (editor, folder.getChildFile ("editor-keyboard-focus.png"));
        editor.removeFromDesktop();
    }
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
        editor.dialogs().openConfirm ("Delete Preset", "Are you sure you want to permanently delete\n\"User/Warm Bass\"?", "Delete", "Cancel", nullptr);
        save (editor, folder.getChildFile ("dialog-confirm.png"));
        editor.dialogs().closeAll();

        editor.dialogs().openConfirm ("Delete Preset", "Factory presets cannot be deleted.", "OK", {}, nullptr);
        save (editor, folder.getChildFile ("dialog-message.png"));
        editor.dialogs().closeAll();

        editor.dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset", nullptr);
        save (editor, folder.getChildFile ("dialog-preset-name.png"));
        editor.dialogs().closeAll();

        editor.dialogs().openConfirm ("Overwrite Preset", "\"Warm Bass\" already exists. Overwrite it?", "Overwrite", "Cancel", nullptr);
        save (editor, folder.getChildFile ("dialog-overwrite.png"));
        editor.dialogs().closeAll();

        editor.presets().showBrowser();
        save (editor, folder.getChildFile ("browser.png"));
        editor.presets().closeBrowser();
        trukotools::pumpMessages (100);

        editor.slots().showMenu (0);
        save (editor, folder.getChildFile ("state-menu.png"));
        editor.slots().closeMenu();
        trukotools::pumpMessages (300);
        editor.removeFromDesktop();
    }
    return 0;
}
