// Writes the starting corpus of the fuzz targets: saved states of a few typical plug-in
// states (as the plug-in writes them, and as the text an LV2 host keeps, with the damaged
// counts a damaged project holds), the factory preset files, and audio blocks with settings
// (sound, noise, samples far past full scale and samples that are not numbers).
//   truko-fuzz-seeds <corpus folder>
#include "AudioBlockInput.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <random>

#include <iostream>

namespace
{
// `value` is in the parameter's own units, as in 120 for "hpfHz", and is converted because the
// host call takes 0 to 1. The id must be one the processor has: an unknown one gives a null
// pointer here.
void setPlain (VantosTrukoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// The bytes go out exactly as getStateInformation gives them, the form setStateInformation takes.
void writeState (VantosTrukoAudioProcessor& p, const juce::File& file)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    file.replaceWithData (m.getData(), m.getSize());
}

// The state's text as the LV2 plug-in stores it, and the same text with its count damaged.
void writeLv2Texts (VantosTrukoAudioProcessor& p, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock m;
    p.getStateInformation (m);
    // JUCE's text is the byte count in decimal, a dot, then the encoded bytes. Cutting after the
    // first dot lets each damaged file pair a false count with an intact body.
    const auto text = m.toBase64Encoding();
    const auto body = text.fromFirstOccurrenceOf (".", false, false);
    folder.getChildFile (name + ".txt").replaceWithText (text);
    folder.getChildFile (name + "-negative-count.txt").replaceWithText ("-24." + body);
    // This is 2^64 - 24, the same 64 bits as the -24 above, but written without a sign.
    folder.getChildFile (name + "-20-digit-count.txt").replaceWithText ("18446744073709551592." + body);
    folder.getChildFile (name + "-int-max-count.txt").replaceWithText ("2147483647." + body);
    folder.getChildFile (name + "-count-off-by-one.txt").replaceWithText (juce::String (m.getSize() + 1) + "." + body);
}
// An input of the audio-block target (see AudioBlockInput.h): the settings as the parameters'
// normalised values, the block size, and blocks of audio each after a move of the drive.
void writeAudioBlock (VantosTrukoAudioProcessor& p, const juce::File& file, std::initializer_list<std::pair<const char*, float>> settings,
                      uint8_t blockByte, const std::vector<std::pair<float, float>>& frames)
{
    using namespace audioblockinput;
    // Zeroed first, so setting bytes beyond the last parameter stay 0.
    std::vector<uint8_t> bytes (headerBytes, 0);
    const auto& parameters = p.getParameters();
    int driveIndex = 0;
    for (int i = 0; i < parameters.size() && (size_t) i < settingBytes; ++i)
    {
        // Only a ranged parameter has an id to match; any other keeps its default. An id in
        // `settings` that matches no parameter is passed over silently.
        auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        auto value = parameters[i]->getDefaultValue();
        for (const auto& [id, plain] : settings)
            if (withId != nullptr && withId->getParameterID() == id)
                value = withId->convertTo0to1 (plain);
        if (withId != nullptr && withId->getParameterID() == "trukoDrive")
            driveIndex = i;
        // One byte per setting, which the target divides by 255, so values are rounded: a mix of
        // 50 % is 127.5, stored as 128 and read back as about 50.2 %.
        bytes[(size_t) i] = (uint8_t) juce::roundToInt (value * 255.0f);
    }
    bytes[settingBytes] = blockByte;
    // The target sizes its blocks with the same function. The cuts must agree, or it would take
    // audio bytes for a move.
    const auto blockSize = (size_t) blockSizeFor (blockByte);
    for (size_t start = 0; start < frames.size(); start += blockSize)
    {
        bytes.push_back ((uint8_t) driveIndex);
        // The drive steps through 0, 97, 194, 35 and so on, wrapping at 256. The first block
        // therefore starts with the drive at 0, whatever `settings` gave it.
        bytes.push_back ((uint8_t) ((start / blockSize * 97) % 256));
        for (size_t i = start; i < std::min (frames.size(), start + blockSize); ++i)
            for (float v : { frames[i].first, frames[i].second })
            {
                uint8_t raw[sizeof (float)];
                // Copying the bits keeps NaNs, infinities and tiny values as they are. Left then
                // right makes the 8 bytes per frame that the target reads.
                std::memcpy (raw, &v, sizeof (v));
                bytes.insert (bytes.end(), raw, raw + sizeof (v));
            }
    }
    file.replaceWithData (bytes.data(), bytes.size());
}

void writeAudioBlocks (VantosTrukoAudioProcessor& p, const juce::File& folder)
{
    // A fixed seed, so that each run draws the same random sequence.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::vector<std::pair<float, float>> sine, noise, far, notNumbers;
    for (int i = 0; i < 2048; ++i)
    {
        sine.emplace_back (0.5f * std::sin (0.0288f * (float) i), 0.5f * std::sin (0.0433f * (float) i));
        noise.emplace_back (unit (random), unit (random));
    }
    for (int i = 0; i < 1024; ++i)
    {
        // The left channel changes scale and sign every five frames. Its peak of 3.0e38 lies just
        // below the largest float, so these samples are huge but still finite.
        far.emplace_back (((i / 5) % 2 == 0 ? 3.0e38f : -2.0e37f) * unit (random), 1.0e6f * unit (random) * 2.0f);
        const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        // Frame 0 is NaN on the left and minus infinity on the right; frame 29 has infinity on the
        // left. Up to frame 117 the other left samples are too small for a normal float, which
        // brings in denormals.
        notNumbers.emplace_back (i % 17 == 0 ? nan : (i % 29 == 0 ? inf : 1.0e-40f * (float) i), i % 31 == 0 ? -inf : 0.25f);
    }
    writeAudioBlock (p, folder.getChildFile ("defaults-sine"), {}, 31, sine);
    writeAudioBlock (p, folder.getChildFile ("trukone-filters-limiter-noise"),
                     { { "trukoSwitch", 1.0f }, { "hpfHz", 120.0f }, { "lpfHz", 6000.0f }, { "filterButton", 1.0f },
                       { "limiterButton", 2.0f }, { "channelMode", 1.0f }, { "msDelayForPhase", 3.0f }, { "globalMix", 50.0f } },
                     127, noise);
    for (float oversampling : { 1.0f, 2.0f, 3.0f })
        writeAudioBlock (p, folder.getChildFile ("hq-" + juce::String ((int) oversampling) + "-far-past-full-scale"),
                         { { "oversampling", oversampling }, { "inputGain", 30.0f }, { "trukoDrive", 10.0f }, { "autoLevel", 1.0f } },
                         63, far);
    writeAudioBlock (p, folder.getChildFile ("trukone-hq-not-numbers"), { { "trukoSwitch", 1.0f }, { "oversampling", 2.0f } }, 7, notNumbers);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: truko-fuzz-seeds <corpus folder>" << std::endl;
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juceInit;
    // A relative argument is resolved against the working directory; an absolute one is used as it
    // is.
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto states = corpus.getChildFile ("saved_state"), presets = corpus.getChildFile ("preset_file");
    const auto lv2States = corpus.getChildFile ("lv2_state");
    const auto audioBlocks = corpus.getChildFile ("audio_block");
    audioBlocks.createDirectory();
    states.createDirectory();
    presets.createDirectory();
    lv2States.createDirectory();

    VantosTrukoAudioProcessor p;
    // This only reads defaults and ranges from `p`, so the state saved next is still the untouched
    // default.
    writeAudioBlocks (p, audioBlocks);
    writeState (p, states.getChildFile ("default.bin"));
    writeLv2Texts (p, lv2States, "default");

    p.prepareToPlay (48000.0, 512);
    setPlain (p, "trukoDrive", 8.0f);
    // The order matters: the drive edit belongs to the first slot, and the edits after the switch
    // to slot B, so the saved state has changes in both.
    p.switchToSlotB();
    setPlain (p, "hpfHz", 120.0f);
    setPlain (p, "bypassOn", 1.0f);
    p.uiShortcutsEnabled = false;
    writeState (p, states.getChildFile ("both-slots.bin"));
    writeLv2Texts (p, lv2States, "both-slots");

    for (const auto& preset : truko::embeddedFactoryPresets())
        presets.getChildFile (preset.fileName.replaceCharacter (' ', '-')).replaceWithData (preset.data, (size_t) preset.size);
    return 0;
}
