/*
 * Loads a VST3 module through JUCE and lets its parameters be found by the plug-in's own string
 * ids, although a host sees only numbers hashed from them. A hash cannot be turned back, so idOf
 * hashes each known id until one matches, and both findParameter and describeParameters rely on
 * that. The functions at the top find the bundle and the file inside it that load needs.
 */
#include "HostedPlugin.h"

#include "ParameterText.h"

#include "state/Parameters.h"

namespace render
{
juce::String vst3ParameterIdFor (const juce::String& parameterId)
{
    // JUCE's wrapper hashes the string id and clears the sign bit.
    auto hash = (juce::uint32) parameterId.hashCode();
    // A hash of -1 (0xffffffff) becomes 2147483647. Without the mask, ids with a negative hash
    // would not match the host's number.
    hash &= 0x7fffffffu;
    return juce::String (hash);
}

juce::File defaultPluginBundle()
{
    // Installed (bin/truko-render beside lib/vst3/TRUKO.vst3, as the Debian package lays it
    // out): the module installed with it, and never the build machine's.
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto installed = folder.getSiblingFile ("lib").getChildFile ("vst3/TRUKO.vst3");
    // A bin folder with a lib beside it counts as installed even when the bundle is missing, so
    // load then reports that path as not found instead of testing another module. For /usr/bin the
    // path is /usr/lib/vst3/TRUKO.vst3.
    if (installed.isDirectory() || (folder.getFileName() == "bin" && folder.getSiblingFile ("lib").isDirectory()))
        return installed;
   #ifdef TRUKO_VST3_BINARY_DIR
    // The bundle is two folders above the module's binary.
    return juce::File (TRUKO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
   #else
    // An empty File does not exist, so load turns it into an error.
    return {};
   #endif
}

juce::File vst3ModuleFile (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    // [Windows] The module's DLL: Contents/x86_64-win/<bundle name>.
    if (bundle.isDirectory())
        if (const auto dll = bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName()); dll.existsAsFile())
            return dll;
   #endif
    // Also reached on Windows when the path is already a file or the bundle holds no such DLL.
    return bundle;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    if (! bundle.exists())
    {
        error = "plug-in not found: " + bundle.getFullPathName();
        return nullptr;
    }

    // This format only scans the file. The manager below takes ownership of the one it is given,
    // so the two are separate objects.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, vst3ModuleFile (bundle).getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in could be read from " + bundle.getFullPathName();
        return nullptr;
    }

    juce::AudioPluginFormatManager manager;
    manager.addFormat (new juce::VST3PluginFormat());
    auto instance = manager.createPluginInstance (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        // Keeps the promise that a null result comes with a message.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";
        return nullptr;
    }

    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance)));
}

juce::String HostedPlugin::idOf (const juce::AudioProcessorParameter& parameter) const
{
    const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
    // The hosted id is the VST3 number as decimal text, the form vst3ParameterIdFor returns. A
    // parameter that is not a hosted one has no such id and falls back to its index.
    const auto hostId = hosted != nullptr ? hosted->getParameterID() : juce::String (parameter.getParameterIndex());

    for (const auto& id : truko::allParameterIds())
        if (vst3ParameterIdFor (id) == hostId)
            return id;
    return hostId;
}

// Runs from the strictest match to the loosest, each pass over all parameters before the next
// begins, so an exact id wins over an earlier parameter whose name merely resembles it. Within a
// pass the first match wins. The plug-in keeps ownership of the result.
juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& idOrName) const
{
    const auto& params = plugin->getParameters();

    for (auto* p : params)
        if (idOf (*p) == idOrName)
            return p;
    for (auto* p : params)
        if (p->getName (256) == idOrName)
            return p;
    for (auto* p : params)
        if (p->getName (256).equalsIgnoreCase (idOrName) || idOf (*p).equalsIgnoreCase (idOrName))
            return p;
    // The name without the note in brackets: "Channel Mode" for "Channel Mode (ignored in mono)".
    for (auto* p : params)
        if (p->getName (256).upToFirstOccurrenceOf (" (", false, false).trim().equalsIgnoreCase (idOrName.trim()))
            return p;
    return nullptr;
}

juce::String HostedPlugin::groupOf (const juce::AudioProcessorParameter& parameter) const
{
    // Groups at every depth are visited, but each is asked only for its direct parameters, so a
    // nested parameter gets the name of its innermost group. One outside any group gets an empty
    // string. The cast only satisfies the type of the lookup; nothing is changed.
    for (auto* group : plugin->getParameterTree().getSubgroups (true))
        if (group->getParameters (false).contains (const_cast<juce::AudioProcessorParameter*> (&parameter)))
            return group->getName();
    return {};
}

juce::String HostedPlugin::describeParameters() const
{
    juce::StringArray lines;
    lines.add ("id\tname\tgroup\trange\tdefault\tcurrent\tunit");

    for (auto* p : plugin->getParameters())
    {
        // Only TRUKO's own: the host's bypass JUCE adds is the same switch as "Bypass".
        const auto id = idOf (*p);
        // An unknown parameter comes back from idOf as a number, which is not in this list.
        if (! truko::allParameterIds().contains (id))
            continue;

        // A choice lists every value; a range its two ends.
        juce::String range;
        if (isChoiceParameter (*p))
        {
            juce::StringArray choices;
            // At least 2, because the loop divides by steps - 1. Four steps ask for the text at 0,
            // 1/3, 2/3 and 1, and a text that repeats is listed once.
            const auto steps = std::max (2, p->getNumSteps());
            for (int i = 0; i < steps; ++i)
                choices.addIfNotAlreadyThere (p->getText ((float) i / (float) (steps - 1), 64));
            range = choices.joinIntoString (", ");
        }
        else
        {
            // Parameter values are normalised, so 0 and 1 are the two ends whatever the unit.
            range = p->getText (0.0f, 64) + " .. " + p->getText (1.0f, 64);
        }
        // The column order must stay that of the heading line. The default is a normalised value
        // too, so the plug-in turns it into text.
        lines.add (id + "\t" + p->getName (256) + "\t" + groupOf (*p) + "\t" + range + "\t"
                   + p->getText (p->getDefaultValue(), 64) + "\t" + p->getCurrentValueAsText() + "\t"
                   + unitsOf (id).joinIntoString (", "));
    }
    return lines.joinIntoString ("\n");
}
} // namespace render
