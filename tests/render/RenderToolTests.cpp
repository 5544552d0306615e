// truko-render run as a user runs it: a separate process, files in, files out.

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "ParameterText.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

namespace
{
// The defaults stand for a process that could not be started: exit code -1 and no output. Tests
// that expect an error therefore check the message too, since -1 alone would pass for a refusal.
struct RunResult
{
    int exitCode = -1;
    juce::String output;
};

// Runs the tool to its end and returns its exit code with standard output and standard error in
// one string. Checks for a single line, or for the absence of a warning, thus cover both streams.
RunResult runRender (const juce::StringArray& args)
{
    juce::StringArray command { TRUKO_RENDER_BINARY };
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    RunResult result;
    // Reads until the pipe closes, before waiting for the process. The other way round, a tool
    // with more output than the pipe holds would block on writing while the test waits for it.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    // [Windows] Under Wine the last output can reach the pipe after the process has ended.
    result.output += process.readAllProcessOutput();
    result.exitCode = (int) process.getExitCode();
    return result;
}

// No one may write it: no write permission bits, or [Windows] the read-only attribute.
bool isMarkedReadOnly (const juce::File& file)
{
#if JUCE_WINDOWS
    // The wide-character call takes the path as it is, whatever characters are in it. A file that
    // cannot be queried returns INVALID_FILE_ATTRIBUTES, which has every bit set, so it is ruled
    // out before the read-only bit is tested.
    const auto attributes = GetFileAttributesW (file.getFullPathName().toWideCharPointer());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
#else
    // The mask 0222 holds the write bits of owner, group and others. Mode 0444 leaves 0 and counts
    // as read-only; 0644 leaves 0200 and does not. A file that cannot be queried gives false.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0222) == 0;
#endif
}

// The path is fixed at build time from the source folder, so the tests need the source tree they
// were built from.
juce::File demoFile()
{
    return juce::File (TRUKO_SOURCE_DIR).getChildFile ("resources/demo/drum-loop.wav");
}

// Returns null when none of the basic formats can read the file. The caller owns the reader, which
// stays usable after the format manager here is gone.
std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

// Reads the whole file into memory as floats, integer samples scaled to -1 .. 1. The file must be
// readable, as the reader is used without a check; tests make sure of the render's exit code
// first.
juce::AudioBuffer<float> readAll (const juce::File& file)
{
    auto reader = openAudio (file);
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return b;
}

struct RenderToolTest : ::testing::Test
{
    // Supplies a unique path in the system's temporary folder. The tests use it as a folder, not
    // as a file.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        // getFile() only gives the path, so the folder has to be created here. If that fails, the
        // assertion keeps the test body from running.
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }

    // Runs before folderHolder is destroyed. A folder with files in it has to be emptied first,
    // hence the recursive delete.
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (RenderToolTest, RendersTheDemoToEveryOutputFormat)
{
    // No format option is passed: the extension of the output name alone selects the format.
    for (auto* name : { "out.wav", "out.aiff", "out.flac" })
    {
        const auto out = folder.getChildFile (name);
        // The settings mix display names and ids on purpose: "Drive" is a name, "hpfHz" and
        // "trukoSwitch" are ids, and --set takes both.
        const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", "Drive=7.5",
                                         "--set", "hpfHz=off", "--set", "trukoSwitch=TRUKONE" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        auto in = openAudio (demoFile());
        auto rendered = openAudio (out);
        ASSERT_NE (rendered, nullptr) << name;
        // The same length as the input means that neither latency nor a tail is added to the file.
        EXPECT_EQ (rendered->lengthInSamples, in->lengthInSamples);
        EXPECT_EQ (rendered->numChannels, in->numChannels);
        EXPECT_EQ (rendered->sampleRate, in->sampleRate);
    }
    // Nothing but the outputs is left in the folder.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}

TEST_F (RenderToolTest, BypassedRenderIsTheInputSampleForSample)
{
    const auto out = folder.getChildFile ("bypassed.wav");
    // Drive stays at 10 in each run, so any part of the processed signal that leaks past the
    // bypass breaks the exact comparison.
    for (auto block : { "512", "1", "4096" })
    {
        // 32-bit float output: no requantisation between input and output.
        const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", "Bypass=On",
                                         "--set", "Drive=10", "--block-size", block, "--bits", "32" });
        ASSERT_EQ (result.exitCode, 0) << result.output;

        const auto input = readAll (demoFile());
        const auto output = readAll (out);
        // Has to stop the test when it fails: the loops below index both buffers by the input's
        // length.
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "block " << block << " @" << i;
    }
}

// The render starts with the requested settings in place, whatever the block size: no fade-in
// while ramps catch up, and the same file from every block size.
TEST_F (RenderToolTest, TheSameFileFromEveryBlockSizeWithTheSettingsInPlaceFromTheStart)
{
    struct Case { const char* mode; const char* autoLevel; };
    // Both modes with Auto Level off and on, each rendered at three block sizes into a file of its
    // own.
    for (const auto [mode, autoLevel] : { Case { "TRUKO", "Off" }, Case { "TRUKONE", "Off" }, Case { "TRUKO", "On" }, Case { "TRUKONE", "On" } })
    {
        SCOPED_TRACE (juce::String (mode) + ", Auto Level " + autoLevel);
        std::vector<juce::AudioBuffer<float>> renders;
        for (auto* block : { "4096", "512", "37" })
        {
            const auto out = folder.getChildFile (juce::String (mode) + autoLevel + block + ".wav");
            const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", juce::String ("Mode=") + mode,
                                             "--set", "Drive=9", "--set", "Level=-3", "--set", "Global Mix=80", "--set", "hpfHz=80",
                                             "--set", juce::String ("Auto Level=") + autoLevel, "--block-size", block, "--bits", "32" });
            ASSERT_EQ (result.exitCode, 0) << result.output;
            renders.push_back (readAll (out));
        }

        // The render with blocks of 4096 is the reference; those with 512 and 37 are compared with
        // it. 37 does not divide the larger sizes, so its block borders fall in other places.
        const auto& reference = renders.front();
        for (size_t r = 1; r < renders.size(); ++r)
        {
            ASSERT_EQ (renders[r].getNumSamples(), reference.getNumSamples());
            float largest = 0.0f;
            for (int ch = 0; ch < reference.getNumChannels(); ++ch)
                for (int i = 0; i < reference.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (renders[r].getSample (ch, i) - reference.getSample (ch, i)));
            // Allows rounding differences only: 1e-6 is 120 dB below full scale, far less than a
            // parameter ramp that depends on the block size would cause.
            EXPECT_LE (largest, 1.0e-6f) << mode << ", render " << r;
        }

        // The demo starts with a hit: full level within its first 128 frames, not a fade-in.
        const auto input = readAll (demoFile());
        // Compares peaks on the first channel. 30 percent leaves room for what the settings do to
        // the level, while a fade from zero over the first blocks would fall short.
        EXPECT_GT (reference.getMagnitude (0, 128), 0.3f * input.getMagnitude (0, 128)) << mode;
    }
}

// Runs the tool with one mistake at a time. Each run must end with a non-zero code and a single
// line that contains the expected text, and the folder must look the same afterwards.
TEST_F (RenderToolTest, ClearErrorsAndNonZeroExitWithoutTouchingAnExistingOutput)
{
    // Serves two purposes: as the output that must survive each refusal and, since it holds plain
    // text under a .wav name, as an input that cannot be decoded.
    const auto existing = folder.getChildFile ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("precious"));
    const auto in = demoFile().getFullPathName();

    struct Case { juce::StringArray args; const char* message; };
    // The messages are fragments, matched anywhere in the output. Those for range errors include
    // the limits as the tool prints them, so a changed range or number format has to be changed
    // here too.
    const Case cases[] = {
        { { folder.getChildFile ("missing.wav").getFullPathName(), existing.getFullPathName() }, "input file not found" },
        { { existing.getFullPathName(), folder.getChildFile ("o.wav").getFullPathName() }, "cannot read input file" },
        { { in, existing.getFullPathName(), "--set", "Nonsense=1" }, "unknown parameter 'Nonsense'" },
        { { in, existing.getFullPathName(), "--set", "Drive=loud" }, "cannot read 'loud' as a value of Drive" },
        { { in, existing.getFullPathName(), "--set", "Mode=TRUKTWO" }, "cannot read 'TRUKTWO'" },
        { { in, existing.getFullPathName(), "--set", "Drive=99" }, "Drive 99 is out of range (0.00 .. 10.00)" },
        { { in, existing.getFullPathName(), "--set", "Global Mix=150%" }, "Global Mix 150% is out of range (0.00 .. 100.00)" },
        { { in, existing.getFullPathName(), "--set", "Output=-31" }, "Output -31 is out of range (-30.00 .. 30.00)" },
        { { in, existing.getFullPathName(), "--set", "HPF=5" }, "HPF 5 is out of range (OFF, 10 .. 20000)" },
        { { in, existing.getFullPathName(), "--set", "LPF=30000" }, "LPF 30000 is out of range (10 .. 20000, OFF)" },
        { { in, existing.getFullPathName(), "--set", "Drive=7.5abc" }, "cannot read '7.5abc' as a value of Drive" },
        { { in, existing.getFullPathName(), "--set", "Input=-6kHz" }, "cannot read '-6kHz' as a value of Input (-30.00 .. 30.00, in dB)" },
        { { in, existing.getFullPathName(), "--set", "Drive=5x" }, "cannot read '5x' as a value of Drive (0.00 .. 10.00)" },
        { { in, existing.getFullPathName(), "--set", "Mode=foo" }, "Mode takes TRUKO or TRUKONE" },
        { { in, existing.getFullPathName(), "--set", "Oversampling=8" }, "Oversampling takes Off, 2x, 4x or 8x" },
        { { in, existing.getFullPathName(), "--set", "Limiter Mode=2" }, "Limiter Mode takes Off, Safe or Aggro" },
        { { in, existing.getFullPathName(), "--list-presets" }, "--list-presets lists and exits" },
        { { folder.getFullPathName(), existing.getFullPathName() }, "the input is a folder" },
        { { in, existing.getFullPathName(), "--preset-file", folder.getFullPathName() }, "the preset file is a folder" },
        { { in, in }, "must not be the input file" },
        { { in, folder.getChildFile ("no/such/folder/o.wav").getFullPathName() }, "cannot write output file" },
        { { in, folder.getChildFile ("o.mp3").getFullPathName() }, "unsupported output format" },
        { { in, existing.getFullPathName(), "--block-size", "0" }, "--block-size" },
        { { in, existing.getFullPathName(), "--bits", "12" }, "--bits must be 16, 24 or 32" },
        { { in, folder.getChildFile ("o.flac").getFullPathName(), "--bits", "32" }, "cannot be written with 32 bits" },
        { { in, existing.getFullPathName(), "--plugin", folder.getChildFile ("none.vst3").getFullPathName() }, "plug-in not found" },
        { { in }, "expected an input and an output file" },
    };

    for (const auto& c : cases)
    {
        const auto result = runRender (c.args);
        EXPECT_NE (result.exitCode, 0) << c.message;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_TRUE (result.output.startsWith ("truko-render: ")) << result.output;
        // trim() takes off the line break at the end, so a line break found after that would mean
        // a second line.
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
    }

    EXPECT_EQ (existing.loadFileAsString(), "precious");
    // Folders are counted as well, so this also catches a "no/such/folder" created on the way to
    // an error, or an o.wav, o.mp3 or o.flac left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// The listing has tab-separated columns: id, name, group, range or choices, default, current value
// and unit. Scripts can rely on that order, and the expected pieces below include the tabs to hold
// it.
TEST_F (RenderToolTest, ListsTheParameters)
{
    const auto result = runRender ({ "--list-parameters" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    for (auto* line : { "hpfHz\tHPF\tAdvanced\tOFF .. 20000\tOFF\tOFF\tHz", "trukoSwitch\tMode\tPedal\tTRUKO, TRUKONE",
                        "globalMix\tGlobal Mix\tAdvanced", "limiterButton\tLimiter Mode\tAdvanced\tOff, Safe, Aggro",
                        "inputGain\tInput\tGeneral\t-30.00 .. 30.00\t0.00\t0.00\tdB" })
        EXPECT_TRUE (result.output.contains (line)) << line;
    // One bypass only: the host's own is the same switch.
    int bypassLines = 0;
    // With a tab on either side only a whole column matches, so "Bypass" inside a longer text does
    // not count.
    for (const auto& line : juce::StringArray::fromLines (result.output))
        bypassLines += line.contains ("\tBypass\t") ? 1 : 0;
    EXPECT_EQ (bypassLines, 1);

    // The current column shows the values as set; a name is found without its note in brackets.
    const auto set = runRender ({ "--list-parameters", "--set", "Drive=7.5", "--set", "Channel Mode=Dual Mono", "--set", "lpfHz=off",
                                  "--set", "hpfHz=150 Hz", "--set", "Input=-6 dB", "--set", "Global Mix=50%" });
    ASSERT_EQ (set.exitCode, 0) << set.output;
    // 5.00 is the default and stays as it is; 7.50 is the value from --set.
    EXPECT_TRUE (set.output.contains ("trukoDrive\tDrive\tPedal\t0.00 .. 10.00\t5.00\t7.50")) << set.output;
    // The same two columns for a choice: Stereo is the default, Dual Mono the current value.
    EXPECT_TRUE (set.output.contains ("\tStereo\tDual Mono\t")) << set.output;
}

// Calls the helper directly, without a process. It sees only the text and not the parameter, so it
// judges the form; whether a unit suits a parameter, as with "-6kHz" for Input, is tested through
// the tool above.
TEST (ParameterText, NumbersWithUnits)
{
    struct Case { const char* text; bool number; };
    const Case cases[] = { { "7.5", true }, { "-6 dB", true }, { "50%", true }, { "+3", true }, { "1e3", true },
                           { ".5", true }, { "3 ms", true }, { "loud", false }, { "", false }, { "-", false },
                           { "1.2.3", false }, { "5 5", false } };
    for (auto c : cases)
        EXPECT_EQ (render::isNumberWithOptionalUnit (c.text), c.number) << c.text;
}

TEST_F (RenderToolTest, PresetsByNameOrFileThenSettings)
{
    const auto in = demoFile().getFullPathName();
    const auto bypassPreset = folder.getChildFile ("bypassed.kel");
    // Names just two parameters. The drive at 10 makes a bypass that was not applied show up as a
    // clear difference from the input.
    ASSERT_TRUE (bypassPreset.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
                                               "<TRUKOParamsV1 filterOffSentinelsVersion=\"1\">\n"
                                               "  <PARAM id=\"bypassOn\" value=\"1.0\"/>\n"
                                               "  <PARAM id=\"trukoDrive\" value=\"10.0\"/>\n"
                                               "</TRUKOParamsV1>\n"));
    const auto input = readAll (demoFile());

    // A preset that bypasses: the input comes out unchanged.
    const auto viaFile = folder.getChildFile ("file.wav");
    auto result = runRender ({ in, viaFile.getFullPathName(), "--preset-file", bypassPreset.getFullPathName(), "--bits", "32" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto bypassed = readAll (viaFile);
    // Every 97th frame of the first channel is enough here; the bypass tests compare all samples.
    for (int i = 0; i < input.getNumSamples(); i += 97)
        ASSERT_EQ (bypassed.getSample (0, i), input.getSample (0, i));

    // --set comes after the preset.
    const auto overridden = folder.getChildFile ("override.wav");
    // The preset turns the bypass on and --set turns it off again. Were the preset applied last,
    // the output would equal the input and the comparison below would fail.
    result = runRender ({ in, overridden.getFullPathName(), "--preset-file", bypassPreset.getFullPathName(),
                          "--set", "Bypass=Off", "--bits", "32" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_GT (std::abs (readAll (overridden).getSample (0, 5000) - input.getSample (0, 5000)), 1.0e-3f);

    // Factory presets by key or by name give the same file.
    const auto byKey = folder.getChildFile ("key.wav"), byName = folder.getChildFile ("name.wav");
    // The key has the form of the --list-presets output, with "Factory/" in front; the name alone
    // finds the same preset.
    ASSERT_EQ (runRender ({ in, byKey.getFullPathName(), "--preset", "Factory/Bass Madness" }).exitCode, 0);
    ASSERT_EQ (runRender ({ in, byName.getFullPathName(), "--preset", "Bass Madness" }).exitCode, 0);
    EXPECT_EQ (byKey.loadFileAsString(), byName.loadFileAsString());
}

TEST_F (RenderToolTest, DamagedPresetFilesGiveOneLineNamingTheFile)
{
    const auto in = demoFile().getFullPathName();
    const auto existing = folder.getChildFile ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("precious"));

    struct Case { const char* content; const char* message; };
    // The contents fail at different stages: text that is no XML, XML with the wrong root element,
    // the right root with a value that is no number, and a file with nothing in it.
    const Case cases[] = { { "garbage", "not a readable XML document" }, { "<TRUKOStateV1/>", "not a TRUKO preset" },
                           { "<TRUKOParamsV1><PARAM id=\"trukoDrive\" value=\"loud\"/></TRUKOParamsV1>", "is not a number" },
                           { "", "not a readable XML document" } };
    for (const auto& c : cases)
    {
        // The same file is overwritten for each case, and its full path has to appear in the
        // message.
        const auto preset = folder.getChildFile ("damaged.kel");
        ASSERT_TRUE (preset.replaceWithText (c.content));
        const auto result = runRender ({ in, existing.getFullPathName(), "--preset-file", preset.getFullPathName() });
        EXPECT_NE (result.exitCode, 0);
        EXPECT_TRUE (result.output.contains (preset.getFullPathName())) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << result.output;
    }
    EXPECT_EQ (existing.loadFileAsString(), "precious");

    // An unknown name is an error and does not fall back to the default settings.
    const auto missing = runRender ({ in, existing.getFullPathName(), "--preset", "No Such Preset" });
    EXPECT_NE (missing.exitCode, 0);
    EXPECT_TRUE (missing.output.contains ("no preset named 'No Such Preset'")) << missing.output;
}

TEST_F (RenderToolTest, ListsThePresets)
{
    const auto result = runRender ({ "--list-presets" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // The output is trimmed first, as the line break at its end would otherwise count as one more
    // line. The total of 10 has to change when a factory preset is added or removed.
    const auto lines = juce::StringArray::fromLines (result.output.trim());
    EXPECT_EQ (lines.size(), 10);
    EXPECT_EQ (lines[0], "Factory/808 On Fire");
    EXPECT_TRUE (lines.contains ("Factory/Crunchy Drum Rooms"));
}

namespace
{
// A 16-bit PCM WAV file written byte by byte, so that its header can say what it likes.
struct WavBytes
{
    // The defaults describe a valid file: stereo, 44100 Hz, 16 bits, 100 frames. A test changes
    // only the field it is about.
    int channels = 2;
    juce::uint32 sampleRate = 44100;
    int frames = 100;
    juce::uint32 declaredDataBytes = 0;   // 0: what the frames take
    juce::uint32 declaredRiffBytes = 0;   // 0: what the file takes
    juce::MemoryBlock extraChunk;         // written before the data chunk
    int formatTag = 1;                    // 1 integer, 3 float
    int bits = 16;

    // Builds everything after the RIFF size first, because that size stands at the front and
    // depends on the length of the rest. Declared sizes replace only the numbers in the headers;
    // the samples written depend on frames and channels alone.
    juce::MemoryBlock bytes() const
    {
        const auto bytesPerSample = bits / 8;
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);
        body.write ("fmt ", 4);
        body.writeInt (16);
        body.writeShort ((short) formatTag);
        body.writeShort ((short) channels);
        body.writeInt ((int) sampleRate);
        // Bytes per second. The product is unsigned so that the largest test rate wraps in a
        // defined way: 0x7fffffff times 4 becomes 0xfffffffc.
        body.writeInt ((int) (sampleRate * (juce::uint32) (channels * bytesPerSample)));
        body.writeShort ((short) (channels * bytesPerSample));
        body.writeShort ((short) bits);
        // Empty by default, which writes nothing. The block has to be a complete chunk with its
        // own id, size and pad byte, as it is copied as it stands.
        body.write (extraChunk.getData(), extraChunk.getSize());
        const auto dataBytes = frames * channels * bytesPerSample;
        body.write ("data", 4);
        body.writeInt ((int) (declaredDataBytes != 0 ? declaredDataBytes : (juce::uint32) dataBytes));
        for (int i = 0; i < frames * channels; ++i)
        {
            // A repeating ramp, from -10000 to 9900 in 16-bit units, which is about -0.31 to 0.30
            // of full scale. It never clips, and the steps of 100 survive the way through 16 bits
            // exactly.
            const auto value = ((i % 200) * 100 - 10000) / 32768.0;
            // Covers 64-bit float, 32-bit float, 32-bit integer and 16-bit integer. Any other
            // width would get 16-bit samples that do not fit its header, so it needs a branch of
            // its own.
            if (formatTag == 3 && bits == 64)
                body.writeDouble (value);
            else if (formatTag == 3)
                body.writeFloat ((float) value);
            else if (bits == 32)
                body.writeInt ((int) (value * 2147483648.0));
            else
                body.writeShort ((short) (value * 32768.0));
        }

        juce::MemoryOutputStream file;
        file.write ("RIFF", 4);
        // The RIFF size leaves out its own eight bytes. With the defaults the body is 4 + 24 + 8 +
        // 400 = 436 bytes and the file 444.
        file.writeInt ((int) (declaredRiffBytes != 0 ? declaredRiffBytes : (juce::uint32) body.getDataSize()));
        file.write (body.getData(), body.getDataSize());
        return file.getMemoryBlock();
    }
};

// A chunk whose header may claim more bytes than follow it. The content is zeros; no pad byte is
// added, so actualBytes should be even when more chunks follow.
juce::MemoryBlock chunk (const char* id, juce::uint32 declaredSize, int actualBytes)
{
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt ((int) declaredSize);
    for (int i = 0; i < actualBytes; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (RenderToolTest, DamagedInputFilesGiveAOneLineReason)
{
    WavBytes hugeSampler;
    hugeSampler.extraChunk = chunk ("smpl", 0xfffffff0u, 60);   // JUCE would allocate 4 GiB for it
    WavBytes sixChannels;
    sixChannels.channels = 6;
    WavBytes noRate;
    noRate.sampleRate = 0;
    WavBytes hugeRate;
    // The largest rate that still fits a signed 32-bit integer. It is refused with a message about
    // the sample rate, while a rate of 0 already fails as an unreadable file.
    hugeRate.sampleRate = 0x7fffffff;

    // An AIFF file whose comment chunk counts 60000 comments in 26 bytes (JUCE would read them
    // all, for seconds): from the fuzz corpus.
    // An AIFF file whose category chunk stops a byte into a tag (JUCE reads three): also found
    // by fuzzing.
    const auto corpus = juce::File (TRUKO_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/audio_file");
    // The loads are not checked here. A corpus file that is absent leaves its block empty, and its
    // case then fails below because the expected chunk is not named.
    juce::MemoryBlock manyComments, categoryCutShort, listWithoutPad;
    corpus.getChildFile ("aiff-comment-count.aif").loadFileAsData (manyComments);
    corpus.getChildFile ("aiff-category-cut-short.aif").loadFileAsData (categoryCutShort);
    // A WAV file ending in an odd-length list without its pad byte: JUCE's reader would wait
    // for ever at the end of the file (found by fuzzing).
    corpus.getChildFile ("wav-list-without-pad.wav").loadFileAsData (listWithoutPad);

    // A WAV cut inside its header (40 bytes: no data chunk), one whose data chunk is empty, and
    // one of 64-bit float samples (JUCE reads up to 32 bits).
    juce::MemoryBlock headerOnly;
    demoFile().loadFileAsData (headerOnly);
    headerOnly.setSize (40);
    WavBytes noFrames;
    noFrames.frames = 0;
    WavBytes doubles;
    doubles.formatTag = 3;
    doubles.bits = 64;

    struct Case { const char* name; juce::MemoryBlock bytes; const char* message; };
    const Case cases[] = {
        { "header.wav", headerOnly, "it holds no audio: it ends before its sample data" },
        { "noframes.wav", noFrames.bytes(), "it holds no audio" },
        { "doubles.wav", doubles.bytes(), "64-bit float WAV, which truko-render does not read (convert it to 32-bit float)" },
        { "comments.aif", manyComments, "its 'COMT' chunk counts more entries than it holds" },
        { "category.aif", categoryCutShort, "its 'cate' chunk is cut short" },
        { "list.wav", listWithoutPad, "its 'LIST' chunk runs past the end of the file" },
        { "sampler.wav", hugeSampler.bytes(), "its 'smpl' chunk runs past the end of the file" },
        { "six.wav", sixChannels.bytes(), "it has 6 channels; TRUKO takes mono or stereo" },
        { "norate.wav", noRate.bytes(), "cannot read input file" },
        { "hugerate.wav", hugeRate.bytes(), "sample rate" },
        { "empty.wav", juce::MemoryBlock(), "cannot read input file" },
        { "text.wav", juce::MemoryBlock ("just some text", 14), "cannot read input file" },
    };

    for (const auto& c : cases)
    {
        const auto in = folder.getChildFile (c.name);
        // The empty file is made with create(), because replaceWithData() with no bytes would
        // delete the file instead of writing an empty one.
        ASSERT_TRUE (c.bytes.isEmpty() ? in.create().wasOk() : in.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto result = runRender ({ in.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() });
        EXPECT_NE (result.exitCode, 0) << c.name;
        EXPECT_TRUE (result.output.contains (c.message)) << c.name << ": " << result.output;
        EXPECT_EQ (result.output.trim().indexOfChar ('\n'), -1) << "one line: " << result.output;
        // The output name is the same for all cases, so a refused input that still produced a file
        // is noticed at the case that made it.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists()) << c.name;
    }
}

TEST_F (RenderToolTest, BrokenXmlMetadataIsSkippedAndTheAudioRenders)
{
    // JUCE's parser can read past the end of broken XML: such a metadata chunk is not given
    // to it (the fuzzer found one that did), and the audio renders as usual.
    for (const char* text : { "<FTrkn>\x02\x10\xf1", "<BWFXML><A>unclosed", "<?xml version=\"1.0\"?><a b=\"" })
    {
        WavBytes withMetadata;
        // The length goes into the chunk header without a terminating zero, so the metadata ends
        // exactly where the text breaks off.
        const auto length = (int) std::strlen (text);
        juce::MemoryOutputStream chunkBytes;
        chunkBytes.write ("iXML", 4);
        chunkBytes.writeInt (length);
        chunkBytes.write (text, (size_t) length);
        // RIFF chunks start at even offsets, and the pad byte is not part of the declared size.
        // The second text has 19 bytes: without the pad, the data chunk after it would be read one
        // byte off and the test would fail for the wrong reason.
        if ((length & 1) != 0)
            chunkBytes.writeByte (0);
        withMetadata.extraChunk = chunkBytes.getMemoryBlock();

        const auto in = folder.getChildFile ("meta.wav"), out = folder.getChildFile ("out.wav");
        const auto bytes = withMetadata.bytes();
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto result = runRender ({ in.getFullPathName(), out.getFullPathName() });
        EXPECT_EQ (result.exitCode, 0) << text << ": " << result.output;
        EXPECT_EQ (readAll (out).getNumSamples(), 100) << text;
        // Without this, a later round that wrote no file would find the output of the round before
        // and pass.
        out.deleteFile();
    }
}

TEST_F (RenderToolTest, AFileCutShortRendersWhatItHolds)
{
    // The data chunk claims a gigabyte; the file holds 100 frames.
    WavBytes cut;
    // 0x40000000 bytes at 4 bytes per stereo 16-bit frame are 268435456 frames, the number the
    // warning below has to name.
    cut.declaredDataBytes = 0x40000000;
    const auto in = folder.getChildFile ("cut.wav"), out = folder.getChildFile ("out.wav");
    const auto bytes = cut.bytes();
    ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName() });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readAll (out).getNumSamples(), 100);
    // ... and says so.
    EXPECT_TRUE (result.output.contains ("warning: the input holds 100 of the 268435456 sample frames")) << result.output;
}

// A FLAC file cut short: JUCE's reader would pad it to the length its header promises with
// silence. Only the frames that decode are rendered, and the warning says how many.
TEST_F (RenderToolTest, AFlacFileCutShortRendersTheFramesThatDecode)
{
    const auto whole = folder.getChildFile ("whole.flac"), cut = folder.getChildFile ("cut.flac"), out = folder.getChildFile ("out.wav");
    // The tool makes the FLAC file itself, bypassed, so that its samples are those of the demo and
    // can be compared with it below.
    ASSERT_EQ (runRender ({ demoFile().getFullPathName(), whole.getFullPathName(), "--set", "Bypass=On" }).exitCode, 0);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    // Makes sure that cutting to 60000 bytes really removes a good part of the file, even if the
    // demo is replaced by another one.
    ASSERT_GT (bytes.getSize(), 100000u);
    bytes.setSize (60000);
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto result = runRender ({ cut.getFullPathName(), out.getFullPathName(), "--set", "Bypass=On" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto rendered = readAll (out);
    // The FLAC header was written for the whole demo, so the demo's length is the length it
    // promises.
    const auto promised = openAudio (demoFile())->lengthInSamples;
    ASSERT_GT (rendered.getNumSamples(), 0);
    // A reader that padded with silence would give the full promised length, so this bound tells
    // the two apart.
    ASSERT_LT (rendered.getNumSamples(), promised / 2);
    EXPECT_TRUE (result.output.contains ("warning: the input holds " + juce::String (rendered.getNumSamples()) + " of the "
                                         + juce::String (promised) + " sample frames"))
        << result.output;
    // What was rendered is the audio, to its last frame: no silence where the file stopped.
    const auto input = readAll (demoFile());
    // Exact equality is possible because FLAC is lossless and the bypass changes nothing. Silence
    // or a half-decoded block at the end would fail at its first frame.
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < rendered.getNumSamples(); ++i)
            ASSERT_EQ (rendered.getSample (ch, i), input.getSample (ch, i)) << i;

    // The same file behind a tag (ID3v2, as some taggers write one in front of FLAC audio).
    juce::MemoryOutputStream tagged;
    // The ten-byte ID3v2 header: the letters, version 3.0, no flags, and a size of 16, which
    // counts only the bytes after the header. With the 16 zeros below, the FLAC data starts at
    // byte 26.
    const char tag[] = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 16 };
    tagged.write (tag, sizeof (tag));
    for (int i = 0; i < 16; ++i)
        tagged.writeByte (0);
    tagged.write (bytes.getData(), bytes.getSize());
    const auto taggedFile = folder.getChildFile ("tagged.flac");
    ASSERT_TRUE (taggedFile.replaceWithData (tagged.getData(), tagged.getDataSize()));
    const auto taggedResult = runRender ({ taggedFile.getFullPathName(), out.getFullPathName(), "--set", "Bypass=On" });
    ASSERT_EQ (taggedResult.exitCode, 0) << taggedResult.output;
    // The tag must not change what is decoded: the frame count equals that of the same cut file
    // without a tag.
    EXPECT_EQ (readAll (out).getNumSamples(), rendered.getNumSamples());
    EXPECT_TRUE (taggedResult.output.contains ("warning: the input holds")) << taggedResult.output;
}

// A WAV written to a pipe (as ffmpeg writes one) gives no sizes: 0xFFFFFFFF for the file and its
// data. It renders whole, and an unknown size is no cut.
TEST_F (RenderToolTest, AWavFromAPipeRendersWholeWithoutAWarning)
{
    WavBytes piped;
    piped.frames = 1000;
    // Unlike the 0x40000000 of the cut file above, which is a real size that the file does not
    // reach, this value means "not known", so there is nothing to compare the frames with.
    piped.declaredDataBytes = 0xffffffffu;
    piped.declaredRiffBytes = 0xffffffffu;
    const auto in = folder.getChildFile ("piped.wav"), out = folder.getChildFile ("out.wav");
    const auto bytes = piped.bytes();
    ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (readAll (out).getNumSamples(), 1000);
    EXPECT_FALSE (result.output.contains ("warning")) << result.output;
}

// An integer output that the settings drive past full scale says how many samples were clipped;
// a 32-bit integer input says its output is float.
TEST_F (RenderToolTest, ClippingAndFloatOutputAreSaid)
{
    const auto out = folder.getChildFile ("loud.wav");
    // Level and Output together ask for 54 dB of gain. No --bits is given, so the output keeps the
    // 16 bits of the input and has a full scale to pass.
    const auto loud = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", "Level=24", "--set", "Output=30" });
    ASSERT_EQ (loud.exitCode, 0) << loud.output;
    // The text after the first "warning: " starts with the number of clipped samples, which
    // getLargeIntValue() reads up to the first other character. Without a warning the text is
    // empty and the value 0, so the check fails.
    const auto clippedLine = loud.output.fromFirstOccurrenceOf ("warning: ", false, false);
    EXPECT_GT (clippedLine.getLargeIntValue(), 1000) << loud.output;
    EXPECT_TRUE (clippedLine.contains ("samples went past full scale and were clipped in the 16-bit output")) << loud.output;

    // The default settings stay below full scale, so the warning must not appear there.
    const auto quiet = runRender ({ demoFile().getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (quiet.exitCode, 0) << quiet.output;
    EXPECT_FALSE (quiet.output.contains ("clipped")) << quiet.output;

    WavBytes ints;
    // With the format tag left at 1 this is a 32-bit integer file, the one input here whose own
    // sample format the output does not keep.
    ints.bits = 32;
    const auto in = folder.getChildFile ("ints.wav");
    const auto bytes = ints.bytes();
    ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("the output is 32-bit float")) << result.output;
    EXPECT_TRUE (openAudio (out)->usesFloatingPointData);
}

TEST_F (RenderToolTest, VersionAndUsage)
{
    const auto version = runRender ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // Compared as a whole, so the version line must hold nothing else. The version comes from the
    // build, not from a number written here.
    EXPECT_EQ (version.output.trim(), juce::String ("truko-render ") + TRUKO_VERSION_STRING);
    const auto help = runRender ({ "--help" });
    EXPECT_TRUE (help.output.contains ("truko-render --list-presets")) << help.output;
    EXPECT_TRUE (help.output.contains ("--version")) << help.output;
}

// A write-protected output is left alone, as the shell leaves it, unless --force says otherwise.
TEST_F (RenderToolTest, AWriteProtectedOutputIsReplacedOnlyWithForce)
{
    const auto out = folder.getChildFile ("protected.wav");
    ASSERT_TRUE (out.replaceWithText ("precious"));
    ASSERT_TRUE (out.setReadOnly (true));

    const auto refused = runRender ({ demoFile().getFullPathName(), out.getFullPathName() });
    // The exact code is checked here, where other tests only ask for a non-zero one.
    EXPECT_EQ (refused.exitCode, 2) << refused.output;
    EXPECT_TRUE (refused.output.contains ("write-protected (use --force to replace it)")) << refused.output;
    EXPECT_EQ (out.loadFileAsString(), "precious");

    const auto forced = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--force" });
    ASSERT_EQ (forced.exitCode, 0) << forced.output;
    ASSERT_NE (openAudio (out), nullptr);
    // The new length shows that the file was really replaced with audio; before, it held only
    // text.
    EXPECT_EQ (openAudio (out)->lengthInSamples, openAudio (demoFile())->lengthInSamples);
    // ... and stays write-protected.
    EXPECT_TRUE (isMarkedReadOnly (out));
}

#if ! JUCE_WINDOWS
// A replaced output keeps its permission bits, whatever they are.
TEST_F (RenderToolTest, AReplacedOutputKeepsItsPermissions)
{
    const auto out = folder.getChildFile ("kept.wav");
    // 0444 has no write bit and is replaced only because of --force. The others are writable for
    // the owner and differ in what group and others may do.
    for (const auto mode : { 0444, 0755, 0600, 0640 })
    {
        // Each round ends by setting the mode to 0644, so that this overwrite starts from a
        // writable file even after the round with 0444.
        ASSERT_TRUE (out.replaceWithText ("old"));
        ASSERT_EQ (::chmod (out.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--force" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        struct stat info {};
        ASSERT_EQ (::stat (out.getFullPathName().toRawUTF8(), &info), 0);
        // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file
        // type that st_mode also holds.
        EXPECT_EQ (info.st_mode & 07777, (mode_t) mode) << std::oct << mode;
        EXPECT_NE (openAudio (out), nullptr);
        ::chmod (out.getFullPathName().toRawUTF8(), 0644);
    }
}

// An output nothing may replace (chattr +i) is found before the render, with the system's reason.
TEST_F (RenderToolTest, AnImmutableOutputIsRefusedBeforeTheRender)
{
    const auto out = folder.getChildFile ("immutable.wav");
    ASSERT_TRUE (out.replaceWithText ("precious"));
    juce::ChildProcess chattr;
    // Setting the flag needs privileges and a file system that supports it. A missing command, a
    // timeout or a non-zero exit code skips the test and does not fail it.
    if (! chattr.start (juce::StringArray { "chattr", "+i", out.getFullPathName() }) || ! chattr.waitForProcessToFinish (10000)
        || chattr.getExitCode() != 0)
        GTEST_SKIP() << "chattr +i is not possible here (needs root and a file system that keeps the flag)";

    const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--force" });
    // The flag is taken off before the first check. An immutable file cannot be deleted, so
    // otherwise TearDown() would leave the folder behind.
    juce::ChildProcess undo;
    undo.start (juce::StringArray { "chattr", "-i", out.getFullPathName() });
    undo.waitForProcessToFinish (10000);
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.output.contains ("cannot replace the output file (Operation not permitted: the file is marked immutable (chattr))"))
        << result.output;
    EXPECT_FALSE (result.output.contains ("Rendering")) << result.output;
    EXPECT_EQ (out.loadFileAsString(), "precious");
    // Just the immutable file is left: no temporary file was put beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}
#endif

// Bypassed, or at Global Mix 0 %, the render is the input sample for sample in the input's
// own 16-bit format too (full scale included), at every block size.
TEST_F (RenderToolTest, ABypassedRenderRoundTripsSixteenBitSamples)
{
    const auto out = folder.getChildFile ("sixteen.wav");
    for (auto* setting : { "Bypass=On", "Global Mix=0" })
    {
        const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", setting });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // No --bits is passed, so this also shows that the output takes its depth from the input.
        ASSERT_EQ (openAudio (out)->bitsPerSample, 16u);

        const auto input = readAll (demoFile());
        const auto output = readAll (out);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // Counts the differences and does not stop at the first, so a failure tells a single wrong
        // sample from a wholly different file.
        int changed = 0;
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                changed += output.getSample (ch, i) != input.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (changed, 0) << setting;
    }

    // Full scale both ways survives as well.
    WavBytes extremes;
    extremes.frames = 4;
    const auto in = folder.getChildFile ("extremes.wav");
    auto bytes = extremes.bytes();
    // Points at the last eight 16-bit values, the four stereo frames. The file has 44 + 16 = 60
    // bytes, so 60 / 2 - 8 = 22 values, or 44 bytes, come before them.
    auto* samples = static_cast<juce::int16*> (bytes.getData()) + (bytes.getSize() / 2 - 8);
    // Both ends of the range with their neighbours, and the smallest steps around zero. A scale of
    // 32767 in one direction and 32768 in the other would change the large ones.
    const juce::int16 values[8] = { 32767, -32768, 16384, -16384, 1, -1, 32766, -32767 };
    std::copy (std::begin (values), std::end (values), samples);
    ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_EQ (runRender ({ in.getFullPathName(), out.getFullPathName(), "--set", "Bypass=On" }).exitCode, 0);
    juce::MemoryBlock written;
    ASSERT_TRUE (out.loadFileAsData (written));
    // Also counts back from the end, whatever header the tool writes. That holds as long as the
    // sample data is the last thing in the file.
    const auto* back = static_cast<const juce::int16*> (written.getData()) + (written.getSize() / 2 - 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (back[i], values[i]) << i;
}

// Progress is for a terminal: a log or a pipe gets no carriage returns.
TEST_F (RenderToolTest, NoProgressLinesIntoAPipe)
{
    // Six seconds of audio, so that the render has time to report progress if it wanted to.
    WavBytes long_;
    long_.frames = 44100 * 6;
    const auto in = folder.getChildFile ("six-seconds.wav"), out = folder.getChildFile ("out.wav");
    const auto bytes = long_.bytes();
    ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));
    // runRender() reads the tool's output through a pipe, so the tool has no terminal here.
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.output.containsChar ('\r')) << result.output;
    EXPECT_FALSE (result.output.contains ("Rendering")) << result.output;
}

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>
 #include <sys/wait.h>
 #include <unistd.h>

// Ctrl-C or a kill during a render leaves nothing behind: no temporary file, no output.
TEST_F (RenderToolTest, AnInterruptedRenderLeavesNoTemporaryFile)
{
    // Four ways of being ended, with 16-bit and 32-bit output taking turns, so that the clean-up
    // is tried with both sample formats.
    for (const auto& [signalNumber, bits] : { std::pair { SIGINT, "16" }, std::pair { SIGTERM, "32" }, std::pair { SIGHUP, "16" },
                                              std::pair { SIGQUIT, "32" } })
    {
        // Long enough, in blocks of one sample, to be interrupted half-way.
        WavBytes long_;
        // A minute of audio in blocks of one sample means 2646000 calls, slow enough that the
        // signal arrives before the end.
        long_.frames = 44100 * 60;
        const auto in = folder.getChildFile ("minute.wav"), out = folder.getChildFile ("out.wav");
        const auto bytes = long_.bytes();
        ASSERT_TRUE (in.replaceWithData (bytes.getData(), bytes.getSize()));

        // fork() is used here because the test needs the process id to send a signal and the raw
        // wait status afterwards, which juce::ChildProcess does not give.
        const auto pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            freopen ("/dev/null", "w", stderr);
            // An ignored signal stays ignored across exec, and shells start background jobs with
            // SIGINT ignored. Without the reset, the tool might never see that signal.
            std::signal (SIGINT, SIG_DFL);   // whatever the test runner was started with
            const struct rlimit noCore { 0, 0 };
            setrlimit (RLIMIT_CORE, &noCore);   // SIGQUIT would leave a core file
            execl (TRUKO_RENDER_BINARY, TRUKO_RENDER_BINARY, in.getFullPathName().toRawUTF8(), out.getFullPathName().toRawUTF8(),
                   "--block-size", "1", "--bits", bits, static_cast<char*> (nullptr));
            // Reached only when execl() fails. _exit() ends the child at once, without the exit
            // handlers and buffered output it has inherited from the test runner.
            _exit (127);
        }

        // Wait for the temporary file to appear, then interrupt.
        auto temporaries = [&] { return folder.findChildFiles (juce::File::findFiles, false, "*temp*"); };
        // Looks every 10 ms for up to 20 seconds. A signal sent before the temporary file exists
        // would prove nothing about its removal.
        for (int waited = 0; temporaries().isEmpty() && waited < 20000; waited += 10)
            juce::Thread::sleep (10);
        ASSERT_FALSE (temporaries().isEmpty()) << "the render never started writing";
        // Lets the tool write for a moment, so that the signal lands in the middle of the work and
        // not right at the creation of the file.
        juce::Thread::sleep (100);
        kill (pid, signalNumber);
        int status = 0;
        // Waits until the process has ended, so that the folder is looked at only after the
        // clean-up. It also collects the child, which would otherwise stay as a zombie.
        waitpid (pid, &status, 0);

        // The tool has to remove its file and still die of the signal. An ordinary exit, even with
        // a non-zero code, fails here, because the calling shell could not tell that the render
        // was interrupted.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signalNumber) << "ended as the signal ends it";
        EXPECT_TRUE (temporaries().isEmpty()) << temporaries()[0].getFullPathName();
        EXPECT_FALSE (out.exists());
        // The input is written anew in each round. The output is not deleted, as it must not
        // exist.
        in.deleteFile();
    }
}
#endif

// A 32-bit float WAV has the extensible header float data calls for (format 0xFFFE, the float
// sub-format, a channel mask) and a 'fact' chunk, and still reads back sample for sample.
TEST_F (RenderToolTest, AFloatWavHasTheExtensibleHeader)
{
    const auto out = folder.getChildFile ("float.wav");
    const auto result = runRender ({ demoFile().getFullPathName(), out.getFullPathName(), "--set", "Bypass=On", "--bits", "32" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (out.loadFileAsData (bytes));
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    // Protects the fixed offsets below, the furthest of which reads bytes 68 to 71.
    ASSERT_GT (bytes.getSize(), 80u);
    EXPECT_EQ (std::memcmp (b + 12, "fmt ", 4), 0);
    // The extensible format chunk has 40 bytes of content. They start at byte 20, which puts the
    // channel mask at 40, the sub-format at 44 and the next chunk at 60.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 16), 40u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + 20), 0xfffe);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 40), 3u);   // stereo: front left and right
    const juce::uint8 floatSubtype[16] = { 0x03, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    EXPECT_EQ (std::memcmp (b + 44, floatSubtype, 16), 0);
    EXPECT_EQ (std::memcmp (b + 60, "fact", 4), 0);
    // The 'fact' chunk begins at 60 with its id and size, so its frame count stands at 68. It
    // counts frames, not samples of all channels.
    EXPECT_EQ ((juce::int64) juce::ByteOrder::littleEndianInt (b + 68), openAudio (demoFile())->lengthInSamples);
    // The RIFF size covers the file without its first eight bytes, so it has to be filled in or
    // corrected once the length is known.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4), (juce::uint32) bytes.getSize() - 8);

    const auto input = readAll (demoFile());
    const auto output = readAll (out);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << i;
}

namespace
{
// FNV-1a over the bytes of a WAV file's sample data.
juce::uint64 sampleDataHash (const juce::File& wav)
{
    // Returns 0 when the file cannot be read or has no data chunk. None of the expected hashes is
    // 0, so both cases fail the comparison.
    juce::MemoryBlock bytes;
    if (! wav.loadFileAsData (bytes))
        return 0;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    // Starts after "RIFF", the size and "WAVE", and goes on while a whole eight-byte chunk header
    // is left.
    for (size_t i = 12; i + 8 <= bytes.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (data + i + 4);
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            juce::uint64 hash = 0xcbf29ce484222325ull;
            // Stops at the declared size or at the end of the file, whichever comes first, so a
            // wrong size cannot lead past the buffer.
            for (size_t k = 0; k < size && i + 8 + k < bytes.getSize(); ++k)
                hash = (hash ^ data[i + 8 + k]) * 0x100000001b3ull;
            return hash;
        }
        // Skips the header, the content and the pad byte of an odd size: a chunk of 5 bytes takes
        // 8 + 5 + 1 = 14.
        i += 8 + size + (size & 1);
    }
    return 0;
}
} // namespace

// Auto Level off is the plug-in as it was before Auto Level, bit for bit: the demo rendered with
// three sets of settings gives the very samples the build before it gave (their hashes). (The
// TRUKONE hash was taken again when its air filter went back to single precision: the samples
// moved by at most 3e-7.)
TEST_F (RenderToolTest, AutoLevelOffRendersBitForBitAsBefore)
{
    struct Case
    {
        juce::StringArray settings;
        juce::uint64 hashBefore;
    };
    // The hashes cover only the sample bytes, so a change in the header leaves them as they are.
    // Any change in the arithmetic of the signal path, down to the last bit of one sample, gives
    // another hash; take new ones only when such a change is intended.
    const Case cases[] = {
        { {}, 0xb04b3885e51054b5ull },
        { { "--set", "Mode=TRUKONE", "--set", "Drive=8", "--set", "HPF=120", "--set", "Filters Placement=Post Pedal", "--set", "LPF=9000",
            "--set", "Limiter Mode=Safe", "--set", "Global Mix=70", "--set", "Delay (ms)=1.2" },
          0x07fc7c0a08fde152ull },
        { { "--set", "Drive=10", "--set", "Render Oversampling=4x", "--set", "Input=6" }, 0x7aed47c3a6e0cbfeull },
    };
    const auto out = folder.getChildFile ("off.wav");
    for (const auto& c : cases)
        for (auto* autoLevel : { "", "Auto Level=Off" })
        {
            juce::StringArray args { demoFile().getFullPathName(), out.getFullPathName(), "--bits", "32" };
            args.addArray (c.settings);
            // The setting is added only when there is one to add, so each case is also rendered on
            // the default, which must give the same hash as Off.
            if (juce::String (autoLevel).isNotEmpty())
                args.addArray ({ "--set", autoLevel });
            const auto result = runRender (args);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_EQ (sampleDataHash (out), c.hashBefore) << c.settings.joinIntoString (" ") << " " << autoLevel;
        }
}

// The render tool sets Auto Level like any parameter and lists it.
TEST_F (RenderToolTest, AutoLevelIsSetAndListed)
{
    const auto listed = runRender ({ "--list-parameters", "--set", "Auto Level=On" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    // The last two columns show that the default stays Off while the current value is the one from
    // --set.
    EXPECT_TRUE (listed.output.contains ("autoLevel\tAuto Level\tAdvanced\tOff, On\tOff\tOn")) << listed.output;

    const auto off = folder.getChildFile ("off.wav"), on = folder.getChildFile ("on.wav");
    ASSERT_EQ (runRender ({ demoFile().getFullPathName(), off.getFullPathName(), "--set", "Drive=9" }).exitCode, 0);
    const auto result = runRender ({ demoFile().getFullPathName(), on.getFullPathName(), "--set", "Drive=9", "--set", "Auto Level=On" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    // Quieter than without it: drive 9 makes the loop louder, Auto Level takes that back.
    const auto rms = [] (const juce::AudioBuffer<float>& b) { return b.getRMSLevel (0, b.getNumSamples() / 2, b.getNumSamples() / 2); };
    // Takes the second half of the first channel, leaving out the start where the level may still
    // be settling. The factor 0.7 asks for a drop of at least 3.1 dB, so a slight difference is
    // not enough.
    EXPECT_LT (rms (readAll (on)), 0.7f * rms (readAll (off)));
}
