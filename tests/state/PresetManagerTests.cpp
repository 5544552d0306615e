#include "StateTestHelpers.h"
#include "state/PresetNavigator.h"

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

using namespace trukotest;
using truko::PresetError;

namespace
{
// A clean preset folder and a fresh factory install for every test.
struct PresetLibrary : ::testing::Test
{
    void SetUp() override
    {
        presetRoot().deleteRecursively();
        truko::PresetManager::resetFactoryInstallForTests();
        processor = std::make_unique<Processor>();
    }

    truko::PresetManager& presets() { return processor->getPresetManager(); }

    std::unique_ptr<Processor> processor;
};

juce::File factoryFile (const char* name) { return presetRoot().getChildFile ("Factory").getChildFile (name); }

// Runs the named test again as the unprivileged user "nobody" when we are root (permission
// bits do not stop root); returns true when the caller should skip its own checks.
bool rerunUnprivileged (const juce::File& workFolder, int& childExit)
{
   #if JUCE_WINDOWS
    // [Windows] Read-only attributes are honoured whoever runs the test.
    juce::ignoreUnused (workFolder, childExit);
    return false;
   #else
    if (geteuid() != 0 || std::getenv ("TRUKO_UNPRIVILEGED") != nullptr)
        return false;

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String (info->test_suite_name()) + "." + info->name();
    workFolder.createDirectory();
    const auto home = workFolder.getFullPathName();
    std::system (("chown -R nobody:nogroup '" + home + "'").toRawUTF8());

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto command = "setpriv --reuid=65534 --regid=65534 --clear-groups env TRUKO_UNPRIVILEGED=1 TRUKO_TEST_HOME_SET=1 HOME='"
                         + home + "' XDG_CONFIG_HOME='" + home + "/.config' '" + self + "' --gtest_filter=" + filter
                         + " > '" + home + "/child.log' 2>&1";
    childExit = std::system (command.toRawUTF8());
    return true;
   #endif
}
} // namespace

TEST_F (PresetLibrary, InstallsTheTenFactoryPresetsAndLoadsTheDefault)
{
    const auto keys = truko::listPresetKeys (presets().getPresetRoot());
    EXPECT_EQ (keys.size(), 10);
    EXPECT_LT (keys.indexOf ("Factory/Bass Madness"), keys.indexOf ("Factory/Classic Pedal Saturation"));
    for (const auto& key : keys)
        EXPECT_TRUE (truko::isFactoryKey (key)) << key;

    juce::String a, b;
    processor->getSlots().getSlotPresetPaths (a, b);
    EXPECT_EQ (a, "Factory/Default");
    EXPECT_TRUE (processor->getSlots().isBaselineValid (0));

    // Embedded bytes, unchanged: two are LF-only, the others CR LF.
    int lfOnly = 0;
    for (const auto& preset : truko::embeddedFactoryPresets())
    {
        const auto onDisk = factoryFile (preset.fileName.toRawUTF8());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (onDisk.loadFileAsData (bytes));
        EXPECT_EQ (bytes, juce::MemoryBlock (preset.data, (size_t) preset.size)) << preset.fileName;
        lfOnly += onDisk.loadFileAsString().contains ("\r\n") ? 0 : 1;
    }
    EXPECT_EQ (lfOnly, 2);
}

TEST_F (PresetLibrary, FactoryValuesLoadAsWritten)
{
    struct Case { const char* key; const char* id; float value; };
    // Filter frequencies snap to whole hertz.
    const Case cases[] = { { "Factory/Bass Madness", "lpfHz", 8111.0f }, { "Factory/Bass Madness", "filterButton", 1.0f },
                           { "Factory/808 On Fire", "inputGain", -4.480000495910645f },
                           { "Factory/Kick Slammer", "trukoSwitch", 1.0f },
                           { "Factory/Natural Crunch", "trukoLevel", -6.03000020980835f },
                           { "Factory/Grindy Pedal", "trukoDrive", 10.0f } };
    for (const auto& c : cases)
    {
        presets().loadPresetFile (presets().keyToFile (c.key));
        EXPECT_NEAR (getPlain (*processor, c.id), c.value, 1.0e-4f) << c.key << " " << c.id;
    }
}

TEST_F (PresetLibrary, EditedFactoryFilesSurviveExceptTheDefault)
{
    ASSERT_TRUE (factoryFile ("Classic Pedal Saturation.kel").replaceWithText ("edited by the user"));
    ASSERT_TRUE (factoryFile ("Default.kel").replaceWithText ("edited by the user"));

    truko::PresetManager::resetFactoryInstallForTests();
    Processor another;

    EXPECT_EQ (factoryFile ("Classic Pedal Saturation.kel").loadFileAsString(), "edited by the user");
    EXPECT_TRUE (factoryFile ("Default.kel").loadFileAsString().contains ("TRUKOParamsV1"));

    // A second instance in the same process installs nothing.
    ASSERT_TRUE (factoryFile ("Default.kel").replaceWithText ("edited again"));
    Processor third;
    EXPECT_EQ (factoryFile ("Default.kel").loadFileAsString(), "edited again");
}

TEST_F (PresetLibrary, KeysAndFiles)
{
    auto& pm = presets();
    const auto root = pm.getPresetRoot();
    ASSERT_TRUE (pm.saveUserPreset ("Mine").ok());

    struct Case { const char* key; juce::File expected; };
    const Case cases[] = {
        { "Mine", pm.getUserFolder().getChildFile ("Mine.kel") },          // bare name found in User
        { "Elsewhere", root.getChildFile ("Elsewhere.kel") },              // bare name not in User
        { "Factory/Slight Push.KEL", root.getChildFile ("Factory/Slight Push.kel") },
        { "Factory\\Slight Push", root.getChildFile ("Factory/Slight Push.kel") },
        { "  User/Mine  ", root.getChildFile ("User/Mine.kel") },
        // Keys from saved projects or folder listings never leave the preset folder.
        { "../../../etc/passwd", juce::File() },
        { "User/../../outside", juce::File() },
        { "/etc/hosts", juce::File() },
        { "", juce::File() },
        { "C:\\Windows\\win.ini", juce::File() },                       // drive letters
        { "\\\\server\\share\\x", juce::File() },                       // UNC paths
        { "User\\..\\..\\outside", juce::File() },
        { "User/Mine:stream", juce::File() },                              // alternate data streams
        { "User//Mine", juce::File() },
        { "User/./Mine", juce::File() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pm.keyToFile (c.key), c.expected) << c.key;

    // Names Windows reads as something else: devices, and trailing dots and spaces it drops
    // (".. " climbs like ".."). Elsewhere they are plain names inside the preset folder.
    for (const char* key : { "User/CON", "User/nul.txt", "User/COM1", "User/lpt9.kel", "User/CON .x", "User/conout$", "User/.. /.. /outside",
                             "User/... /outside", "User/Mine.", "User/Mine /x", "User/a*b", "User/a?b", "User/a|b" })
    {
        const auto file = pm.keyToFile (key);
       #if JUCE_WINDOWS
        EXPECT_EQ (file, juce::File()) << key;
       #else
        EXPECT_TRUE (file == juce::File() || file.isAChildOf (root)) << key;
       #endif
    }

    EXPECT_EQ (pm.fileToKey (root.getChildFile ("User/Sub/Deep.kel")), "User/Sub/Deep");
    EXPECT_EQ (pm.fileToKey (juce::File ("/somewhere/else/Outside.kel")), "Outside");
}

TEST_F (PresetLibrary, SaveLoadRoundTripAndOrdering)
{
    auto& pm = presets();
    setPlain (*processor, "trukoDrive", 8.25f);
    setPlain (*processor, "bypassOn", 1.0f);
    for (auto* name : { "Kick 10", "Kick 9", "bass" })
        ASSERT_TRUE (pm.saveUserPreset (name).ok());

    const auto keys = truko::listPresetKeys (pm.getPresetRoot());
    const auto kick9 = keys.indexOf ("User/Kick 9");
    EXPECT_LT (kick9, keys.indexOf ("User/Kick 10"));
    EXPECT_LT (keys.indexOf ("Factory/Spitty Pedal"), keys.indexOf ("User/bass"));

    const auto text = pm.userPresetFile ("Kick 9").loadFileAsString();
    EXPECT_TRUE (text.contains ("id=\"bypassOn\" value=\"1.0\""));
    EXPECT_TRUE (text.contains ("filterOffSentinelsVersion=\"1\""));
    EXPECT_TRUE (text.contains ("\r\n  <PARAM"));

    setPlain (*processor, "trukoDrive", 1.0f);
    pm.loadPresetFile (pm.keyToFile ("User/Kick 9"));
    EXPECT_FLOAT_EQ (getPlain (*processor, "trukoDrive"), 8.25f);

    // The file keeps its bypass entry, but loading never moves the live bypass: a host
    // sees no change of it at all, in either direction.
    GestureCounter bypassSeenByHost (*processor, "bypassOn");
    pm.loadPresetFile (pm.keyToFile ("Factory/Slight Push"));
    EXPECT_FLOAT_EQ (getPlain (*processor, "bypassOn"), 1.0f);
    setPlain (*processor, "bypassOn", 0.0f);
    pm.loadPresetFile (pm.keyToFile ("User/Kick 9"));
    EXPECT_FLOAT_EQ (getPlain (*processor, "bypassOn"), 0.0f);
    EXPECT_EQ (bypassSeenByHost.changes.load(), 1); // ours alone
}

TEST_F (PresetLibrary, DamagedFilesChangeNothing)
{
    auto& pm = presets();
    setPlain (*processor, "trukoDrive", 2.5f);
    const auto user = pm.getUserFolder();
    const std::string contents[] = { "", "garbage", "<TRUKOStateV1/>", "<TRUKOParamsV1><PARAM id=", std::string ("\xff\xfe\x00\x01", 4) };
    int n = 0;
    for (const auto& content : contents)
    {
        const auto file = user.getChildFile ("broken" + juce::String (n++) + ".kel");
        ASSERT_TRUE (content.empty() ? file.create().wasOk() : file.replaceWithData (content.data(), content.size()));
        pm.loadPresetFile (file);
        EXPECT_FLOAT_EQ (getPlain (*processor, "trukoDrive"), 2.5f) << content;
    }
    pm.loadPresetFile (user.getChildFile ("missing.kel"));
    EXPECT_FALSE (processor->getStateGate().isReplacing());
}

TEST_F (PresetLibrary, AByteBlockAttributeWithADamagedCountIsDropped)
{
    // From the fuzz corpus: JUCE would decode "base64:…" attributes with the count they
    // declare (here negative); the attribute is dropped and the rest of the preset loads.
    const auto corpusFile = juce::File (TRUKO_SOURCE_DIR).getChildFile ("tests/fuzz/corpus/preset_file/binary-attribute.kel");
    const auto file = presets().getUserFolder().getChildFile ("binary-attribute.kel");
    ASSERT_TRUE (corpusFile.copyFileTo (file));
    presets().loadPresetFile (file);
    EXPECT_FLOAT_EQ (getPlain (*processor, "trukoDrive"), 7.0f);
}

TEST_F (PresetLibrary, EmptyNameIsRefusedWithoutTouchingTheDisk)
{
    const auto before = truko::listPresetKeys (presets().getPresetRoot());
    const auto result = presets().saveUserPreset ("    ");
    EXPECT_EQ (result.code, PresetError::invalidName);
    EXPECT_EQ (result.message, "Preset name cannot be empty.");
    EXPECT_EQ (truko::listPresetKeys (presets().getPresetRoot()), before);
}

TEST_F (PresetLibrary, DeleteNeverTouchesFactoryPresetsOrAnythingOutside)
{
    auto& pm = presets();
    ASSERT_TRUE (pm.saveUserPreset ("Gone").ok());
    const auto outside = presetRoot().getParentDirectory().getChildFile ("outside.kel");
    ASSERT_TRUE (outside.replaceWithText ("keep me"));

    EXPECT_FALSE (pm.deletePresetFile ("Factory/Default"));
    EXPECT_FALSE (pm.deletePresetFile ("factory/Slight Push"));
    EXPECT_FALSE (pm.deletePresetFile ("../outside"));
    EXPECT_FALSE (pm.deletePresetFile ("User/../../outside"));
    EXPECT_TRUE (factoryFile ("Default.kel").existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());

    EXPECT_TRUE (pm.deletePresetFile ("User/Gone"));
    EXPECT_FALSE (pm.userPresetFile ("Gone").exists());
    EXPECT_FALSE (pm.deletePresetFile ("User/Gone"));
    outside.deleteFile();
}

TEST (SanitisePresetName, Table)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        { "  My: Kick? Sound  ", "My Kick Sound" }, { "Snare...", "Snare" }, { "con", "" }, { "Com1.kel", "" },
        { "COM0", "COM0" }, { "LPT10", "LPT10" }, { "lpt9.txt", "" }, { "Word\tWord", "Word Word" },
        { "a/b\\c|d", "a b c d" }, { "Name.KEL", "Name" }, { ". .", "" }, { "..", "" }, { "   ", "" },
        { "<>:*?\"|", "" }, { "nul.kel", "" }, { "CON .txt", "" }, { "conin$", "" },
        { "Console", "Console" }, { "COM10", "COM10" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (truko::sanitisePresetName (c.in), juce::String (c.out)) << "'" << c.in << "'";

    EXPECT_EQ (truko::sanitisePresetName (juce::String::fromUTF8 ("LPT\xc2\xb9")), "") << "superscript digits name devices too";

    const juce::String seventy = juce::String::repeatedString ("abcdefghij", 7);
    EXPECT_EQ (truko::sanitisePresetName (seventy), seventy.substring (0, 64));
    EXPECT_EQ (truko::sanitisePresetName (juce::String::repeatedString ("a", 63) + "  b"), juce::String::repeatedString ("a", 63));
}

TEST_F (PresetLibrary, FailedSavesReportTheStepAndLoseNothing)
{
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("truko-ro", "", false);
    int childExit = 0;
    if (rerunUnprivileged (work, childExit))
    {
        const auto log = work.getChildFile ("child.log").loadFileAsString();
        EXPECT_EQ (childExit, 0) << log;
        EXPECT_TRUE (log.contains ("[  PASSED  ] 1 test")) << log;
        work.deleteRecursively();
        return;
    }

    // Here we run without root rights: permission bits apply.
    auto& pm = presets();
    ASSERT_TRUE (pm.saveUserPreset ("Locked").ok());
    const auto locked = pm.userPresetFile ("Locked");
    const auto original = locked.loadFileAsString();
    ASSERT_TRUE (locked.setReadOnly (true));

    setPlain (*processor, "trukoDrive", 9.0f);
    const auto readOnlyFile = pm.saveUserPreset ("Locked");
    EXPECT_EQ (readOnlyFile.code, PresetError::noWriteAccess);
    EXPECT_EQ (readOnlyFile.message, "Write access denied for preset target.");
    EXPECT_EQ (locked.loadFileAsString(), original);

    // A parent folder that cannot be created: a file stands where it would go.
    ASSERT_TRUE (pm.getUserFolder().getChildFile ("Taken").replaceWithText ("not a folder"));
    const auto taken = pm.savePresetFile (pm.getUserFolder().getChildFile ("Taken/deeper.kel"));
    EXPECT_EQ (taken.code, PresetError::presetFolderError);
    EXPECT_EQ (taken.message, "Failed to create preset parent directory.");
    pm.getUserFolder().getChildFile ("Taken").deleteFile();

    // A folder where the preset file would go: it and what it holds stay.
    const auto folderInTheWay = pm.userPresetFile ("Folder");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    ASSERT_TRUE (folderInTheWay.getChildFile ("inside.txt").replaceWithText ("kept"));
    const auto inTheWay = pm.saveUserPreset ("Folder");
    EXPECT_EQ (inTheWay.code, PresetError::commitError);
    EXPECT_EQ (folderInTheWay.getChildFile ("inside.txt").loadFileAsString(), "kept");
    folderInTheWay.deleteRecursively();

   #if ! JUCE_WINDOWS
    // A read-only folder: no new file, no temporary file left behind. ([Windows] The read-only
    // attribute of a folder does not stop files being made in it; only access rights do, and
    // a test program cannot take those from itself under Wine. The cases above stand for it.)
    ASSERT_TRUE (pm.getUserFolder().setReadOnly (true));
    const auto readOnlyFolder = pm.saveUserPreset ("New");
    EXPECT_EQ (readOnlyFolder.code, PresetError::noWriteAccess);
    EXPECT_EQ (pm.getUserFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);

    const auto blocked = pm.savePresetFile (pm.getUserFolder().getChildFile ("Sub/deeper.kel"));
    EXPECT_EQ (blocked.code, PresetError::presetFolderError);
    EXPECT_EQ (blocked.message, "Failed to create preset parent directory.");
    pm.getUserFolder().setReadOnly (false);
   #endif
    locked.setReadOnly (false);
}

TEST_F (PresetLibrary, TheNavigatorShowsWhatEachSlotHoldsAndStepsRoundTheList)
{
    auto& pm = presets();
    auto& slots = processor->getSlots();
    truko::PresetNavigator navigator (pm, slots);
    const auto keys = navigator.keys();
    ASSERT_GE (keys.size(), 3);
    EXPECT_EQ (keys, truko::listPresetKeys (pm.getPresetRoot()));

    // What a slot shows, for the keys it may hold.
    struct Case { const char* held; juce::String shown; };
    const Case cases[] = {
        { "Factory/Grindy Pedal", "Factory/Grindy Pedal" },
        { "  Factory/Grindy Pedal ", "Factory/Grindy Pedal" },
        { "User/Gone", truko::defaultPresetKey },        // its file is missing
        { "Default", truko::defaultPresetKey },          // as older versions named it
        { "", truko::defaultPresetKey },
        { "../outside", truko::defaultPresetKey },
    };
    for (const auto& c : cases)
    {
        slots.setSlotPresetPath (1, c.held);
        EXPECT_EQ (navigator.shownKey (1), c.shown) << c.held;
    }
    slots.setSlotPresetPath (1, "User/Gone");
    EXPECT_EQ (navigator.shownKey (1), truko::defaultPresetKey);
    EXPECT_EQ (slots.getSlotPresetPath (1), "User/Gone"); // the slot keeps its key

    // Steps go round both ends; each slot steps from what it shows.
    slots.setSlotPresetPath (0, keys[keys.size() - 1]);
    EXPECT_EQ (navigator.stepFrom (0, 1), keys[0]);
    EXPECT_EQ (navigator.stepFrom (0, -1), keys[keys.size() - 2]);
    slots.setSlotPresetPath (1, keys[0]);
    EXPECT_EQ (navigator.stepFrom (1, -1), keys[keys.size() - 1]);
    EXPECT_EQ (navigator.stepFrom (1, 1), keys[1]);

    // A preset saved later is in the list once it is read again.
    ASSERT_TRUE (pm.saveUserPreset ("Zz Navigated").ok());
    EXPECT_FALSE (navigator.keys().contains ("User/Zz Navigated"));
    navigator.refresh();
    EXPECT_TRUE (navigator.keys().contains ("User/Zz Navigated"));

    // An empty folder: nothing to step to.
    pm.getPresetRoot().deleteRecursively();
    navigator.refresh();
    EXPECT_TRUE (navigator.keys().isEmpty());
    EXPECT_EQ (navigator.stepFrom (0, 1), juce::String());

    // The factory presets back for the tests after this one in the same process.
    truko::PresetManager::resetFactoryInstallForTests();
    pm.installFactoryPresets();
}
