// truko-render: renders an audio file through the TRUKO VST3 module, loaded as a DAW loads it.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "HostedPlugin.h"
#include "InputAudio.h"
#include "ParameterText.h"
#include "PresetSource.h"
#include "RenderOptions.h"

#include <iostream>

namespace
{
struct RenderError
{
    juce::String message;
    int exitCode = 1;
};

[[noreturn]] void fail (const juce::String& message, int exitCode = 1)
{
    throw RenderError { message, exitCode };
}

juce::AudioFormat* formatForOutput (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext != ".wav" && ext != ".aif" && ext != ".aiff" && ext != ".flac")
        return nullptr;
    return formats.findFormatForFileExtension (ext);
}

int outputBitDepth (juce::AudioFormat& format, int wantedBits)
{
    const auto possible = format.getPossibleBitDepths();
    if (possible.contains (wantedBits))
        return wantedBits;
    if (possible.contains (24))
        return 24;
    return possible.isEmpty() ? 16 : possible.getLast();
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    return a.exists() && b.exists() && a.getLinkedTarget() == b.getLinkedTarget();
}

void applySettings (render::HostedPlugin& plugin, const juce::Array<render::ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = plugin.findParameter (setting.parameter);
        if (parameter == nullptr)
            fail ("unknown parameter '" + setting.parameter + "' (see --list-parameters)", 2);

        const auto value = render::normalisedValueForText (*parameter, setting.text);
        if (! value)
            fail ("cannot read '" + setting.text + "' as a value of " + parameter->getName (256), 2);

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (*value);
        parameter->endChangeGesture();
    }
}

// Prepares the plug-in and lets one silent block carry the parameter changes in, then prepares
// again: the render starts with the requested settings rather than ramping towards them.
void prepareWithSettings (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numChannels)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    // Released first: JUCE's VST3 hosting skips a second prepare with the same settings, and
    // the plug-in would ramp from where the silent block left it.
    plugin.releaseResources();
    plugin.prepareToPlay (sampleRate, blockSize);
}

class Progress
{
public:
    Progress (juce::int64 total, double sampleRate) : totalSamples (total), enabled (total > sampleRate * 5.0) {}

    void update (juce::int64 done)
    {
        if (! enabled || totalSamples <= 0)
            return;
        const auto percent = (int) (done * 100 / totalSamples);
        if (percent / 10 != lastDecile)
        {
            lastDecile = percent / 10;
            std::cerr << "\rRendering: " << percent << "%" << std::flush;
        }
    }

    void finish()
    {
        if (enabled)
            std::cerr << "\rRendering: 100%" << std::endl;
    }

private:
    juce::int64 totalSamples;
    bool enabled;
    int lastDecile = -1;
};

void renderFile (const render::RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! options.input.existsAsFile())
        fail ("input file not found: " + options.input.getFullPathName());
    if (isSameFile (options.input, options.output))
        fail ("the output file must not be the input file", 2);
    if (options.output.isDirectory())
        fail ("output is a folder: " + options.output.getFullPathName(), 2);

    render::InputAudio input;
    if (const auto error = render::openInputAudio (formats, options.input, input))
        fail ("cannot read input file (" + *error + "): " + options.input.getFullPathName());
    auto& reader = input.reader;
    const auto numChannels = (int) reader->numChannels;

    auto* outputFormat = formatForOutput (formats, options.output);
    if (outputFormat == nullptr)
        fail ("unsupported output format '" + options.output.getFileExtension() + "' (use .wav, .aif, .aiff or .flac)", 2);

    // A damaged preset stops the render before anything is written.
    std::optional<render::PresetValues> preset;
    if (options.presetName.isNotEmpty() || options.presetFile != juce::File())
    {
        preset.emplace();
        const auto error = options.presetName.isNotEmpty() ? render::findPreset (options.presetName, *preset)
                                                           : render::readPresetFile (options.presetFile, *preset);
        if (error)
            fail (*error);
    }

    const auto sampleRate = reader->sampleRate;
    juce::String error;
    auto plugin = render::HostedPlugin::load (options.plugin, sampleRate, options.blockSize, error);
    if (plugin == nullptr)
        fail (error);

    auto& instance = plugin->instance();
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! instance.setBusesLayout (layout))
        fail ("the plug-in refuses a " + channelSet.getDescription() + " layout");

    if (preset)
        render::applyPreset (*plugin, *preset);
    applySettings (*plugin, options.settings);
    // A render is an offline bounce: the plug-in takes its render settings (oversampling).
    instance.setNonRealtime (true);
    prepareWithSettings (instance, sampleRate, options.blockSize, numChannels);

    juce::TemporaryFile temp (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (stream->failedToOpen())
            fail ("cannot write output file " + options.output.getFullPathName() + ": "
                  + stream->getStatus().getErrorMessage());

        const auto wanted = options.bitDepth > 0 ? options.bitDepth : (int) reader->bitsPerSample;
        const auto bits = outputBitDepth (*outputFormat, wanted);
        if (options.bitDepth > 0 && bits != options.bitDepth)
            fail (outputFormat->getFormatName() + " cannot be written with " + juce::String (options.bitDepth) + " bits", 2);
        writer.reset (outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot create a " + outputFormat->getFormatName() + " writer for this sample rate and channel count");
        stream.release(); // the writer owns it now
    }

    // The plug-in's latency is taken out, as a host's bounce does: the input runs on by that
    // many samples of silence, and the output starts that many samples in, so that it lines up
    // with the input and is as long.
    const auto total = input.lengthInSamples;
    const auto latency = (juce::int64) std::max (0, instance.getLatencySamples());
    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    Progress progress (total, sampleRate);

    for (juce::int64 position = 0; position < total + latency;)
    {
        const auto n = (int) std::min<juce::int64> (options.blockSize, total + latency - position);
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        const auto fromInput = (int) juce::jlimit<juce::int64> (0, n, total - position);
        if (fromInput > 0 && ! reader->read (&buffer, 0, fromInput, position, true, numChannels > 1))
            fail ("cannot read the input file past sample " + juce::String (position) + " (damaged?): "
                  + options.input.getFullPathName());
        instance.processBlock (buffer, midi);

        const auto skip = (int) juce::jlimit<juce::int64> (0, n, latency - position);
        if (n > skip && ! writer->writeFromAudioSampleBuffer (buffer, skip, n - skip))
            fail ("writing the output failed (disk full?)");
        position += n;
        progress.update (std::min (position, total));
    }

    instance.releaseResources();
    writer.reset();
    progress.finish();

    if (! temp.overwriteTargetFileWithTemporary())
        fail ("cannot move the rendered file into place: " + options.output.getFullPathName());
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    render::RenderOptions options;
    if (auto error = render::parseRenderOptions (args, options))
    {
        std::cerr << "truko-render: " << error->toStdString() << std::endl;
        return 2;
    }

    if (options.showHelp)
    {
        std::cout << render::usageText();
        return 0;
    }

    try
    {
        if (options.listPresets)
        {
            std::cout << render::availablePresetKeys().joinIntoString ("\n") << std::endl;
            return 0;
        }

        if (options.listParameters)
        {
            juce::String error;
            auto plugin = render::HostedPlugin::load (options.plugin, 44100.0, options.blockSize, error);
            if (plugin == nullptr)
                fail (error);
            std::cout << plugin->describeParameters() << std::endl;
            return 0;
        }

        renderFile (options);
    }
    catch (const RenderError& e)
    {
        std::cerr << "truko-render: " << e.message.toStdString() << std::endl;
        return e.exitCode;
    }
    return 0;
}
