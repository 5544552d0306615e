/*
 * Keeps presets as XML files under a per-product folder and moves them in and out of the live
 * parameter tree. Presets are named by keys, paths relative to that folder without ".kel";
 * resolveKey turns a key into a file and refuses one that would leave the folder, and fileToKey
 * goes the other way. Construction creates the folders, installs the embedded factory files once
 * per process and then loads the default preset, in that order. Loading runs under the change gate
 * and replaces the whole parameter state, while saving writes a temporary file that then takes the
 * target's place.
 */
#include "state/PresetManager.h"

#include "state/Parameters.h"
#include "state/ParameterSnapshots.h"
#include "state/SafeXml.h"

#include <optional>

#include <TrukoResources.h>

namespace truko
{
namespace
{
    // Shared by all managers in the process, so the first one constructed does the install and
    // later ones skip it.
    std::atomic<bool> factoryInstallStarted { false };

    bool endsWithKel (const juce::String& s) { return s.endsWithIgnoreCase (".kel"); }

    juce::String withoutKel (const juce::String& s) { return s.dropLastCharacters (4); }

    PresetResult result (PresetError code, const char* message) { return { code, message }; }

    // Relative path with "/" separators, cut at the last ".kel" (exact case).
    juce::String relativeKey (const juce::File& file, const juce::File& root)
    {
        // Backslashes become "/" so that a key reads the same on each platform: "User\Kick.kel"
        // gives "User/Kick".
        auto key = file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
        const auto ext = key.lastIndexOf (".kel");
        return ext >= 0 ? key.substring (0, ext) : key;
    }

    // Names Windows opens as devices, whatever follows the first dot (and spaces before it).
    bool isReservedDeviceName (const juce::String& name)
    {
        // "com1 .txt" is cut to "com1 ", trimmed and upper-cased to "COM1", so it counts as
        // reserved. "COM10" has five characters and "COM0" ends in a digit outside the range, so
        // both are ordinary names.
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
            return true;
        if (stem.length() != 4 || ! (stem.startsWith ("COM") || stem.startsWith ("LPT")))
            return false;
        const auto digit = stem.getLastCharacter();
        return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3; // also ¹ ² ³
    }

    // Whether one "/"-separated part of a preset key names a file of its own in its folder.
    bool isPlainKeySegment (const juce::String& segment)
    {
        // An empty segment comes from a doubled or trailing slash, as in "User//Kick" or "User/";
        // "." and ".." would point at a folder instead of a file.
        if (segment.isEmpty() || segment == "." || segment == "..")
            return false;
       #if JUCE_WINDOWS
        // [Windows] The file system reads some names as something else: device names (CON,
        // NUL, COM1 …, whatever follows the dot) open devices, trailing dots and spaces are
        // dropped (so that ".. " climbs like ".."), and wildcards and quotes are no names.
        if (segment.getLastCharacter() == '.' || segment.getLastCharacter() == ' '
            || isReservedDeviceName (segment.trim()) || segment.containsAnyOf ("<>\"|?*"))
            return false;
       #endif
        return true;
    }
}

bool isFactoryKey (const juce::String& key) { return key.startsWithIgnoreCase ("Factory/"); }

// Drops a typed ".kel", turns forbidden characters into spaces, then trims and shortens. The order
// matters, because each step can expose something that a later one has to catch.
juce::String sanitisePresetName (const juce::String& name)
{
    auto text = name.trim();
    if (endsWithKel (text))
        text = withoutKel (text).trim();

    juce::String cleaned;
    bool lastWasSpace = false;
    // Control characters and characters barred from file names become spaces, and each run of
    // whitespace shrinks to one space. "Kick: Hard" turns into "Kick Hard": the colon becomes a
    // space and the real space after it is skipped.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;
        if (c < 0x20 || juce::String ("/\\:*?\"<>|").containsChar (c))
            c = ' ';
        const bool space = juce::CharacterFunctions::isWhitespace (c);
        if (space && lastWasSpace)
            continue;
        cleaned += space ? juce::juce_wchar (' ') : c;
        lastWasSpace = space;
    }
    text = cleaned.trim();

    // Repeats because removing a dot can uncover a space and the reverse: "Kick. ." shrinks to
    // "Kick." and then to "Kick".
    while (text.isNotEmpty() && (text.getLastCharacter() == '.' || text.getLastCharacter() == ' '))
        text = text.dropLastCharacters (1).trimEnd();

    if (text.isEmpty() || text == "." || text == "..")
        return {};

    // The cut can fall just after a space, so the end is trimmed again and the result may be
    // shorter than 64 characters.
    if (text.length() > 64)
    {
        text = text.substring (0, 64).trimEnd();
        if (text.isEmpty() || text == "." || text == "..")
            return {};
    }

    // Tested last because the cleaning can itself produce a device name: "CON:" becomes "CON" and
    // is refused here.
    return isReservedDeviceName (text) ? juce::String() : text;
}

juce::StringArray listPresetKeys (const juce::File& presetRoot)
{
    juce::StringArray keys;
    for (const auto& entry : juce::RangedDirectoryIterator (presetRoot, true, "*.kel", juce::File::findFiles))
        keys.add (relativeKey (entry.getFile(), presetRoot));

    // Compares without regard to case and takes digit runs as numbers, so "Kick 2" comes before
    // "Kick 10".
    struct NaturalOrder
    {
        static int compareElements (const juce::String& a, const juce::String& b) { return a.compareNatural (b, false); }
    } order;
    keys.strings.sort (order, true);
    return keys;
}

std::vector<EmbeddedPreset> embeddedFactoryPresets()
{
    std::vector<EmbeddedPreset> presets;
    for (int i = 0; i < TrukoResources::namedResourceListSize; ++i)
    {
        // The two resource arrays run in parallel: the same index gives the original file name
        // here and the lookup name below. The data pointer refers to the compiled-in bytes, so an
        // EmbeddedPreset doesn't own them and nobody may free them.
        const juce::String fileName (TrukoResources::originalFilenames[i]);
        if (! endsWithKel (fileName))
            continue;
        int size = 0;
        if (const auto* data = TrukoResources::getNamedResource (TrukoResources::namedResourceList[i], size))
            presets.push_back ({ fileName, data, size });
    }
    return presets;
}

//==============================================================================
juce::File PresetManager::presetRootFor (const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("kelVOX").getChildFile (productName).getChildFile ("Presets");
}

void PresetManager::resetFactoryInstallForTests() { factoryInstallStarted = false; }

// The default preset is loaded from within this constructor, so both callbacks can run before it
// returns. Whatever they touch in the owner must already exist by then. The folder members depend
// on presetRoot being declared first.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& apvts, const juce::String& productName,
                              StateChangeGate* changeGate, BeforeLoad before, Loaded loaded)
    : parameters (apvts), gate (changeGate),
      onBeforePresetLoad (std::move (before)), onPresetLoaded (std::move (loaded)),
      presetRoot (presetRootFor (productName)),
      factoryFolder (presetRoot.getChildFile ("Factory")),
      userFolder (presetRoot.getChildFile ("User"))
{
    for (const auto& folder : { presetRoot, factoryFolder, userFolder })
        folder.createDirectory();

    // Has to come before the default preset is looked up, since on a first run this is what puts
    // the file there.
    installFactoryPresets();

    const auto defaultFile = keyToFile (defaultPresetKey);
    if (defaultFile.existsAsFile())
        loadPresetFile (defaultFile);
}

bool PresetManager::isInside (const juce::File& file, const juce::File& folder) const
{
    return file.isAChildOf (folder);
}

juce::File PresetManager::keyToFile (const juce::String& key) const
{
    return resolveKey (presetRoot, key);
}

// Maps a key to a file, with or without ".kel" at its end, and returns an empty File for a key it
// refuses. The file need not exist.
juce::File PresetManager::resolveKey (const juce::File& root, const juce::String& key)
{
    auto k = key.trim().replaceCharacter ('\\', '/');
    if (endsWithKel (k))
        k = withoutKel (k).trim();

    // A key comes from saved projects and folder listings: it may only name a file inside
    // the preset folder.
    if (k.isEmpty() || k.startsWithChar ('/') || k.containsChar (':'))
        return {};
    for (const auto& segment : juce::StringArray::fromTokens (k, "/", {}))
        if (! isPlainKeySegment (segment))
            return {};

    juce::File file;
    if (! k.containsChar ('/'))
    {
        // A bare name prefers the User folder: "Kick" means User/Kick.kel if that exists,
        // otherwise Kick.kel at the root. A key with a slash, such as "Factory/Default", is taken
        // from the root as written.
        const auto inUser = root.getChildFile ("User").getChildFile (k + ".kel");
        file = inUser.existsAsFile() ? inUser : root.getChildFile (k + ".kel");
    }
    else
    {
        file = root.getChildFile (k + ".kel");
    }

    return file.isAChildOf (root) ? file : juce::File();
}

juce::String PresetManager::fileToKey (const juce::File& file) const
{
    // A file outside the preset folder is known by its name alone.
    if (! file.isAChildOf (presetRoot))
        return file.getFileNameWithoutExtension();
    const auto key = relativeKey (file, presetRoot);
    // A ".." anywhere in the key falls back to the bare name: "User/A..B.kel" becomes "A..B",
    // which resolveKey looks for in User first.
    if (key.startsWith (".") || key.contains (".."))
        return file.getFileNameWithoutExtension();
    return key;
}

bool PresetManager::presetExists (const juce::String& key) const
{
    return key.trim().isNotEmpty() && keyToFile (key.trim()).existsAsFile();
}

juce::String PresetManager::resolvePresetKey (const juce::String& key) const
{
    const auto wanted = key.trim();
    if (presetExists (wanted))
        return wanted;

    // "Default" is a bare name, so a Default.kel in the User folder satisfies it before one at the
    // root does.
    for (auto* candidate : { defaultPresetKey, "Default" })
        if (presetExists (candidate))
            return candidate;

    // Listed keys still go through presetExists, because a file found on disk may have a name that
    // resolveKey refuses.
    const auto keys = listPresetKeys (presetRoot);
    for (const auto& k : keys)
        if (isFactoryKey (k) && presetExists (k))
            return k;
    for (const auto& k : keys)
        if (presetExists (k))
            return k;
    return "Default";
}

void PresetManager::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    // Held until the function returns, on the early exits too, so the loaded callback still runs
    // inside the change. It is optional because the gate may be null.
    std::optional<StateChangeGate::Change> change;
    if (gate != nullptr)
        change.emplace (*gate);

    // Called before the file is read, so it also runs when the file then turns out to be unusable
    // and the parameters stay as they were.
    if (onBeforePresetLoad)
        onBeforePresetLoad (60);

    auto xml = readXmlFile (file);
    if (xml == nullptr)
        return;

    // A tree of another type is rejected here, before anything live has been touched.
    auto tree = valueTreeFromOutsideXml (*xml);
    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return;

    tree.removeProperty ("isStateA", nullptr);
    prepareForReplace (tree, parameters.copyState(), parameters); // the file keeps its bypass entry

    {
        // Covers the replacement alone and ends before the loaded callback, while the surrounding
        // change stays open.
        std::optional<StateChangeGate::Replacement> replacing;
        if (gate != nullptr)
            replacing.emplace (*gate);
        parameters.replaceState (tree);
    }

    if (onPresetLoaded)
        onPresetLoaded (fileToKey (file));
}

PresetResult PresetManager::preparePresetTarget (const juce::File& target) const
{
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory())
        return result (PresetError::presetFolderError, "Failed to create preset parent directory.");

    // A folder of that name is never replaced (on Windows the replace would take it, contents
    // and all).
    if (target.isDirectory())
        return result (PresetError::commitError, "A folder has the preset file's name.");

    // An existing file is judged by its own access; a new one by that of the folder it will be
    // created in.
    const auto writable = target.existsAsFile() ? target.hasWriteAccess() : parent.hasWriteAccess();
    if (! writable)
        return result (PresetError::noWriteAccess, "Write access denied for preset target.");

    return {};
}

PresetResult PresetManager::savePresetFile (const juce::File& target)
{
    if (auto prepared = preparePresetTarget (target); ! prepared.ok())
        return prepared;

    // This is a copy, so the removals below shape the file and leave the live parameters alone.
    auto tree = parameters.copyState();
    tree.removeProperty ("isStateA", nullptr);
    removeSessionSettings (tree);   // a preset is a sound; the oversampling is the project's
    omitLaterParametersAtDefault (tree, parameters);
    auto xml = tree.createXml();
    if (xml == nullptr)
        return result (PresetError::saveFailed, "Could not serialise preset state.");

    // The temporary file sits beside the target and is deleted when this object goes out of scope.
    // A failure while writing therefore leaves the old preset intact.
    juce::TemporaryFile temp (target);
    {
        // The inner scope closes the stream before the replace; Windows would not move a file that
        // is still open.
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return result (PresetError::temporaryFileError, "Failed to open temporary preset file.");

        xml->writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return result (PresetError::writeError, "Failed while writing temporary preset file.");
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return result (PresetError::commitError, "Failed to replace preset target with temporary file.");

    return {};
}

PresetResult PresetManager::saveUserPreset (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return result (PresetError::invalidName, "Preset name cannot be empty.");

    const auto target = userPresetFile (trimmed);
    if (auto saved = savePresetFile (target); ! saved.ok())
        return saved;

    // Success is confirmed on disk: a missing or empty file is reported as a commit error.
    if (! target.existsAsFile() || target.getSize() <= 0)
        return result (PresetError::commitError, "Preset file missing after save.");
    return {};
}

void PresetManager::installFactoryPresets()
{
    // exchange returns the previous value, so a single caller gets past this line even if several
    // arrive together. The flag is set before the work, so a failed install isn't retried in this
    // process.
    if (factoryInstallStarted.exchange (true))
        return;

    if (! factoryFolder.isDirectory() && ! factoryFolder.createDirectory())
        return;

    bool defaultWritten = false;
    for (const auto& preset : embeddedFactoryPresets())
    {
        const auto target = factoryFolder.getChildFile (preset.fileName);
        const bool isDefault = preset.fileName.equalsIgnoreCase ("Default.kel");

        // Users may edit factory files; only the default is restored on each first load.
        if (! isDefault && target.existsAsFile())
            continue;

        const auto writable = target.existsAsFile() ? target.hasWriteAccess() : factoryFolder.hasWriteAccess();
        if (! writable)
            continue;

        juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
        bool written = false;
        {
            juce::FileOutputStream out (temp.getFile());
            // A failed open or a short write leaves this false, and the target is then not
            // replaced.
            written = out.openedOk() && out.write (preset.data, (size_t) preset.size);
            out.flush();
            written = written && ! out.getStatus().failed();
        }
        const auto replaced = written && temp.overwriteTargetFileWithTemporary();

        if (isDefault && replaced && target.existsAsFile() && target.getSize() > 0)
            defaultWritten = true;
    }

    // If the embedded default could not be put in place, the current parameter values are saved as
    // Default.kel instead. In the constructor this happens before a preset has been loaded.
    const auto defaultFile = factoryFolder.getChildFile ("Default.kel");
    if (! defaultWritten || ! defaultFile.existsAsFile() || defaultFile.getSize() <= 0)
        savePresetFile (defaultFile);
}

// Judges the resolved file and not the key's text, so a bare name is also refused if it leads into
// the factory folder. Returns true when the file was deleted.
bool PresetManager::deletePresetFile (const juce::String& key)
{
    const auto file = keyToFile (key);
    if (! file.existsAsFile())
        return false;
    if (! (isInside (file, userFolder) || isInside (file, presetRoot)) || isInside (file, factoryFolder))
        return false;
    // Never follow a link out of the preset folder.
    if (file.isSymbolicLink() && ! isInside (file.getLinkedTarget(), presetRoot))
        return false;
    return file.deleteFile();
}
} // namespace truko
