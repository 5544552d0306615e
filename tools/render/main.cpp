// truko-render: renders an audio file through the TRUKO VST3 module, loaded as a DAW loads it.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include "FloatWavHeader.h"
#include "HostedPlugin.h"
#include "InputAudio.h"
#include "ParameterText.h"
#include "PresetSource.h"
#include "RenderOptions.h"

#include <csignal>
#include <iostream>
#include <system_error>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #if JUCE_LINUX
  #include <linux/fs.h>
  #include <sys/ioctl.h>
 #endif
#else
 #include <io.h>
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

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

// Whether an existing file is marked read-only: no write permission for anyone, or
// [Windows] the read-only attribute (the permission bits, not access(), which lets the
// superuser write anything).
bool isWriteProtected (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
#if JUCE_WINDOWS
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

// What the output file's own permissions are, to give the file that replaces it: the
// permission bits ([Windows] the read-only attribute); nothing when there is no file yet.
struct OutputPermissions
{
    bool existed = false;
#if JUCE_WINDOWS
    bool readOnly = false;
#else
    mode_t mode = 0;
#endif

    static OutputPermissions of (const juce::File& file)
    {
        OutputPermissions p;
#if JUCE_WINDOWS
        const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
        p.existed = attributes != INVALID_FILE_ATTRIBUTES;
        p.readOnly = p.existed && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
        struct stat info {};
        p.existed = ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
        p.mode = info.st_mode & 07777;
#endif
        return p;
    }

    void giveTo (const juce::File& file) const
    {
        if (! existed)
            return;
#if JUCE_WINDOWS
        if (readOnly)
            file.setReadOnly (true);
#else
        ::chmod (file.getFullPathName().toRawUTF8(), mode);
#endif
    }
};

// Why an existing output could not be replaced however it is written, found before rendering
// (an immutable or append-only file, which not even the superuser may replace); nothing when
// nothing stands in the way that this can tell.
std::optional<juce::String> whyNotReplaceable (const juce::File& file)
{
#if JUCE_LINUX
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    int flags = 0;
    const auto known = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close (fd);
    if (known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
        return juce::String (std::strerror (EPERM)) + ": the file is marked "
               + ((flags & FS_IMMUTABLE_FL) != 0 ? "immutable" : "append-only") + " (chattr)";
#else
    juce::ignoreUnused (file);
#endif
    return std::nullopt;
}

// Moves the rendered file over the output; the system's reason when it cannot.
std::optional<juce::String> moveIntoPlace (juce::TemporaryFile& temp, const juce::File& target)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (target);   // the temporary file knows its target
    if (temp.overwriteTargetFileWithTemporary())
        return std::nullopt;
    return juce::String (std::system_category().message ((int) GetLastError()));
#else
    if (::rename (temp.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return std::nullopt;
    return juce::String (std::strerror (errno));
#endif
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

        const auto name = parameter->getName (256);
        const auto units = render::unitsOf (plugin.idOf (*parameter));
        const auto value = render::normalisedValueForText (*parameter, setting.text, units);
        if (! value && render::isChoiceParameter (*parameter))
            fail ("cannot read '" + setting.text + "': " + name + " takes " + render::choicesText (*parameter), 2);
        if (! value)
            fail ("cannot read '" + setting.text + "' as a value of " + name + " (" + render::rangeText (*parameter)
                  + (units.isEmpty() ? juce::String() : ", in " + units.joinIntoString (", ")) + ")", 2);
        if (! render::isChoiceParameter (*parameter))
            if (const auto range = render::rangeIfOutside (*parameter, setting.text))
                fail (name + " " + setting.text.trim() + " is out of range (" + *range + ")", 2);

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

// Writes frames [start, start + n) of the buffer. Integer files get each sample rounded to the
// file's own step (1 / 2^(bits − 1)) and clipped, so that a 16- or 24-bit input sample passed
// through unchanged is written back as the same integer (JUCE's own conversion scales by
// 2^31 − 1 and then drops the low bits, which moves every sample at or above half scale one
// step down).
bool writeFrames (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& buffer, int start, int n,
                  std::vector<std::vector<int>>& work, juce::int64& clipped)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (buffer, start, n);

    const auto bits = std::clamp ((int) writer.getBitsPerSample(), 8, 32);
    const auto scale = std::ldexp (1.0, bits - 1);
    const auto shift = 32 - bits;
    const int* channels[8] = {};
    for (int ch = 0; ch < std::min (buffer.getNumChannels(), 8); ++ch)
    {
        auto& ints = work[(size_t) ch];
        ints.resize ((size_t) n);
        const auto* samples = buffer.getReadPointer (ch, start);
        for (int i = 0; i < n; ++i)
        {
            const auto x = std::isfinite (samples[i]) ? (double) samples[i] : 0.0;
            const auto unclipped = std::round (x * scale);
            const auto step = std::clamp (unclipped, -scale, scale - 1.0);
            clipped += step != unclipped ? 1 : 0;
            ints[(size_t) i] = (int) ((juce::int64) step * (juce::int64 (1) << shift));
        }
        channels[ch] = ints.data();
    }
    return writer.write (channels, n);
}

bool stderrIsATerminal()
{
#if JUCE_WINDOWS
    return _isatty (_fileno (stderr)) != 0;
#else
    return ::isatty (STDERR_FILENO) != 0;
#endif
}

// A percentage on stderr for renders longer than five seconds of audio, updated in place; only
// on a terminal (a log gets no carriage returns).
class Progress
{
public:
    Progress (juce::int64 total, double sampleRate)
        : totalSamples (total), enabled (total > sampleRate * 5.0 && stderrIsATerminal())
    {
    }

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
        if (! enabled)
            return;
        if (lastDecile < 10)
            std::cerr << "\rRendering: 100%";
        std::cerr << std::endl;
    }

private:
    juce::int64 totalSamples;
    bool enabled;
    int lastDecile = -1;
};

// Ctrl-C or a kill (SIGINT, SIGTERM, SIGHUP, SIGQUIT; on Windows Ctrl-C) during a render: the handler only
// notes the signal, the render loop stops at the next block, and the unwinding closes the
// writer and deletes the temporary file (on Windows an open file cannot be deleted, so the
// handler itself must not try). main() then ends the process as the signal would have.
volatile std::sig_atomic_t interruptedBy = 0;

void noteInterruption (int signalNumber) { interruptedBy = signalNumber; }

struct Interrupted
{
};

void stopIfInterrupted()
{
    if (interruptedBy != 0)
        throw Interrupted {};
}

// Catches the signals for the length of a render, leaving one the caller ignores (a render
// started in the background by a script) ignored, and restores what was there.
class InterruptionGuard
{
public:
    InterruptionGuard()
    {
        for (size_t k = 0; k < numSignals; ++k)
        {
            previous[k] = std::signal (signals[k], noteInterruption);
            if (previous[k] == SIG_IGN)
                std::signal (signals[k], SIG_IGN);
        }
    }

    ~InterruptionGuard()
    {
        for (size_t k = 0; k < numSignals; ++k)
            if (previous[k] != SIG_ERR)
                std::signal (signals[k], previous[k]);
    }

private:
#if JUCE_WINDOWS
    static constexpr size_t numSignals = 2;
    static constexpr int signals[numSignals] = { SIGINT, SIGTERM };
#else
    // The terminal closed (SIGHUP) and Ctrl-\ (SIGQUIT) too.
    static constexpr size_t numSignals = 4;
    static constexpr int signals[numSignals] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
#endif
    using Handler = void (*) (int);
    Handler previous[numSignals] {};
};

// The preset the options name, read (a damaged one fails), or none.
std::optional<render::PresetValues> presetOf (const render::RenderOptions& options)
{
    if (options.presetName.isEmpty() && options.presetFile == juce::File())
        return std::nullopt;
    render::PresetValues preset;
    const auto error = options.presetName.isNotEmpty() ? render::findPreset (options.presetName, preset)
                                                       : render::readPresetFile (options.presetFile, preset);
    if (error)
        fail (*error);
    return preset;
}

void renderFile (const render::RenderOptions& options)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (options.input.isDirectory())
        fail ("the input is a folder: " + options.input.getFullPathName());
    if (! options.input.existsAsFile())
        fail ("input file not found: " + options.input.getFullPathName());
    if (isSameFile (options.input, options.output))
        fail ("the output file must not be the input file", 2);
    if (options.output.isDirectory())
        fail ("output is a folder: " + options.output.getFullPathName(), 2);
    // A write-protected file is not replaced unless asked to; one that cannot be replaced at all
    // is found before the render, not after it.
    if (isWriteProtected (options.output) && ! options.force)
        fail ("the output file is write-protected (use --force to replace it): " + options.output.getFullPathName(), 2);
    if (const auto reason = whyNotReplaceable (options.output))
        fail ("cannot replace the output file (" + *reason + "): " + options.output.getFullPathName());
    const auto permissions = OutputPermissions::of (options.output);

    render::InputAudio input;
    if (const auto error = render::openInputAudio (formats, options.input, input))
        fail ("cannot read input file (" + *error + "): " + options.input.getFullPathName());
    auto& reader = input.reader;
    const auto numChannels = (int) reader->numChannels;
    if (input.lengthInSamples < reader->lengthInSamples && ! input.sizeUnknown)
        std::cerr << "truko-render: warning: the input holds " << input.lengthInSamples << " of the "
                  << reader->lengthInSamples << " sample frames its header declares (cut short?); rendering those: "
                  << options.input.getFullPathName() << std::endl;

    auto* outputFormat = formatForOutput (formats, options.output);
    if (outputFormat == nullptr)
        fail ("unsupported output format '" + options.output.getFileExtension() + "' (use .wav, .aif, .aiff or .flac)", 2);

    // A damaged preset stops the render before anything is written.
    const auto preset = presetOf (options);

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
    bool floatOutput = false;
    juce::String outputBitsText;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (stream->failedToOpen())
            fail ("cannot write output file " + options.output.getFullPathName() + ": "
                  + stream->getStatus().getErrorMessage());

        const auto wanted = options.bitDepth > 0 ? options.bitDepth : (int) reader->bitsPerSample;
        const auto bits = outputBitDepth (*outputFormat, wanted);
        outputBitsText = juce::String (bits) + "-bit";
        if (options.bitDepth > 0 && bits != options.bitDepth)
            fail (outputFormat->getFormatName() + " cannot be written with " + juce::String (options.bitDepth) + " bits", 2);
        writer.reset (outputFormat->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
        if (writer == nullptr)
            fail ("cannot create a " + outputFormat->getFormatName() + " writer for this sample rate and channel count");
        stream.release(); // the writer owns it now
        floatOutput = writer->isFloatingPoint();
        if (floatOutput && ! reader->usesFloatingPointData && options.bitDepth == 0)
            std::cerr << "truko-render: note: the input has 32-bit integer samples; the output is 32-bit float "
                         "(a WAV of 32 bits is written as float)" << std::endl;
    }

    // The plug-in's latency is taken out, as a host's bounce does: the input runs on by that
    // many samples of silence, and the output starts that many samples in, so that it lines up
    // with the input and is as long.
    const auto total = input.lengthInSamples;
    const auto latency = (juce::int64) std::max (0, instance.getLatencySamples());
    juce::AudioBuffer<float> buffer (numChannels, options.blockSize);
    std::vector<std::vector<int>> work ((size_t) numChannels);
    juce::int64 clipped = 0;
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
        if (n > skip && ! writeFrames (*writer, buffer, skip, n - skip, work, clipped))
            fail ("writing the output failed (disk full?)");
        position += n;
        progress.update (std::min (position, total));
        stopIfInterrupted();
    }

    instance.releaseResources();
    writer.reset();
    progress.finish();
    if (clipped > 0)
        std::cerr << "truko-render: warning: " << clipped << " samples went past full scale and were clipped in the "
                  << outputBitsText << " output (lower Level or Output, or render with --bits 32)" << std::endl;

    if (floatOutput && options.output.hasFileExtension ("wav"))
        if (const auto headerError = render::makeFloatWavHeaderExtensible (temp.getFile()))
            fail (*headerError);

    stopIfInterrupted();
#if JUCE_WINDOWS
    // A read-only file cannot be replaced there (elsewhere the move ignores the old file's mode).
    if (options.force && isWriteProtected (options.output))
        options.output.setReadOnly (false);
#endif
    if (const auto reason = moveIntoPlace (temp, options.output))
        fail ("cannot move the rendered file into place (" + *reason + "): " + options.output.getFullPathName());
    // The replaced file's permissions stay (a protected file stays protected).
    permissions.giveTo (options.output);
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
    if (options.showVersion)
    {
        std::cout << "truko-render " << TRUKO_VERSION_STRING << std::endl;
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
            // The current column shows the values as set.
            if (const auto preset = presetOf (options))
                render::applyPreset (*plugin, *preset);
            applySettings (*plugin, options.settings);
            std::cout << plugin->describeParameters() << std::endl;
            return 0;
        }

        const InterruptionGuard interruptions;
        try
        {
            renderFile (options);
        }
        catch (const Interrupted&)
        {
            // Everything is cleaned up by now: end as the signal would have ended us.
            const auto signalNumber = (int) interruptedBy;
            std::signal (signalNumber, SIG_DFL);
            std::raise (signalNumber);
            return 128 + signalNumber;
        }
    }
    catch (const RenderError& e)
    {
        std::cerr << "truko-render: " << e.message.toStdString() << std::endl;
        return e.exitCode;
    }
    return 0;
}
