// End-to-end: the editor driven only through clicks and keys, as a producer would use it.

#include "UiDriver.h"

#include "editor/PluginEditor.h"
#include "presetui/KelDialog.h"
#include "presetui/PresetBrowser.h"
#include "presetui/StateMenu.h"
#include "state/PresetManager.h"

using namespace trukotest;

namespace
{
// Drives real processor and editor objects with simulated clicks and keys, then checks what a user
// would notice: parameter values, preset names, open popups and preset files on disk. Scenario
// empties the user preset folder around each test, and Instance pairs one processor with one
// editor, so a test can run two of them side by side on the same files. A typical path goes from
// opening the browser or slot menu, through picking a row, to reading the dialog that results.
// Popups and callbacks arrive through the message loop, so input is followed by pumped messages
// before its effect is read, and pointers to popup contents hold only while that popup is open.
juce::File userFolder() { return truko::PresetManager::presetRootFor ("TRUKO").getChildFile ("User"); }

// Searches depth first: a child is tested before its own descendants, and they are tested before
// its next sibling. The parent itself is never a match. A null parent gives null, so a popup that
// failed to open can be passed straight in and the caller's null check catches it.
template <typename T>
T* findChild (juce::Component* parent)
{
    if (parent == nullptr)
        return nullptr;
    for (auto* child : parent->getChildren())
    {
        if (auto* t = dynamic_cast<T*> (child))
            return t;
        if (auto* deeper = findChild<T> (child))
            return deeper;
    }
    return nullptr;
}

// One plug-in instance with its editor on screen.
struct Instance
{
    // The editor is a member with an initialiser, so it already exists when this body runs and
    // prepares the processor.
    Instance() { processor.prepareToPlay (48000.0, 256); }

    // The name must belong to an existing control, because the pointer is dereferenced before the
    // cast. A control of another type makes the reference cast throw std::bad_cast instead of
    // giving null.
    template <typename T>
    T& control (const char* name) { return dynamic_cast<T&> (*editor->findControl (name)); }
    truko::BarButton& button (const char* name) { return control<truko::BarButton> (name); }

    // Joins the two properties stored on the button into one string to compare, so an edited
    // default reads "Default*" and an untouched one "Default". The tests call tick() before
    // reading it, so that the editor has caught up with the processor.
    juce::String display()
    {
        auto& b = button ("presetButton");
        return b.getProperties()["presetName"].toString() + ((bool) b.getProperties()["presetDirty"] ? "*" : "");
    }

    // Delivers waiting messages first, then runs the editor's timer work directly, so a check
    // doesn't depend on when the real timer fires.
    void tick()
    {
        pumpMessages (40);
        editor->runTimerTickForTests();
    }

    // Must stay declared before the editor, which is built on a reference to it: members are
    // constructed in this order and destroyed in reverse, so the processor outlives the editor.
    Processor processor;
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor { new VantosTrukoAudioProcessorEditor (processor) };
};

struct Scenario : ::testing::Test
{
    // Runs before the test body creates an Instance, so each editor starts from a user folder
    // without leftovers from an earlier test.
    Scenario()
    {
        userFolder().deleteRecursively();
        userFolder().createDirectory();
        truko::PresetManager::resetFactoryInstallForTests(); // the next instance puts missing factory presets back
    }

    // Runs after the test body's local instances are gone, also when an ASSERT ended the test
    // early.
    ~Scenario() override { userFolder().deleteRecursively(); }

    // The click toggles the browser, so call this only while it is closed. It polls until the
    // browser exists, with a bound of 50 rounds so that a failure can't hang the test, then waits
    // once more before clicks are aimed at it. The result is null if nothing opened.
    truko::TrukoPresetCalloutContent* openBrowser (UiDriver& driver, Instance& in)
    {
        driver.click (in.button ("presetButton"));
        for (int i = 0; i < 50 && in.editor->presets().browser() == nullptr; ++i)
            pumpMessages (10);
        pumpMessages (200);
        return findChild<truko::TrukoPresetCalloutContent> (in.editor->presets().browser());
    }

    // Clicks the first visible browser row that matches.
    bool clickRow (UiDriver& driver, truko::TrukoPresetCalloutContent& content, std::function<bool (const truko::BrowserRow&)> match)
    {
        // This refers to the content's own row list, and the click may close the browser or
        // rebuild that list. The function therefore returns right after the click without reading
        // the rows again.
        const auto& rows = content.getVisibleRows();
        for (int i = 0; i < (int) rows.size(); ++i)
            if (match (rows[(size_t) i]))
            {
                auto& list = content.getListBox();
                // Scrolling must come before the position is read: a row further down the list
                // would otherwise give a point outside the visible area, and the click would miss
                // it.
                list.scrollToEnsureRowIsOnscreen (i);
                pumpMessages (20);
                driver.clickAt (driver.inWindow (list, list.getRowPosition (i, true).getCentre()));
                pumpMessages (50);
                return true;
            }
        return false;
    }

    // Looks at the topmost dialog only. Null means either that no dialog is open or that its
    // content is of another type, so a non-null result also proves which kind of dialog is
    // showing.
    template <typename T>
    T* dialog (Instance& in)
    {
        auto* host = dynamic_cast<KelDialog::EmbeddedDialogHost*> (in.editor->dialogs().top());
        return host != nullptr ? dynamic_cast<T*> (host->getContent()) : nullptr;
    }

    // Works for either slot button, whether or not that slot is active. The result is null if the
    // menu didn't open.
    truko::KelStateMenu* openStateMenu (UiDriver& driver, Instance& in, const char* slotButton)
    {
        driver.rightClick (in.button (slotButton));
        pumpMessages (200);
        return findChild<truko::KelStateMenu> (in.editor->slots().menu());
    }

    // Goes the whole way through the browser's save row and the name dialog, and stops after
    // Return. An overwrite question or an error message that follows is left open for the caller
    // to handle. A failing ASSERT in here leaves this helper but not the test that called it, so
    // callers check the outcome themselves.
    void saveAs (UiDriver& driver, Instance& in, const juce::String& name)
    {
        auto* browser = openBrowser (driver, in);
        ASSERT_NE (browser, nullptr);
        ASSERT_TRUE (clickRow (driver, *browser, [] (auto& r) { return r.kind == truko::BrowserRow::saveAction; }));
        auto* nameDialog = dialog<KelDialog::PresetNameContent> (in);
        ASSERT_NE (nameDialog, nullptr);
        driver.settle();
        // The dialog opens with a proposed name in its field, and the typed text has to replace
        // it: the tests look for a file named exactly as typed.
        driver.typeText (name);
        driver.key (juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (60);
    }
};
} // namespace

TEST_F (Scenario, LoadAFactoryPresetFromTheBrowser)
{
    Instance a;
    UiDriver ui (*a.editor);
    setPlain (a.processor, "bypassOn", 1.0f); // loading a preset never changes the bypass
    GestureCounter bypassSeenByHost (a.processor, "bypassOn"); // not even for a moment
    auto* browser = openBrowser (ui, a);
    ASSERT_NE (browser, nullptr);

    const auto& rows = browser->getVisibleRows();
    // Guards the fixed indexes below, including the one counted back from the end.
    ASSERT_GE (rows.size(), 4u);
    EXPECT_EQ (rows[0].kind, truko::BrowserRow::header);
    EXPECT_EQ (rows[0].label, "FACTORY");
    EXPECT_EQ (rows[1].key, "Factory/Default"); // first in its group, and current
    EXPECT_TRUE (rows[1].isCurrent);
    EXPECT_EQ (rows[rows.size() - 2].kind, truko::BrowserRow::saveAction);
    // Rows are 28 high with 8 added around them, so 14 rows give 14 * 28 + 8 = 400, the height at
    // which the list stops growing.
    EXPECT_EQ (browser->getHeight(), 400); // more than 14 rows: the list scrolls
    EXPECT_FALSE (browser->canDeleteCurrent());

    ASSERT_TRUE (clickRow (ui, *browser, [] (auto& r) { return r.key == "Factory/Grindy Pedal"; }));
    a.tick();
    // Choosing a preset closes the browser, so neither browser nor rows may be used from here on.
    EXPECT_EQ (a.editor->presets().browser(), nullptr);
    EXPECT_EQ (a.display(), "Grindy Pedal");
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoDrive"), 10.0f);
    EXPECT_FLOAT_EQ (getPlain (a.processor, "bypassOn"), 1.0f);
    EXPECT_EQ (bypassSeenByHost.changes.load(), 0);
    EXPECT_TRUE (a.control<juce::Component> ("presetFlashOverlay").isVisible());

    // "<" and ">" step through the list and wrap.
    ui.click (a.button ("nextPresetButton"));
    // The argument is the slot: 0 for A, 1 for B.
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Kick Slammer");
    const auto& list = a.editor->presets().list();
    // Walks to the last entry first, so that the next step forward must wrap to the front and the
    // step back after it must wrap to the end again.
    while (a.editor->presets().shownKey (0) != list.back().key)
        a.editor->presets().step (1);
    a.editor->presets().step (1);
    EXPECT_EQ (a.editor->presets().shownKey (0), list.front().key);
    a.editor->presets().step (-1);
    EXPECT_EQ (a.editor->presets().shownKey (0), list.back().key);
    EXPECT_FLOAT_EQ (getPlain (a.processor, "bypassOn"), 1.0f);
    // The counter has watched every load since the start of the test, so a bypass that was changed
    // and put back during one of them would show here, though the value check above would miss it.
    EXPECT_EQ (bypassSeenByHost.changes.load(), 0);
}

TEST_F (Scenario, BrowserClosesOnASecondClickAndRemembersCollapsedGroups)
{
    Instance a;
    UiDriver ui (*a.editor);
    auto* browser = openBrowser (ui, a);
    ASSERT_NE (browser, nullptr);
    // The user folder is empty, so the factory header is the only one and collapsing it hides
    // every preset. A click on a header leaves the browser open, so the pointer stays usable.
    ASSERT_TRUE (clickRow (ui, *browser, [] (auto& r) { return r.kind == truko::BrowserRow::header; }));
    EXPECT_EQ (browser->getVisibleRows().size(), 4u); // header, separator, two actions
    // Four rows come to 4 * 28 + 8 = 120, so the popup shrinks along with its list.
    EXPECT_EQ (browser->getHeight(), 4 * 28 + 8);

    // A click on the display closes it, and the same click does not reopen it.
    ui.click (a.button ("presetButton"));
    pumpMessages (100);
    EXPECT_EQ (a.editor->presets().browser(), nullptr);

    // Separates the next click from the one that closed the browser, so that it counts as a new
    // request to open.
    pumpMessages (200);
    browser = openBrowser (ui, a);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getVisibleRows().size(), 4u); // still collapsed
}

TEST_F (Scenario, ChangeSaveFindOverwriteAndDeleteAUserPreset)
{
    Instance a;
    UiDriver ui (*a.editor);

    setPlain (a.processor, "trukoDrive", 6.5f);
    a.tick();
    EXPECT_EQ (a.display(), "Default*");

    saveAs (ui, a, "Warm Bass");
    const auto file = userFolder().getChildFile ("Warm Bass.kel");
    ASSERT_TRUE (file.existsAsFile());
    a.tick();
    EXPECT_EQ (a.display(), "Warm Bass");
    // A key is the group folder and the file name without its extension, so User/Warm Bass.kel
    // becomes "User/Warm Bass".
    EXPECT_EQ (a.editor->presets().shownKey (0), "User/Warm Bass");

    // A second instance finds it in its browser.
    {
        Instance b;
        UiDriver second (*b.editor);
        auto* browser = openBrowser (second, b);
        ASSERT_NE (browser, nullptr);
        const auto& rows = browser->getVisibleRows();
        EXPECT_TRUE (std::any_of (rows.begin(), rows.end(), [] (auto& r) { return r.key == "User/Warm Bass" && r.label == "Warm Bass"; }));
        b.editor->presets().closeBrowser();
    }

    // Overwrite: Cancel leaves the file alone, Overwrite replaces it.
    const auto before = file.loadFileAsString();
    setPlain (a.processor, "trukoDrive", 2.0f);
    saveAs (ui, a, "Warm Bass");
    auto* question = dialog<KelDialog::ConfirmContent> (a);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->confirmButton.getButtonText(), "OVERWRITE");
    ui.click (question->cancelButton);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (a.editor->dialogs().count(), 0);

    // Cancelling left the parameter at 2.0, so this second attempt saves the value that is looked
    // for in the file below.
    saveAs (ui, a, "Warm Bass");
    question = dialog<KelDialog::ConfirmContent> (a);
    ASSERT_NE (question, nullptr);
    ui.click (question->confirmButton);
    pumpMessages (50);
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_TRUE (file.loadFileAsString().contains ("value=\"2.0\""));

    // Delete asks first; Escape keeps it, Delete removes it and loads the default.
    auto* browser = openBrowser (ui, a);
    ASSERT_NE (browser, nullptr);
    // Saving made the user preset current, so deletion is now offered, unlike for the factory
    // preset.
    EXPECT_TRUE (browser->canDeleteCurrent());
    ASSERT_TRUE (clickRow (ui, *browser, [] (auto& r) { return r.kind == truko::BrowserRow::deleteAction; }));
    ASSERT_NE (dialog<KelDialog::ConfirmContent> (a), nullptr);
    ui.key (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    EXPECT_TRUE (file.existsAsFile());

    browser = openBrowser (ui, a);
    ASSERT_TRUE (clickRow (ui, *browser, [] (auto& r) { return r.kind == truko::BrowserRow::deleteAction; }));
    question = dialog<KelDialog::ConfirmContent> (a);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->confirmButton.getButtonText(), "DELETE");
    ui.click (question->confirmButton);
    pumpMessages (50);
    EXPECT_FALSE (file.existsAsFile());
    // The current preset no longer exists, so the slot has to move to another key; the tick below
    // then shows it without a mark.
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Default");
    a.tick();
    EXPECT_EQ (a.display(), "Default");
}

TEST_F (Scenario, SavingProposesANameAndRefusesUnusableOnes)
{
    Instance a;
    UiDriver ui (*a.editor);

    struct Case { const char* key; const char* proposal; };
    // A factory preset can't be saved under its own name, so a neutral name is proposed, while a
    // user preset proposes its own name, ready to be overwritten.
    for (auto c : { Case { "Factory/Grindy Pedal", "My Preset" }, Case { "User/Warm Bass", "Warm Bass" } })
    {
        // The file is written just before its own case, as the user folder starts empty and
        // loading a missing preset would fall back to the default.
        if (juce::String (c.key).startsWith ("User/"))
            userFolder().getChildFile ("Warm Bass.kel").replaceWithText (juce::File (TRUKO_SOURCE_DIR "/resources/presets/Default.kel").loadFileAsString());
        a.editor->presets().load (c.key);
        // Opens the name dialog directly, without the browser, since only the proposed text
        // matters here.
        a.editor->presets().saveAs();
        auto* nameDialog = dialog<KelDialog::PresetNameContent> (a);
        ASSERT_NE (nameDialog, nullptr);
        EXPECT_EQ (nameDialog->textField.getText(), c.proposal) << c.key;
        a.editor->dialogs().closeAll();
    }

    // A name of reserved characters only.
    const auto filesBefore = userFolder().getNumberOfChildFiles (juce::File::findFiles, "*.kel");
    saveAs (ui, a, "???");
    auto* message = dialog<KelDialog::ConfirmContent> (a);
    ASSERT_NE (message, nullptr);
    // The same content class serves for questions and plain messages; a message hides its cancel
    // button.
    EXPECT_FALSE (message->cancelButton.isVisible());
    bool saysInvalid = false;
    for (auto* child : message->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            saysInvalid = saysInvalid || label->getText() == "Invalid Name";
    EXPECT_TRUE (saysInvalid);
    ui.click (message->confirmButton);
    EXPECT_EQ (userFolder().getNumberOfChildFiles (juce::File::findFiles, "*.kel"), filesBefore);
}

TEST_F (Scenario, DeletedFilesAndHostileNamesFallBackWithoutHarm)
{
    // A hostile name in the preset folder is only ever a preset key, never a path outside.
    const auto root = truko::PresetManager::presetRootFor ("TRUKO");
    // A sibling of the preset root. Taken as a relative path, "../keep-me" would climb from the
    // root to exactly this file, so the test would notice if the key were followed.
    const auto outside = root.getParentDirectory().getChildFile ("keep-me.kel");
    outside.replaceWithText ("precious");

    Instance a;
    UiDriver ui (*a.editor);
    a.editor->presets().load ("../keep-me");
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Default");
    a.editor->presets().deleteCurrent();
    EXPECT_NE (dialog<KelDialog::ConfirmContent> (a), nullptr); // factory presets cannot be deleted
    a.editor->dialogs().closeAll();
    EXPECT_TRUE (outside.existsAsFile());

    // A user preset deleted outside the program: loading it falls back to the default.
    const auto doomed = userFolder().getChildFile ("Gone.kel");
    doomed.replaceWithText (juce::File (TRUKO_SOURCE_DIR "/resources/presets/Grindy Pedal.kel").loadFileAsString());
    // The file was added after the editor was built, so the list has to be read again to include
    // it.
    a.editor->presets().refreshList();
    a.editor->presets().load ("User/Gone");
    EXPECT_EQ (a.editor->presets().shownKey (0), "User/Gone");
    doomed.deleteFile();
    // The list was not refreshed after the deletion, so the key may still be listed while its file
    // is gone; loading has to cope with that.
    a.editor->presets().load ("User/Gone");
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Default");

    // The whole preset folder removed while the editor is open: saving makes it again.
    root.deleteRecursively();
    saveAs (ui, a, "After Removal");
    EXPECT_TRUE (userFolder().getChildFile ("After Removal.kel").existsAsFile());
    // Lies outside the folder that the fixture clears, so the test removes it itself.
    outside.deleteFile();
}

TEST_F (Scenario, OddFileNamesInThePresetFolderStayInsideIt)
{
    // Names a user or another program could leave in the folder: backslashes and dots, and a
    // link that points outside. Loading and deleting them never touches anything outside.
    const auto outside = truko::PresetManager::presetRootFor ("TRUKO").getParentDirectory().getChildFile ("outside.kel");
    const auto preset = juce::File (TRUKO_SOURCE_DIR "/resources/presets/Grindy Pedal.kel").loadFileAsString();
    // A valid preset with drive 10, unlike the default's 5, so the parameter shows whether this
    // file or the default was loaded.
    outside.replaceWithText (preset);
    // Where the backslash is an ordinary character in file names, this makes one oddly named file
    // inside the user folder and does not climb out of it.
    userFolder().getChildFile ("..\\..\\evil.kel").replaceWithText (preset);
    // The object is the target and the argument is the link, so Link.kel in the user folder points
    // to the file outside.
    ASSERT_TRUE (outside.createSymbolicLink (userFolder().getChildFile ("Link.kel"), true));

    Instance a;
    UiDriver ui (*a.editor);
    setPlain (a.processor, "trukoDrive", 2.0f);
    auto* browser = openBrowser (ui, a);
    ASSERT_NE (browser, nullptr);

    // The backslashes read as folder separators, so its key climbs out: it is listed, but
    // choosing it loads the default instead of anything outside.
    ASSERT_TRUE (clickRow (ui, *browser, [] (auto& r) { return r.key == "User/../../evil"; }));
    a.tick();
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Default");
    // Drive was set to 2 above, so 5 proves that the default was really loaded and the choice
    // wasn't just ignored.
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoDrive"), 5.0f);

    // A link to a file outside loads (the user made it), but deleting through it is refused:
    // the file it leads to lies outside the preset folder.
    a.editor->presets().load ("User/Link");
    EXPECT_EQ (a.editor->presets().shownKey (0), "User/Link");
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoDrive"), 10.0f);
    a.editor->presets().deleteCurrent();
    auto* question = dialog<KelDialog::ConfirmContent> (a);
    ASSERT_NE (question, nullptr);
    ui.click (question->confirmButton);
    pumpMessages (50);
    EXPECT_TRUE (userFolder().getChildFile ("Link.kel").exists());
    EXPECT_EQ (a.editor->presets().shownKey (0), "Factory/Default"); // the replacement is loaded all the same
    EXPECT_TRUE (userFolder().getChildFile ("..\\..\\evil.kel").existsAsFile());
    EXPECT_TRUE (outside.existsAsFile());
    // Comparing the text also catches a file that was emptied or rewritten through the link, which
    // the check for existence would miss.
    EXPECT_EQ (outside.loadFileAsString(), preset);
    outside.deleteFile();
}

TEST_F (Scenario, AFailedSaveShowsItsDialogAndTwinsAskBeforeOverwriting)
{
    // The user folder is blocked by a plain file of the same name: it cannot be made.
    userFolder().deleteRecursively();
    // Done before the instance is created, so the editor meets the blocked path from its start.
    userFolder().replaceWithText ("not a folder");
    {
        Instance a;
        UiDriver ui (*a.editor);
        setPlain (a.processor, "trukoDrive", 3.0f);
        a.tick();
        saveAs (ui, a, "Blocked");
        auto* message = dialog<KelDialog::ConfirmContent> (a);
        ASSERT_NE (message, nullptr);
        juce::StringArray texts;
        // Collects the text of every label, so the checks don't depend on their order and a
        // failure can print what the dialog said.
        for (auto* child : message->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        EXPECT_TRUE (texts.contains ("Preset Folder Error")) << texts.joinIntoString ("|");
        EXPECT_TRUE (texts.contains ("The preset folder could not be created."));
        ui.click (message->confirmButton);
        a.tick();
        EXPECT_EQ (a.display(), "Default*"); // the slot keeps its key and its mark
        EXPECT_EQ (userFolder().loadFileAsString(), "not a folder");
    }
    // The first instance ended with its block, so the folder can be put back before new editors
    // are built.
    userFolder().deleteFile();
    userFolder().createDirectory();

    // Two instances choose the same name: the second is asked first.
    Instance a, b;
    {
        UiDriver ui (*a.editor);
        saveAs (ui, a, "Twin");
    }
    ASSERT_TRUE (userFolder().getChildFile ("Twin.kel").existsAsFile());
    UiDriver ui (*b.editor);
    saveAs (ui, b, "Twin");
    auto* question = dialog<KelDialog::ConfirmContent> (b);
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->confirmButton.getButtonText(), "OVERWRITE");
    ui.click (question->cancelButton);
}

TEST_F (Scenario, SlotsCopySwitchPasteAcrossInstancesAndReset)
{
    Instance a, b;
    UiDriver ui (*a.editor);

    setPlain (a.processor, "trukoDrive", 7.0f);
    a.tick();

    // The state menu of A; the right click neither presses nor switches.
    auto* menu = openStateMenu (ui, a, "slotAButton");
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (a.processor.isStateA());
    EXPECT_EQ (menu->row (0).getButtonText(), "Copy A to B");

    // Copy state here and paste it into the other instance's slot B: its state, name and mark.
    ui.click (menu->row (1));
    pumpMessages (200);
    {
        UiDriver second (*b.editor);
        // Slot A is still active in this instance. Paste goes to the slot whose button was
        // right-clicked, which is why the playing value stays at 5 until the switch.
        auto* other = openStateMenu (second, b, "slotBButton");
        ASSERT_NE (other, nullptr);
        EXPECT_EQ (other->row (0).getButtonText(), "Copy B to A");
        EXPECT_TRUE (other->row (2).isEnabled());
        second.click (other->row (2));
        pumpMessages (200);
        EXPECT_FLOAT_EQ (getPlain (b.processor, "trukoDrive"), 5.0f); // B is not playing yet
        second.click (b.button ("slotBButton"));
        b.tick();
        EXPECT_FLOAT_EQ (getPlain (b.processor, "trukoDrive"), 7.0f);
        EXPECT_EQ (b.display(), "Default*");

        // Reset the active slot: defaults, "Default" without a mark.
        other = openStateMenu (second, b, "slotBButton");
        ASSERT_NE (other, nullptr);
        second.click (other->row (3));
        pumpMessages (200);
        b.tick();
        EXPECT_FLOAT_EQ (getPlain (b.processor, "trukoDrive"), 5.0f);
        EXPECT_EQ (b.display(), "Default");
    }

    // Copy A to B: the B button flashes red; switching then plays the copy.
    menu = openStateMenu (ui, a, "slotAButton");
    ASSERT_NE (menu, nullptr);
    ui.click (menu->row (0));
    pumpMessages (200);
    EXPECT_EQ (a.editor->slots().menu(), nullptr);
    auto& flash = a.control<truko::EphemeralOverlay> ("clickFlashOverlay");
    EXPECT_EQ (flash.getFillColour(), juce::Colour (0xFFB84444));
    // The flash covers the slot that received the copy, not the one whose menu was used.
    EXPECT_EQ (flash.getBounds(), a.button ("slotBButton").getBounds());

    // Changes A after the copy. If B shared its values with A, the switch would show 1; the
    // expected 7 proves that B has its own.
    setPlain (a.processor, "trukoDrive", 1.0f);
    ui.click (a.button ("slotBButton"));
    a.tick();
    EXPECT_FALSE (a.processor.isStateA());
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoDrive"), 7.0f);
    EXPECT_TRUE (a.button ("slotBButton").isSelected());
    EXPECT_FALSE (a.button ("slotAButton").isSelected());
    EXPECT_EQ (a.display(), "Default*");
}

TEST_F (Scenario, OpeningTheStateMenuClosesTheBrowserAndADialogClosesTheMenu)
{
    Instance a;
    UiDriver ui (*a.editor);
    ASSERT_NE (openBrowser (ui, a), nullptr);
    ASSERT_NE (openStateMenu (ui, a, "slotAButton"), nullptr);
    EXPECT_EQ (a.editor->presets().browser(), nullptr);

    // The dialog is opened from code because a click elsewhere could close the menu by itself and
    // hide what is being tested.
    a.editor->dialogs().openConfirm ("Title", "Message", "OK", "", nullptr);
    pumpMessages (300);
    EXPECT_EQ (a.editor->slots().menu(), nullptr);
    a.editor->dialogs().closeAll();
}

TEST_F (Scenario, SavedStateRestoresIntoAFreshInstanceWithItsEditorOpen)
{
    // Declared outside the block so that the saved data outlives the instance that wrote it.
    juce::MemoryBlock saved;
    {
        Instance a;
        UiDriver ui (*a.editor);
        a.editor->presets().load ("Factory/Grindy Pedal");
        a.tick(); // a hand on a knob comes after the editor has seen the load
        setPlain (a.processor, "trukoLevel", -3.0f);
        // Leaves B active with a clean preset and A inactive with an edited one, so the saved
        // state has to carry both slots, their names, A's mark and the active slot.
        ui.click (a.button ("slotBButton"));
        a.editor->presets().load ("Factory/Slight Push");
        a.processor.getStateInformation (saved);
    }

    Instance fresh;
    UiDriver ui (*fresh.editor);
    fresh.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    fresh.tick();
    EXPECT_FALSE (fresh.processor.isStateA());
    EXPECT_TRUE (fresh.button ("slotBButton").isSelected());
    EXPECT_EQ (fresh.display(), "Slight Push");

    // Switching back shows that the inactive slot was restored too, with its edit of -3 and its
    // mark.
    ui.click (fresh.button ("slotAButton"));
    fresh.tick();
    EXPECT_EQ (fresh.display(), "Grindy Pedal*");
    EXPECT_FLOAT_EQ (getPlain (fresh.processor, "trukoLevel"), -3.0f);
}

TEST_F (Scenario, EveryShortcutAndTheSwitchThatTurnsThemOff)
{
    Instance a;
    UiDriver ui (*a.editor);
    a.editor->grabKeyboardFocus();
    auto& advanced = a.button ("advancedButton");
    // Sends the upper-case letter as the key code and the typed letter as the text, as a keyboard
    // does: 'i' gives code 'I' with text 'i'. It returns whether the key was consumed.
    auto press = [&] (juce::juce_wchar c) { return ui.key (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), {}, c)); };

    EXPECT_TRUE (press ('i'));
    EXPECT_TRUE (a.control<juce::Component> ("advancedPanel").isVisible());
    EXPECT_EQ (advanced.getButtonText(), "-");
    EXPECT_TRUE (press ('I'));
    EXPECT_EQ (advanced.getButtonText(), "+");

    EXPECT_TRUE (press ('b'));
    EXPECT_FLOAT_EQ (getPlain (a.processor, "bypassOn"), 1.0f);
    EXPECT_TRUE (press ('B'));
    EXPECT_FLOAT_EQ (getPlain (a.processor, "bypassOn"), 0.0f);

    // The argument true also accepts focus on a child component; without focus the keys that
    // follow would not reach the editor.
    EXPECT_TRUE (a.editor->hasKeyboardFocus (true));
    EXPECT_TRUE (press ('m'));
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoSwitch"), 1.0f);

    setPlain (a.processor, "trukoDrive", 9.0f);
    EXPECT_TRUE (press ('c')); // copies A into B
    EXPECT_TRUE (press ('a')); // and switches to B
    EXPECT_FALSE (a.processor.isStateA());
    EXPECT_FLOAT_EQ (getPlain (a.processor, "trukoDrive"), 9.0f);

    EXPECT_TRUE (ui.key (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    // The copy gave B the preset key of A, so stepping starts from Default and the next entry is
    // Grindy Pedal.
    EXPECT_EQ (a.editor->presets().shownKey (1), "Factory/Grindy Pedal");
    EXPECT_TRUE (ui.key (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (a.editor->presets().shownKey (1), "Factory/Default");
    EXPECT_FALSE (ui.key (juce::KeyPress (juce::KeyPress::leftKey)));         // arrows alone are not ours
    // With Ctrl held, the letter must stay free for the host, although B alone toggles the bypass.
    EXPECT_FALSE (ui.key (juce::KeyPress ('B', juce::ModifierKeys::ctrlModifier, 0)));

    EXPECT_TRUE (press ('p'));
    pumpMessages (200);
    EXPECT_NE (a.editor->presets().browser(), nullptr);
    a.editor->presets().closeBrowser();
    pumpMessages (50);

    // "SHORTCUTS" off: every key passes through, arrows included.
    a.editor->grabKeyboardFocus();
    ui.click (a.control<juce::Component> ("infoToggle"));
    pumpMessages (250);
    ui.click (a.button ("shortcutsButton"));
    EXPECT_FALSE (a.processor.uiShortcutsEnabled.load());
    a.editor->grabKeyboardFocus();
    // The key must be both unconsumed and without effect, so the result and the bypass value are
    // checked separately.
    EXPECT_FALSE (press ('b'));
    EXPECT_FLOAT_EQ (getPlain (a.processor, "bypassOn"), 0.0f);
    EXPECT_FALSE (ui.key (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
}
