// The editor as a host shows it: embedded in the window of a host program (truko-testhost,
// JUCE's VST3 hosting), with a window manager, driven with real X input through xdotool.
// Keys take the road a user's keys take: the X server hands them to the window that holds the
// input focus.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <thread>

namespace
{
// Runs a command and returns what it printed.
juce::String run (const juce::String& command)
{
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { "sh", "-c", command }))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    return output.trim();
}

void pause (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

// Waits until what a slow machine may take a while to show has shown, or the time is up.
template <typename Condition>
bool eventually (Condition&& condition, int timeoutMs = 10000)
{
    for (int waited = 0; ! condition(); waited += 100)
    {
        if (waited >= timeoutMs)
            return false;
        pause (100);
    }
    return true;
}

// An X server of the test's own. A window manager changes what every client on its display
// sees (JUCE reads the display's atoms once, when it starts, and a window manager that starts
// later adds some of them), so openbox never shares a display with the other editor tests.
class PrivateDisplay
{
public:
    // Starts the server and points this process (and so every command it runs) at it.
    bool start (const juce::File& folder)
    {
        const auto numberFile = folder.getChildFile ("display");
        if (! server.start (juce::StringArray { "sh", "-c", "exec Xvfb -displayfd 3 -screen 0 2400x1800x24 -nolisten tcp 3> '"
                                                                + numberFile.getFullPathName() + "' > /dev/null 2>&1" }))
            return false;
        if (! eventually ([&] { return numberFile.loadFileAsString().trim().containsOnly ("0123456789")
                                           && numberFile.loadFileAsString().trim().isNotEmpty(); }))
            return false;
        previous = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        setenv ("DISPLAY", (":" + numberFile.loadFileAsString().trim()).toRawUTF8(), 1);
        return true;
    }

    ~PrivateDisplay()
    {
        server.kill();
        if (previous.isNotEmpty())
            setenv ("DISPLAY", previous.toRawUTF8(), 1);
    }

private:
    juce::ChildProcess server;
    juce::String previous;
};

// openbox and the test host for one test; the host writes what it sees to a file.
class EmbeddedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* tool : { "xdotool", "openbox", "Xvfb" })
            if (run (juce::String ("command -v ") + tool).isEmpty())
                GTEST_SKIP() << tool << " is needed";

        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("truko-embedded", "", false);
        home.createDirectory();
        hostOutput = home.getChildFile ("host.txt");
        commands = home.getChildFile ("commands.txt");
        commands.create();

        ASSERT_TRUE (display.start (home)) << "no X server of the test's own";
        windowManager.start (juce::StringArray { "openbox" });
        pause (1000);
        ASSERT_TRUE (host.start (juce::StringArray {
            "sh", "-c", "exec env HOME='" + home.getFullPathName() + "' XDG_CONFIG_HOME='" + home.getFullPathName()
                            + "/.config' '" + juce::String (TRUKO_TESTHOST_BINARY) + "' --commands '" + commands.getFullPathName() + "' > '"
                            + hostOutput.getFullPathName() + "' 2>&1" }));
        for (int i = 0; i < 100 && ! hostOutput.loadFileAsString().contains ("READY"); ++i)
            pause (100);
        ASSERT_TRUE (hostOutput.loadFileAsString().contains ("READY")) << hostOutput.loadFileAsString();

        for (int i = 0; i < 100 && window.isEmpty(); ++i, pause (100))
            window = run ("xdotool search --onlyvisible --name 'TRUKO test host' | head -n 1");
        ASSERT_TRUE (window.isNotEmpty()) << "the host's window did not show";
        run ("xdotool windowactivate --sync " + window);
        // The plug-in's own window is embedded into the host's after the host's one shows.
        pause (1500);
    }

    void TearDown() override
    {
        host.kill();
        windowManager.kill();
        home.deleteRecursively();
    }

    // A click at a point of the editor's layout (the host window's client area is the editor),
    // at the size the editor is shown.
    void click (int x, int y, int settleMs = 600)
    {
        run ("xdotool mousemove --window " + window + " " + at (x, y) + " click 1");
        pause (settleMs);
    }

    // A point of the 512 × 528 layout in the window, at the editor's size.
    juce::String at (int x, int y) const { return juce::String (juce::roundToInt (x * scale)) + " " + juce::String (juce::roundToInt (y * scale)); }

    // Tells the host to do something (see truko-testhost) and waits for its answer.
    bool command (const char* line, const char* answer)
    {
        commands.appendText (juce::String (line) + "\n");
        return eventually ([&] { return hostOutput.loadFileAsString().contains (answer); });
    }

    // Whether the host has said its window (by title) is that large.
    bool windowIs (const juce::String& title, int width, int height) const
    {
        return hostOutput.loadFileAsString().contains ("WINDOW " + title + " " + juce::String (width) + " " + juce::String (height));
    }

    void type (const juce::String& text) { run ("xdotool type --delay 40 '" + text + "'"); pause (300); }
    void key (const char* name) { run (juce::String ("xdotool key ") + name); pause (600); }

    // The host's index of one of our parameters, from what it printed at start.
    juce::String parameterIndex (const char* id) const
    {
        for (const auto& line : juce::StringArray::fromLines (hostOutput.loadFileAsString()))
            if (line.startsWith ("PARAMETER ") && line.endsWith (" " + juce::String (id)))
                return line.fromFirstOccurrenceOf ("PARAMETER ", false, false).upToFirstOccurrenceOf (" ", false, false);
        return "?";
    }

    // The changes the host has seen of that parameter so far.
    juce::StringArray changesOf (const char* id) const
    {
        juce::StringArray changes;
        const auto prefix = "CHANGE " + parameterIndex (id) + " ";
        for (const auto& line : juce::StringArray::fromLines (hostOutput.loadFileAsString()))
            if (line.startsWith (prefix))
                changes.add (line.fromFirstOccurrenceOf (prefix, false, false));
        return changes;
    }

    juce::File userPreset (const juce::String& name) const
    {
        return home.getChildFile (".config/kelVOX/TRUKO/Presets/User").getChildFile (name + ".kel");
    }

    // Opens the preset name dialog: the preset display, then "Save Preset" in the browser.
    void openSaveDialog()
    {
        click (256, 32);
        shot ("browser");
        click (125, 425, 900);
        shot ("dialog");
    }

    void shot (const char* name)
    {
        if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TRUKO_EMBEDDED_SHOTS", {}); folder.isNotEmpty())
            run ("scrot -o '" + folder + "/" + name + ".png'; xdotool getwindowfocus -f >> '" + folder + "/focus.txt'; xwininfo -root -tree | grep -A4 'TRUKO test host' >> '" + folder + "/focus.txt'");
    }

    juce::File home, hostOutput, commands;
    double scale = 1.0;   // the editor's size, as the test has set it
    PrivateDisplay display;
    juce::ChildProcess windowManager, host;
    juce::String window;
};
} // namespace

TEST_F (EmbeddedEditor, ANameTypedIntoTheSaveDialogIsTheName)
{
    // Upper and lower case, spaces, and every shortcut letter (i a b c m p) in both cases.
    const juce::String name ("Big Amp Crunch Mix Pi bass cimpa");
    openSaveDialog();
    type (name);
    key ("Return");

    EXPECT_TRUE (eventually ([&] { return userPreset (name).existsAsFile(); }))
        << "saved: " << run ("ls '" + home.getFullPathName() + "/.config/kelVOX/TRUKO/Presets/User'");
    EXPECT_TRUE (changesOf ("bypassOn").isEmpty()) << "typing 'b' into the field changed the bypass";
    EXPECT_TRUE (changesOf ("trukoSwitch").isEmpty()) << "typing 'm' into the field changed the mode";
}

TEST_F (EmbeddedEditor, EscapeCancelsTheDialogAndReturnConfirmsOnlyWhatWasTyped)
{
    openSaveDialog();
    type ("Never Saved");
    key ("Escape");
    EXPECT_FALSE (userPreset ("Never Saved").existsAsFile());

    openSaveDialog();
    type ("Kept");
    key ("Return");
    EXPECT_TRUE (eventually ([&] { return userPreset ("Kept").existsAsFile(); }));
}

TEST_F (EmbeddedEditor, ShortcutsWorkAfterAClickOnTheEditor)
{
    click (30, 470); // an empty part of the editor
    key ("b");
    eventually ([&] { return ! changesOf ("bypassOn").isEmpty(); });
    const auto bypass = changesOf ("bypassOn");
    ASSERT_FALSE (bypass.isEmpty()) << hostOutput.loadFileAsString().getLastCharacters (400);
    EXPECT_EQ (bypass[bypass.size() - 1], "1.000");

    key ("m");
    eventually ([&] { return ! changesOf ("trukoSwitch").isEmpty(); });
    const auto mode = changesOf ("trukoSwitch");
    ASSERT_FALSE (mode.isEmpty());
    EXPECT_EQ (mode[mode.size() - 1], "1.000");
}

TEST_F (EmbeddedEditor, TwoHundredPercentScalesTheWindowAndEverythingInItAndIsRemembered)
{
    // The size button in the info panel (the logo opens it), clicked where it is at each size.
    // On a loaded machine the plug-in's window may join the host's after the first clicks:
    // those are tried again (a lost click leaves the panel open or shut, so up to four times).
    auto sized = [this] (int size, int timeoutMs)
    { return eventually ([&] { return windowIs ("TRUKO test host", 512 * size / 100, 528 * size / 100); }, timeoutMs); };
    for (int attempt = 0; attempt < 4 && ! sized (125, 0); ++attempt)
    {
        click (72, 32);
        click (128, 120);
        sized (125, 4000);
    }
    scale = 1.25;
    ASSERT_TRUE (sized (125, 0)) << hostOutput.loadFileAsString().getLastCharacters (400);
    for (auto size : { 150, 175, 200 })
    {
        click (128, 120);
        scale = size / 100.0;
        EXPECT_TRUE (sized (size, 10000)) << size;
    }
    EXPECT_TRUE (run ("xdotool getwindowgeometry " + window).contains ("1024x1056"));
    click (72, 32); // the info panel closes

    // A drag on the drive knob where it now is turns it; the drag distance is the layout's, doubled.
    run ("xdotool mousemove --window " + window + " " + at (192, 168) + " mousedown 1 sleep 0.2 mousemove --window " + window + " "
         + at (192, 128) + " sleep 0.2 mouseup 1");
    EXPECT_TRUE (eventually ([&] { return ! changesOf ("trukoDrive").isEmpty(); })) << "the drive did not turn";
    const auto drive = changesOf ("trukoDrive");
    ASSERT_FALSE (drive.isEmpty());
    EXPECT_GT (drive[drive.size() - 1].getFloatValue(), 0.55f);

    // The dialog is scaled too: a name typed there is the name saved.
    openSaveDialog();
    type ("Big Window");
    key ("Return");
    EXPECT_TRUE (eventually ([&] { return userPreset ("Big Window").existsAsFile(); }));

    // Closed and opened again, and a second instance: both at 200 %.
    ASSERT_TRUE (command ("reopen", "REOPENED"));
    EXPECT_TRUE (eventually ([&] {
        return hostOutput.loadFileAsString().fromLastOccurrenceOf ("REOPENING", false, false).contains ("WINDOW TRUKO test host 1024 1056");
    }));
    ASSERT_TRUE (command ("second", "SECOND"));
    EXPECT_TRUE (windowIs ("TRUKO test host 2", 1024, 1056));
    EXPECT_TRUE (home.getChildFile (".config/kelVOX/TRUKO/Settings.xml").loadFileAsString().contains ("editorSize=\"200\""));
}

//==============================================================================
// The keyboard alone, as a user without a mouse meets the editor in a host. The editor's
// controls in reading order: the logo, previous preset, preset, next preset, slot A, slot B,
// the "+", then Drive, Level, the voicing switch, the footswitch, Input and Output.
namespace
{
constexpr int controlsWithPanelsShut = 13;

// How often the host has seen a gesture of that parameter begin and end.
std::pair<int, int> gesturesOf (const juce::String& output, const juce::String& index)
{
    int begins = 0, ends = 0;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        begins += line == "BEGIN " + index ? 1 : 0;
        ends += line == "END " + index ? 1 : 0;
    }
    return { begins, ends };
}
} // namespace

TEST_F (EmbeddedEditor, TabWalksTheControlsRoundAndArrowsStepDriveOneGesturePerKey)
{
    click (30, 470); // the editor, not a control
    for (int i = 0; i < 8; ++i)
        key ("Tab");
    key ("Up");
    key ("Up");
    key ("ctrl+Up");
    ASSERT_TRUE (eventually ([&] { return changesOf ("trukoDrive").size() >= 3; })) << hostOutput.loadFileAsString().getLastCharacters (600);
    auto drive = changesOf ("trukoDrive");
    EXPECT_EQ (drive[0], "0.510");
    EXPECT_EQ (drive[1], "0.520");
    EXPECT_EQ (drive[drive.size() - 1], "0.521");
    const auto [begins, ends] = gesturesOf (hostOutput.loadFileAsString(), parameterIndex ("trukoDrive"));
    EXPECT_EQ (begins, 3);
    EXPECT_EQ (ends, 3);

    // Once round (13 controls) is Drive again.
    for (int i = 0; i < controlsWithPanelsShut; ++i)
        key ("Tab");
    key ("Next"); // Page Down: a coarse step
    EXPECT_TRUE (eventually ([&] { return changesOf ("trukoDrive").size() >= 4; }));
    drive = changesOf ("trukoDrive");
    EXPECT_EQ (drive[drive.size() - 1], "0.500"); // from 5.21 down to the next whole step
    EXPECT_TRUE (changesOf ("trukoLevel").isEmpty());
}

TEST_F (EmbeddedEditor, SpaceOnTheFootswitchTogglesBypass)
{
    click (30, 470);
    for (int i = 0; i < 11; ++i)
        key ("Tab");
    key ("space");
    ASSERT_TRUE (eventually ([&] { return ! changesOf ("bypassOn").isEmpty(); })) << hostOutput.loadFileAsString().getLastCharacters (600);
    EXPECT_EQ (changesOf ("bypassOn")[0], "1.000");
    key ("Return");
    EXPECT_TRUE (eventually ([&] { return changesOf ("bypassOn").size() >= 2; }));
    EXPECT_EQ (changesOf ("bypassOn")[1], "0.000");
    EXPECT_TRUE (changesOf ("trukoSwitch").isEmpty());
}

TEST_F (EmbeddedEditor, EscapeClosesTheInfoPanelAndTheFocusReturnsToTheLogo)
{
    click (30, 470);
    key ("Tab");   // the logo
    key ("space"); // opens the info panel
    shot ("info-open");
    key ("Escape");
    shot ("info-closed");
    // Still on the logo: Space opens the panel again, and Shift+Tab from the logo goes round
    // backwards to the panel's controls, the size button sixth from the end.
    key ("space");
    for (int i = 0; i < 6; ++i)
        key ("shift+Tab");
    key ("space");
    EXPECT_TRUE (eventually ([&] { return windowIs ("TRUKO test host", 640, 660); })) << hostOutput.loadFileAsString().getLastCharacters (600);
}

TEST_F (EmbeddedEditor, ThePresetBrowserLoadsAPresetFromTheKeyboardAlone)
{
    click (30, 470);
    for (int i = 0; i < 3; ++i)
        key ("Tab"); // the preset display
    key ("Return");
    shot ("keyboard-browser");
    const auto changesBefore = hostOutput.loadFileAsString().length();
    auto anyChange = [&] { return hostOutput.loadFileAsString().substring (changesBefore).contains ("CHANGE "); };
    // Down to the first preset (past the folders' headers), then Return loads it.
    for (int i = 0; i < 8 && ! anyChange(); ++i)
    {
        key ("Down");
        key ("Return");
        eventually (anyChange, 1000);
    }
    EXPECT_TRUE (anyChange()) << "no preset loaded: " << hostOutput.loadFileAsString().getLastCharacters (600);
    key ("Escape");
}
