// truko-snapshot: renders the editor to PNG files in a few states, headless (run it under
// xvfb-run on a machine without a display).
//   truko-snapshot <output folder>

#include "editor/PluginEditor.h"
#include "engine/PluginProcessor.h"

#include <iostream>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (2);
}

void setPlain (VantosTrukoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

void save (VantosTrukoAudioProcessorEditor& editor, const juce::File& file)
{
    editor.runTimerTickForTests();
    pump (350); // fades and animations finish
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
    else
        std::cout << "wrote " << file.getFullPathName() << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: truko-snapshot <output folder>" << std::endl;
        return 2;
    }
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
        pump (50);
        save (editor, folder.getChildFile ("editor-advanced-panel.png"));
        dynamic_cast<juce::Button*> (editor.findControl ("advancedButton"))->triggerClick();

        editor.toggleInfoPanel();
        save (editor, folder.getChildFile ("editor-info-panel.png"));
        editor.toggleInfoPanel();

        // Dragging: the small knob shows its value, the gain slider its read-out.
        dynamic_cast<juce::Button*> (editor.findControl ("advancedButton"))->triggerClick();
        pump (50);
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
    }
    return 0;
}
