/*
 * Finds a preset by key, name or file, reads it into parameter ids with plain values, and later
 * writes those to the hosted plug-in. Presets on disk and embedded ones pass through the same XML
 * reader, so both meet the same checks. Reading returns an error text or nothing, and the values
 * count only when nothing came back. Applying them needs the parameter ranges, because a preset
 * holds plain values while a host sets 0 to 1.
 */
#include "PresetSource.h"

#include "state/Parameters.h"
#include "state/PresetManager.h"
#include "state/SafeXml.h"

namespace render
{
namespace
{
juce::File presetRoot() { return truko::PresetManager::presetRootFor ("TRUKO"); }

std::optional<juce::String> readPresetText (const void* data, size_t size, const juce::String& description, PresetValues& out)
{
    auto xml = truko::readXmlText (data, size);
    if (xml == nullptr)
        return "cannot read preset " + description + ": not a readable XML document";

    const auto tree = truko::valueTreeFromOutsideXml (*xml);
    if (! tree.isValid() || ! tree.hasType (truko::parameterTreeType))
        return "cannot read preset " + description + ": not a TRUKO preset";

    // The result is touched only from here on: the failures above leave it as it was, but a bad
    // value below leaves it partly filled, so callers must not use it after an error.
    out.description = description;
    out.values.clear();
    for (const auto& child : tree)
    {
        if (! child.hasType ("PARAM"))
            continue;
        const auto text = child.getProperty ("value").toString().trim();
        const auto number = text.getDoubleValue();
        // An empty text passes containsOnly, so the digit test is what refuses a PARAM without a
        // value; the finite test refuses an exponent too large for a double.
        if (! text.containsOnly ("0123456789+-.eE") || ! text.containsAnyOf ("0123456789") || ! std::isfinite (number))
            return "cannot read preset " + description + ": value of " + child.getProperty ("id").toString() + " is not a number";
        out.values.emplace_back (child.getProperty ("id").toString(), number);
    }
    return std::nullopt;
}

// The parameter ranges, to turn a preset's plain values into the host's normalised ones.
class ParameterRanges : public juce::AudioProcessor
{
public:
    // The state registers its parameters with this processor, which serves only to hold them and
    // plays no audio, so the overrides below can stay empty.
    ParameterRanges() : state (*this, nullptr, truko::parameterTreeType, truko::createParameterLayout()) {}

    juce::RangedAudioParameter* get (const juce::String& id) { return state.getParameter (id); }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState state;
};
} // namespace

std::optional<juce::String> readPresetFile (const juce::File& file, PresetValues& out)
{
    if (file.isDirectory())
        return "the preset file is a folder: " + file.getFullPathName();
    if (! file.existsAsFile())
        return "preset file not found: " + file.getFullPathName();
    // Never more than a preset can hold, even if the file grows after its size was looked at.
    const auto bytes = truko::readFileBounded (file, 1024 * 1024);
    if (! bytes)
        return "cannot read preset file " + file.getFullPathName() + ": too large";
    return readPresetText (bytes->getData(), bytes->getSize(), "file " + file.getFullPathName(), out);
}

std::optional<juce::String> findPreset (const juce::String& keyOrName, PresetValues& out)
{
    const auto root = presetRoot();
    // The first existing file wins: "Default" is tried as given, then as "User/Default", then as
    // "Factory/Default", so a user preset hides a factory one of that name. If that file cannot be
    // read, its error ends the search.
    for (const auto& candidate : { keyOrName, "User/" + keyOrName, "Factory/" + keyOrName })
    {
        const auto file = truko::PresetManager::resolveKey (root, candidate);
        if (file.existsAsFile())
            return readPresetFile (file, out);
    }

    // Factory presets are compiled in, so they work before the plug-in has ever run.
    const auto name = keyOrName.fromLastOccurrenceOf ("/", false, false).trim();
    // "Factory/Default" is cut to "Default" and compared with "Default.kel", ignoring case. Keys
    // under "User/" are kept out, or a missing user preset would quietly give the factory one.
    for (const auto& preset : truko::embeddedFactoryPresets())
        if (preset.fileName.equalsIgnoreCase (name + ".kel") && ! keyOrName.startsWithIgnoreCase ("User/"))
            return readPresetText (preset.data, (size_t) preset.size, "Factory/" + name, out);

    return "no preset named '" + keyOrName + "' (see --list-presets)";
}

juce::StringArray availablePresetKeys()
{
    auto keys = truko::listPresetKeys (presetRoot());
    for (const auto& preset : truko::embeddedFactoryPresets())
        keys.addIfNotAlreadyThere ("Factory/" + preset.fileName.dropLastCharacters (4));
    keys.sortNatural();
    return keys;
}

void applyPreset (HostedPlugin& plugin, const PresetValues& preset)
{
    ParameterRanges ranges;
    for (const auto& [id, value] : preset.values)
    {
        auto* ours = ranges.get (id);
        auto* hosted = plugin.findParameter (id);
        if (ours == nullptr || hosted == nullptr)
            continue; // unknown ids are ignored, as the plug-in ignores them

        hosted->beginChangeGesture();
        // On a linear range of 0 to 10, a plain 7.5 becomes 0.75 here. Values go in document
        // order, so the last of a repeated id stands.
        hosted->setValueNotifyingHost (ours->convertTo0to1 ((float) value));
        hosted->endChangeGesture();
    }
}
} // namespace render
