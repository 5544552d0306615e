// truko-testhost: loads the built VST3 module as a DAW does and shows its editor embedded in a
// window of its own (JUCE's VST3 hosting embeds the plug-in's window in the host's). Every
// change of a parameter and every gesture the plug-in reports is printed on stdout, one line
// each, so that a test driving the window with real input can see what the host saw.
//   truko-testhost [--plugin PATH]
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
    explicit HostWindow (juce::AudioProcessorEditor* editor)
        : juce::DocumentWindow ("TRUKO test host", juce::Colours::darkgrey, juce::DocumentWindow::closeButton)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (editor, true);
        setResizable (false, false);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplicationBase::quit(); }
};

class TestHostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "truko-testhost"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        auto args = juce::StringArray::fromTokens (commandLine, true);
        args.removeEmptyStrings();
        auto bundle = render::defaultPluginBundle();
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
        window = std::make_unique<HostWindow> (plugin->instance().createEditorIfNeeded());
        std::cout << "READY" << std::endl;
    }

    void shutdown() override
    {
        window.reset();
        if (plugin != nullptr)
            plugin->instance().removeListener (&reporter);
        plugin.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    Reporter reporter;
    std::unique_ptr<render::HostedPlugin> plugin;
    std::unique_ptr<HostWindow> window;
};
} // namespace

START_JUCE_APPLICATION (TestHostApplication)
