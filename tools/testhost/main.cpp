// truko-testhost: loads the built VST3 module as a DAW does and shows its editor embedded in a
// window of its own (JUCE's VST3 hosting embeds the plug-in's window in the host's). Every
// change of a parameter and every gesture the plug-in reports is printed on stdout, one line
// each, so that a test driving the window with real input can see what the host saw.
// It also prints its window's content size whenever it changes ("WINDOW w h"), and follows
// commands a test appends to a file, one per line:
//   reopen   closes the plug-in's editor and opens it again ("REOPENING", then "REOPENED")
//   second   opens a second instance of the plug-in in a window of its own ("SECOND")
//   truko-testhost [--plugin PATH] [--commands FILE]
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedPlugin.h"

#include <iostream>

namespace
{
struct Reporter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        std::cout << "CHANGE " << index << " " << juce::String (value, 3) << std::endl;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        std::cout << "BEGIN " << index << std::endl;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        std::cout << "END " << index << std::endl;
    }
};

class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow (const juce::String& title, juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setResizable (false, false);
        setTopLeftPosition (40, 40);
        setVisible (true);
        reportSize();
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }

    void resized() override
    {
        juce::DocumentWindow::resized();
        reportSize();
    }

private:
    void reportSize()
    {
        if (auto* content = getContentComponent())
        {
            const auto size = content->getBounds().getBottomRight();
            if (size != reported)
                std::cout << "WINDOW " << getName() << " " << size.x << " " << size.y << std::endl;
            reported = size;
        }
    }

    juce::Point<int> reported;
};

class TestHostApplication : public juce::JUCEApplication, private juce::Timer
{
public:
    const juce::String getApplicationName() override { return "truko-testhost"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        auto args = juce::StringArray::fromTokens (commandLine, true);
        args.removeEmptyStrings();
        bundle = render::defaultPluginBundle();
        if (const auto i = args.indexOf ("--plugin"); i >= 0 && i + 1 < args.size())
            bundle = juce::File (args[i + 1].unquoted());

        juce::String error;
        plugin = render::HostedPlugin::load (bundle, 48000.0, 512, error);
        if (plugin == nullptr)
        {
            std::cerr << "truko-testhost: " << error << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }
        for (int i = 0; i < plugin->instance().getParameters().size(); ++i)
            std::cout << "PARAMETER " << i << " " << plugin->idOf (*plugin->instance().getParameters()[i]) << std::endl;
        plugin->instance().addListener (&reporter);
        window = std::make_unique<HostWindow> ("TRUKO test host", plugin->instance().createEditorIfNeeded());
        if (const auto i = args.indexOf ("--commands"); i >= 0 && i + 1 < args.size())
        {
            commands = juce::File (args[i + 1].unquoted());
            startTimer (100);
        }
        std::cout << "READY" << std::endl;
    }

    void shutdown() override
    {
        stopTimer();
        secondWindow.reset();
        secondPlugin.reset();
        window.reset();
        if (plugin != nullptr)
            plugin->instance().removeListener (&reporter);
        plugin.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    void timerCallback() override
    {
        const auto lines = juce::StringArray::fromLines (commands.loadFileAsString().trim());
        for (; done < lines.size(); ++done)
            run (lines[done].trim());
    }

    void run (const juce::String& command)
    {
        if (command == "reopen")
        {
            std::cout << "REOPENING" << std::endl;
            window.reset();
            window = std::make_unique<HostWindow> ("TRUKO test host", plugin->instance().createEditorIfNeeded());
            std::cout << "REOPENED" << std::endl;
        }
        else if (command == "second" && secondPlugin == nullptr)
        {
            juce::String error;
            secondPlugin = render::HostedPlugin::load (bundle, 48000.0, 512, error);
            if (secondPlugin == nullptr)
            {
                std::cout << "SECOND FAILED " << error << std::endl;
                return;
            }
            secondWindow = std::make_unique<HostWindow> ("TRUKO test host 2", secondPlugin->instance().createEditorIfNeeded());
            secondWindow->setTopLeftPosition (80, 80);
            std::cout << "SECOND" << std::endl;
        }
    }

    Reporter reporter;
    juce::File bundle, commands;
    int done = 0;
    std::unique_ptr<render::HostedPlugin> plugin, secondPlugin;
    std::unique_ptr<HostWindow> window, secondWindow;
};
} // namespace

START_JUCE_APPLICATION (TestHostApplication)
