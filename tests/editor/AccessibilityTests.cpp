// The editor as a screen reader and a keyboard user meet it: every control named with its role,
// value, state and actions; decoration left out; Tab through the controls in reading order;
// keys on a focused control; panels, menus and the preset browser opened and closed from the
// keyboard with the focus coming back where it was.

#include "UiDriver.h"

#include <map>

#include "tools/common/AccessibilityTree.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "state/UserSettings.h"

using namespace trukotest;

namespace
{
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

juce::File settingsFile() { return truko::UserSettings::besidePresets (truko::PresetManager::presetRootFor ("TRUKO")); }

// An editor opened as on a first run (no size or panel remembered), with both panels shut.
struct KeyboardEditor : ::testing::Test
{
    KeyboardEditor()
    {
        editor->setInfoOpen (false);
        editor->setAdvancedOpen (false);
        pumpMessages (300);
    }
    ~KeyboardEditor() override
    {
        editor.reset();
        settingsFile().deleteFile();
    }

    juce::Component& control (const char* id)
    {
        auto* c = editor->findControl (id);
        if (c == nullptr)
            throw std::runtime_error (std::string ("no control ") + id);
        return *c;
    }

    juce::AccessibilityHandler& handlerOf (const char* id)
    {
        auto* h = control (id).getAccessibilityHandler();
        if (h == nullptr)
            throw std::runtime_error (std::string ("no handler for ") + id);
        return *h;
    }

    static juce::String titleOf (juce::Component* c)
    {
        if (c == nullptr)
            return "(nothing)";
        if (auto* h = c->getAccessibilityHandler())
            return h->getTitle();
        return "(untitled " + c->getComponentID() + ")";
    }

    juce::String focusedTitle() { return titleOf (juce::Component::getCurrentlyFocusedComponent()); }

    // The titles Tab reaches, starting from the editor, until it comes round again.
    juce::StringArray tabRound (bool forward)
    {
        const auto tab = forward ? juce::KeyPress (juce::KeyPress::tabKey)
                                 : juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
        editor->grabKeyboardFocus();
        pumpMessages (20);
        juce::StringArray titles;
        for (int i = 0; i < 60; ++i)
        {
            ui.key (tab);
            const auto title = focusedTitle();
            if (titles.contains (title))
            {
                titles.add ("wraps to " + title);
                break;
            }
            titles.add (title);
        }
        return titles;
    }

    void focus (const char* id)
    {
        auto& c = control (id);
        editor->grabKeyboardFocus();
        ui.key (juce::KeyPress (juce::KeyPress::tabKey));
        for (int i = 0; i < 40 && juce::Component::getCurrentlyFocusedComponent() != &c; ++i)
            ui.key (juce::KeyPress (juce::KeyPress::tabKey));
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), &c) << id;
    }

    // Opens the preset browser, a slot's menu and the save dialog in turn and reads each.
    void onEachPopup (int menuSlot, const std::function<void (const char* where)>& read)
    {
        editor->presets().showBrowser();
        read ("preset browser");
        editor->presets().closeBrowser();
        pumpMessages (100);
        editor->slots().showMenu (menuSlot);
        read ("slot menu");
        editor->slots().closeMenu();
        pumpMessages (300);
        editor->dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset", nullptr);
        read ("save dialog");
        editor->dialogs().closeAll();
    }

    bool noSettings = settingsFile().deleteFile();
    Processor processor;
    bool prepared = (processor.prepareToPlay (48000.0, 256), true);
    std::unique_ptr<VantosTrukoAudioProcessorEditor> editor { new VantosTrukoAudioProcessorEditor (processor) };
    UiDriver ui { *editor };
};

const juce::KeyPress space (juce::KeyPress::spaceKey);
const juce::KeyPress returnKey (juce::KeyPress::returnKey);
const juce::KeyPress escape (juce::KeyPress::escapeKey);
const juce::KeyPress down (juce::KeyPress::downKey);
const juce::KeyPress up (juce::KeyPress::upKey);
} // namespace

//==============================================================================
// The tree with both panels open, read element by element as a screen reader reads it.
TEST_F (KeyboardEditor, EveryControlIsReadWithItsRoleTitleValueStateAndActions)
{
    setPlain (processor, "trukoDrive", 7.5f);
    setPlain (processor, "trukoLevel", -6.0f);
    setPlain (processor, "hpfHz", 200.0f);
    setPlain (processor, "msDelayForPhase", 2.4f);
    setPlain (processor, "bypassOn", 1.0f);
    editor->setAdvancedOpen (true);
    editor->setInfoOpen (true);
    pumpMessages (300);

    struct Expected
    {
        const char* title;
        const char* role;
        const char* value;   // nullptr: has no value
        const char* state;   // what the element's state must contain
        const char* actions;
    };
    const Expected table[] = {
        { "Info", "button", "Open", "expanded", "press" },
        { "Previous preset", "button", nullptr, "", "press" },
        { "Preset", "button", "Default (modified)", "", "press, show menu" },
        { "Next preset", "button", nullptr, "", "press" },
        { "Slot A", "toggle button", "On", "checked", "press, toggle, show menu" },
        { "Slot B", "toggle button", "Off", "unchecked", "press, toggle, show menu" },
        { "Advanced settings", "button", "Open", "expanded", "press" },
        { "Drive", "slider", "7.50", "focusable", "" },
        { "Level", "slider", "-6.00 dB", "focusable", "" },
        { "Voicing", "button", "TRUKO", "", "press" },
        { "Bypass", "toggle button", "On", "checked", "press, toggle" },
        { "Input", "slider", "0.00 dB", "", "" },
        { "Output", "slider", "0.00 dB", "", "" },
        { "Input level", "progress bar", "silent", "", "" },
        { "Output level", "progress bar", "silent", "", "" },
        { "Limiter channels", "button", "Stereo", "", "press" },
        { "Limiter mode", "button", "Off", "", "press" },
        { "Phase flip", "toggle button", "Off", "unchecked", "press, toggle" },
        { "Delay", "slider", "2.40 ms", "", "" },
        { "Filter placement", "button", "Pre Pedal", "", "press" },
        { "High-pass filter", "slider", "200 Hz", "", "" },
        { "Mix", "slider", "100.00 %", "", "" },
        { "Low-pass filter", "slider", "OFF", "", "" },
        { "Auto Level", "toggle button", "Off", "unchecked", "press, toggle" },
        { "Auto Level gain", "static text", "Off", "", "" },
        { "Editor size", "button", "100 %", "", "press" },
        { "HQ oversampling", "button", "Off", "", "press" },
        { "Bounce oversampling", "button", "Same", "", "press" },
        { "Manual", "button", nullptr, "", "press" },
        { "Website", "button", nullptr, "", "press" },
        { "Keyboard shortcuts", "toggle button", "On", "checked", "press, toggle" },
    };

    const auto tree = trukotools::accessibilityTree (*editor);
    const auto printed = trukotools::printAccessibilityTree (*editor);
    ASSERT_FALSE (tree.empty());
    EXPECT_EQ (tree.front().title, "TRUKO");

    for (const auto& expected : table)
    {
        SCOPED_TRACE (expected.title);
        // The panels' groups share titles with the buttons that open them.
        const auto isIt = [&] (const trukotools::AccessibleElement& e) { return e.title == expected.title && e.role != "group"; };
        const auto found = std::find_if (tree.begin(), tree.end(), isIt);
        ASSERT_NE (found, tree.end()) << printed;
        EXPECT_EQ (found->role, expected.role);
        EXPECT_EQ (found->hasValue, expected.value != nullptr);
        if (expected.value != nullptr)
        {
            EXPECT_EQ (found->value.replace (minus, "-"), expected.value);
        }
        EXPECT_TRUE (found->state.contains (expected.state)) << found->state;
        EXPECT_EQ (found->actions, expected.actions);
        EXPECT_EQ (std::count_if (tree.begin(), tree.end(), isIt), 1);
    }

    // Read-only where the user cannot set them; sliders take a value from a screen reader.
    for (const auto& e : tree)
    {
        if (e.role == "progress bar" || e.role == "static text")
        {
            EXPECT_TRUE (e.readOnly) << e.line();
        }
        if (e.role == "slider")
        {
            EXPECT_FALSE (e.readOnly) << e.line();
        }
    }
}

// Nothing a user can act on goes unnamed, and what only decorates is not in the tree: in the
// editor with both panels open, the preset browser, the A/B menu and the save dialog.
TEST_F (KeyboardEditor, NoControlIsUntitledAndDecorationIsLeftOut)
{
    const juce::StringArray interactive { "button", "toggle button", "slider", "combo box", "text field", "list", "list item", "menu item" };
    auto check = [&] (const char* where)
    {
        SCOPED_TRACE (where);
        pumpMessages (300);
        for (const auto& e : trukotools::accessibilityTree (*editor))
        {
            if (interactive.contains (e.role))
            {
                EXPECT_TRUE (e.title.isNotEmpty()) << e.line();
            }
            EXPECT_NE (e.role, "image") << e.line();
            EXPECT_NE (e.role, "unspecified") << e.line();
            // Text that repeats a control's own (the labels under the knobs) stays out; the
            // version and a dialog's message are read.
            if (e.role == "label")
            {
                EXPECT_TRUE (e.title.startsWith ("TRUKO v") || e.title.startsWith ("Enter a name")) << e.line();
            }
        }
    };
    editor->setAdvancedOpen (true);
    editor->setInfoOpen (true);
    check ("both panels");

    for (auto* id : { "ledImage", "bypassOverlay", "presetFlashOverlay", "clickFlashOverlay", "focusRing", "hpfName", "hpfValue", "mixName",
                      "mixValue", "lpfName", "lpfValue" })
    {
        auto* c = editor->findControl (id);
        ASSERT_NE (c, nullptr) << id;
        const auto* h = c->getAccessibilityHandler();
        EXPECT_TRUE (h == nullptr || h->isIgnored()) << id << " is in the tree";
        for (const auto& e : trukotools::accessibilityTree (*editor))
        {
            EXPECT_NE (&e.handler->getComponent(), c) << id;
        }
    }

    editor->setAdvancedOpen (false);
    editor->setInfoOpen (false);
    onEachPopup (1, check);
}

// The preset browser, a slot's menu and the save dialog, read as a screen reader reads them:
// each listed element is there with its role, state and actions.
TEST_F (KeyboardEditor, TheBrowserTheSlotMenuAndTheSaveDialogAreReadAsWhatTheyAre)
{
    struct Expected
    {
        const char* title;
        const char* role;
        const char* state;     // what the element's state must contain
        const char* actions;
    };
    const std::map<juce::String, std::vector<Expected>> tables {
        { "preset browser", { { "Presets", "list", "focused", "" },
                              { "FACTORY, open", "list item", "selectable", "press, toggle" },
                              { "Default, loaded", "list item", "selected", "press, toggle" },
                              { "Bass Madness", "list item", "selectable", "press, toggle" },
                              { "Save Preset", "list item", "selectable", "press, toggle" },
                              { "Delete Current Preset, unavailable", "list item", "selectable", "press, toggle" } } },
        { "slot menu", { { "Slot A menu", "menu", "", "" },
                         { "Copy A to B", "menu item", "focused", "press" },
                         { "Copy state", "menu item", "focusable", "press" },
                         { "Reset to default", "menu item", "focusable", "press" } } },
        { "save dialog", { { "Save Preset", "dialog", "", "" },
                           { "Enter a name for the new preset", "label", "", "" },
                           { "Preset name", "text field", "focused", "" },
                           { "CONFIRM", "button", "focusable", "press" },
                           { "CANCEL", "button", "focusable", "press" } } },
    };
    onEachPopup (0, [&] (const char* where)
    {
        SCOPED_TRACE (where);
        pumpMessages (300);
        const auto tree = trukotools::accessibilityTree (*editor);
        for (const auto& expected : tables.at (where))
        {
            const auto found = std::find_if (tree.begin(), tree.end(), [&] (const auto& e) { return e.title == expected.title && e.role == expected.role; });
            ASSERT_NE (found, tree.end()) << expected.role << " \"" << expected.title << "\" is not in the tree";
            EXPECT_TRUE (found->state.contains (expected.state)) << found->line();
            EXPECT_EQ (found->actions, expected.actions) << found->line();
        }
    });
}

// Values are read as the host shows them, and follow the parameter.
TEST_F (KeyboardEditor, ValuesFollowTheParameters)
{
    struct Case
    {
        const char* control;
        const char* parameter;
        float plain;
        const char* value;
    };
    const Case cases[] = {
        { "driveKnob", "trukoDrive", 10.0f, "10.00" },
        { "levelKnob", "trukoLevel", 12.5f, "12.50 dB" },
        { "inputSlider", "inputGain", -30.0f, "-30.00 dB" },
        { "modeSwitch", "trukoSwitch", 1.0f, "TRUKONE" },
        { "bypassSwitch", "bypassOn", 0.0f, "Off" },
        { "limiterModeButton", "limiterButton", 2.0f, "Aggro" },
        { "filterPlacementButton", "filterButton", 1.0f, "Post Pedal" },
        { "mixKnob", "globalMix", 50.0f, "50.00 %" },
        { "msDelayControl", "msDelayForPhase", 6.0f, "6.00 ms" },
    };
    editor->setAdvancedOpen (true);
    pumpMessages (300);
    for (const auto& c : cases)
    {
        setPlain (processor, c.parameter, c.plain);
        auto* value = handlerOf (c.control).getValueInterface();
        ASSERT_NE (value, nullptr) << c.control;
        const auto shown = [&] { return value->getCurrentValueAsString().replace (minus, "-"); };
        pumpMessagesUntil ([&] { return shown() == c.value; });
        EXPECT_EQ (shown(), c.value) << c.control;
    }

    // The Bypass toggle's checked state is the parameter's.
    setPlain (processor, "bypassOn", 1.0f);
    pumpMessagesUntil ([&] { return handlerOf ("bypassSwitch").getCurrentState().isChecked(); });
    EXPECT_TRUE (handlerOf ("bypassSwitch").getCurrentState().isChecked());

    // A screen reader sets a slider's value as one gesture.
    GestureCounter gestures (processor, "trukoDrive");
    handlerOf ("driveKnob").getValueInterface()->setValueAsString ("2.5");
    pumpMessages (20);
    EXPECT_NEAR (getPlain (processor, "trukoDrive"), 2.5f, 1.0e-4f);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

//==============================================================================
// Tab goes through the controls in reading order, round to the first again; Shift+Tab backwards.
TEST_F (KeyboardEditor, TabReachesEveryControlInReadingOrderAndWraps)
{
    const juce::StringArray closed { "Info", "Previous preset", "Preset", "Next preset", "Slot A", "Slot B", "Advanced settings",
                                     "Drive", "Level", "Voicing", "Bypass", "Input", "Output", "wraps to Info" };
    EXPECT_EQ (tabRound (true).joinIntoString (" | "), closed.joinIntoString (" | "));

    const juce::StringArray backwards { "Output", "Input", "Bypass", "Voicing", "Level", "Drive", "Advanced settings", "Slot B",
                                        "Slot A", "Next preset", "Preset", "Previous preset", "Info", "wraps to Output" };
    EXPECT_EQ (tabRound (false).joinIntoString (" | "), backwards.joinIntoString (" | "));

    // An open panel's controls come after the pedal's, and the pedal's it covers are out of
    // reach, as they are for the mouse.
    editor->setAdvancedOpen (true);
    pumpMessages (300);
    const juce::StringArray advanced { "Info", "Previous preset", "Preset", "Next preset", "Slot A", "Slot B", "Advanced settings",
                                       "Drive", "Input",
                                       "Limiter channels", "Limiter mode", "Phase flip", "Delay", "Filter placement",
                                       "High-pass filter", "Mix", "Low-pass filter", "Auto Level", "wraps to Info" };
    EXPECT_EQ (tabRound (true).joinIntoString (" | "), advanced.joinIntoString (" | "));

    editor->setInfoOpen (true);
    pumpMessages (300);
    const juce::StringArray open { "Info", "Previous preset", "Preset", "Next preset", "Slot A", "Slot B", "Advanced settings",
                                   "Limiter channels", "Limiter mode", "Phase flip", "Delay", "Filter placement",
                                   "High-pass filter", "Mix", "Low-pass filter", "Auto Level",
                                   "Editor size", "HQ oversampling", "Bounce oversampling", "Manual", "Website",
                                   "Keyboard shortcuts", "wraps to Info" };
    EXPECT_EQ (tabRound (true).joinIntoString (" | "), open.joinIntoString (" | "));
}

// On a focused slider: arrows step (Ctrl a fine step), Page Up/Down a coarse step, Home/End the
// ends, Delete and Backspace the default; each key is one gesture the host records.
TEST_F (KeyboardEditor, KeysOnAFocusedSliderStepItAsOneGesturePerKey)
{
    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    struct Case
    {
        const char* control;
        const char* parameter;
        float from;
        K key;
        float expected;
    };
    const Case cases[] = {
        { "driveKnob", "trukoDrive", 5.0f, K (K::upKey), 5.1f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::rightKey), 5.1f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::downKey), 4.9f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::leftKey), 4.9f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::upKey, ctrl, 0), 5.01f },
        { "driveKnob", "trukoDrive", 5.2f, K (K::upKey, ctrl, 0), 5.21f },   // 5.2 comes back as 5.1999998
        { "levelKnob", "trukoLevel", -3.3f, K (K::downKey, ctrl, 0), -3.4f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::pageUpKey), 6.0f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::pageDownKey), 4.0f },
        { "driveKnob", "trukoDrive", 5.04f, K (K::upKey), 5.1f },     // from between two steps: to the next one
        { "driveKnob", "trukoDrive", 9.95f, K (K::pageUpKey), 10.0f }, // and never past the end
        { "driveKnob", "trukoDrive", 5.0f, K (K::homeKey), 0.0f },
        { "driveKnob", "trukoDrive", 5.0f, K (K::endKey), 10.0f },
        { "driveKnob", "trukoDrive", 8.0f, K (K::deleteKey), 5.0f },
        { "driveKnob", "trukoDrive", 8.0f, K (K::backspaceKey), 5.0f },
        { "levelKnob", "trukoLevel", 0.0f, K (K::upKey), 0.5f },
        { "levelKnob", "trukoLevel", 0.0f, K (K::downKey, ctrl, 0), -0.1f },
        { "levelKnob", "trukoLevel", 0.0f, K (K::pageDownKey), -5.0f },
        { "inputSlider", "inputGain", 0.0f, K (K::upKey), 0.5f },
        { "outputSlider", "outputGain", 3.0f, K (K::deleteKey), 0.0f },
        { "mixKnob", "globalMix", 100.0f, K (K::downKey), 99.0f },
        { "mixKnob", "globalMix", 50.0f, K (K::pageUpKey), 60.0f },
        { "msDelayControl", "msDelayForPhase", 0.0f, K (K::upKey), 0.05f },
        { "msDelayControl", "msDelayForPhase", 0.0f, K (K::upKey, ctrl, 0), 0.01f },
        { "msDelayControl", "msDelayForPhase", 1.0f, K (K::pageDownKey), 0.5f },
        { "msDelayControl", "msDelayForPhase", 1.0f, K (K::endKey), 6.0f },
        { "msDelayControl", "msDelayForPhase", 3.0f, K (K::deleteKey), 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.control) + " " + c.key.getTextDescription());
        editor->setAdvancedOpen (juce::String (c.control) == "mixKnob" || juce::String (c.control) == "msDelayControl");
        pumpMessages (20);
        setPlain (processor, c.parameter, c.from);
        pumpMessages (20);
        focus (c.control);
        GestureCounter gestures (processor, c.parameter);
        EXPECT_TRUE (ui.key (c.key));
        EXPECT_NEAR (getPlain (processor, c.parameter), c.expected, 1.0e-3f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }

    // The filters step by a hundredth of their travel, and a step is a step in the parameter
    // (from OFF, the first frequency).
    editor->setAdvancedOpen (true);
    pumpMessages (300);
    for (auto* id : { "hpfKnob", "lpfKnob" })
    {
        focus (id);
        const auto parameter = juce::String (id) == "hpfKnob" ? "hpfHz" : "lpfHz";
        auto* p = processor.parameters.getParameter (parameter);
        const auto before = p->getValue();
        GestureCounter gestures (processor, parameter);
        ui.key (juce::String (id) == "hpfKnob" ? up : down);
        EXPECT_NE (p->getValue(), before) << id;
        EXPECT_NE (p->getText (p->getValue(), 0), "OFF") << id;
        EXPECT_EQ (gestures.begins, 1) << id;
    }

    // Shift and Alt arrows are not the slider's: they keep the editor's meaning.
    editor->setAdvancedOpen (false);
    pumpMessages (300);
    focus ("driveKnob");
    setPlain (processor, "trukoDrive", 5.0f);
    pumpMessages (20);
    ui.key (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::altModifier, 0));
    EXPECT_NEAR (getPlain (processor, "trukoDrive"), 5.0f, 1.0e-4f);
}

// Space and Return press the focused button; the footswitch toggles Bypass as one gesture.
TEST_F (KeyboardEditor, SpaceAndReturnPressTheFocusedButton)
{
    focus ("bypassSwitch");
    GestureCounter bypass (processor, "bypassOn");
    ui.key (space);
    EXPECT_EQ (getPlain (processor, "bypassOn"), 1.0f);
    EXPECT_EQ (bypass.begins, 1);
    ui.key (returnKey);
    EXPECT_EQ (getPlain (processor, "bypassOn"), 0.0f);

    focus ("modeSwitch");
    ui.key (space);
    EXPECT_EQ (getPlain (processor, "trukoSwitch"), 1.0f);

    // The "+" opens the advanced panel; its limiter button cycles.
    focus ("advancedButton");
    ui.key (returnKey);
    pumpMessages (300);
    ASSERT_TRUE (control ("advancedPanel").isVisible());
    focus ("limiterModeButton");
    ui.key (space);
    EXPECT_EQ (getPlain (processor, "limiterButton"), 1.0f);
}

// Escape closes the panel opened from the keyboard and gives the focus back to what opened it.
TEST_F (KeyboardEditor, EscapeClosesAPanelAndTheFocusGoesBackToItsOpener)
{
    focus ("infoToggle");
    ui.key (space);
    pumpMessages (300);
    ASSERT_TRUE (control ("infoPanel").isVisible());
    EXPECT_TRUE (handlerOf ("infoToggle").getCurrentState().isExpanded());
    ui.key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (focusedTitle(), "Previous preset");
    ui.key (escape);
    pumpMessages (300);
    EXPECT_FALSE (control ("infoPanel").isVisible());
    EXPECT_EQ (focusedTitle(), "Info");

    focus ("advancedButton");
    ui.key (space);
    pumpMessages (300);
    ASSERT_TRUE (control ("advancedPanel").isVisible());
    focus ("mixKnob");
    ui.key (escape);
    pumpMessages (300);
    EXPECT_FALSE (control ("advancedPanel").isVisible());
    EXPECT_EQ (focusedTitle(), "Advanced settings");
}

// The preset browser from the keyboard alone: it opens on its list, arrows move, Return loads,
// and the preset display then says the new name.
TEST_F (KeyboardEditor, ThePresetBrowserIsDrivenFromTheKeyboardAlone)
{
    focus ("presetButton");
    const auto before = handlerOf ("presetButton").getValueInterface()->getCurrentValueAsString();
    ui.key (returnKey);
    pumpMessages (300);
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    auto* list = dynamic_cast<juce::ListBox*> (focused);
    if (list == nullptr)
        list = focused->findParentComponentOfClass<juce::ListBox>();
    ASSERT_NE (list, nullptr) << "the focus is on " << focusedTitle();

    // Down until a row that is a preset, then Return.
    juce::String loaded;
    for (int i = 0; i < 12 && loaded.isEmpty(); ++i)
    {
        ui.key (down);
        ui.key (returnKey);
        pumpMessages (200);
        const auto now = handlerOf ("presetButton").getValueInterface()->getCurrentValueAsString();
        if (now != before)
            loaded = now;
    }
    EXPECT_TRUE (loaded.isNotEmpty()) << "no preset loaded from the keyboard";

    // Escape closes the browser, and the focus is back on the preset display.
    if (editor->presets().browser() == nullptr)
    {
        ui.key (returnKey);
        pumpMessages (300);
    }
    ui.key (escape);
    pumpMessages (300);
    EXPECT_EQ (editor->presets().browser(), nullptr);
    EXPECT_EQ (focusedTitle(), "Preset");

    // Shift+F10, the menu key, opens it too.
    ui.key (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0));
    pumpMessages (300);
    EXPECT_NE (editor->presets().browser(), nullptr);
    ui.key (escape);
    pumpMessages (300);
    EXPECT_EQ (editor->presets().browser(), nullptr);
}

// A slot's menu opens from the keyboard (Shift+F10), moves with the arrows, and Escape closes
// it with the focus back on the slot.
TEST_F (KeyboardEditor, TheSlotMenuOpensAndClosesFromTheKeyboard)
{
    focus ("slotBButton");
    ui.key (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0));
    pumpMessages (300);
    ASSERT_NE (editor->slots().menu(), nullptr);
    const auto first = focusedTitle();
    EXPECT_NE (first, "Slot B");
    editor->focus().setKeyboardInUse (false); // as if the menu had been opened with the mouse
    ui.key (down);
    EXPECT_NE (focusedTitle(), first) << "the arrows do not move in the menu";
    editor->runTimerTickForTests();
    EXPECT_TRUE (editor->findControl ("focusRing")->isVisible()) << "no ring on the menu's row";
    ui.key (escape);
    pumpMessages (300);
    EXPECT_EQ (editor->slots().menu(), nullptr);
    EXPECT_EQ (focusedTitle(), "Slot B");

    // Space on a slot switches to it.
    ui.key (space);
    pumpMessages (100);
    EXPECT_TRUE (handlerOf ("slotBButton").getCurrentState().isChecked());
}

// The single-key shortcuts mean what they meant, with no control focused and with one focused.
TEST_F (KeyboardEditor, ShortcutsKeepTheirMeaningBesideTheNewKeys)
{
    editor->grabKeyboardFocus();
    ui.key (juce::KeyPress ('b', {}, 'b'));
    EXPECT_EQ (getPlain (processor, "bypassOn"), 1.0f);
    focus ("driveKnob");
    ui.key (juce::KeyPress ('m', {}, 'm'));
    EXPECT_EQ (getPlain (processor, "trukoSwitch"), 1.0f);
}

// The ring follows the focused control at every editor size, and a mouse press hides it.
TEST_F (KeyboardEditor, TheFocusRingSitsOnTheFocusedControlAtEverySize)
{
    for (auto size : { 100, 150, 200 })
    {
        SCOPED_TRACE (size);
        editor->sizes().choose (size);
        pumpMessages (100);
        focus ("levelKnob");
        auto* ring = editor->findControl ("focusRing");
        ASSERT_NE (ring, nullptr);
        EXPECT_TRUE (ring->isVisible());
        auto& knob = control ("levelKnob");
        const auto ringArea = editor->getLocalArea (ring, ring->getLocalBounds());
        const auto knobArea = editor->getLocalArea (&knob, knob.getLocalBounds());
        EXPECT_TRUE (ringArea.contains (knobArea)) << ringArea.toString() << " around " << knobArea.toString();
        EXPECT_LE (ringArea.getWidth(), knobArea.getWidth() + 16);
    }
    ui.click (control ("pedal"));
    EXPECT_FALSE (editor->findControl ("focusRing")->isVisible());
    editor->sizes().choose (100);
}

// What a screen reader outlines on screen follows the editor's size: every element of the tree
// (both panels open) sits where it sat at 100 %, scaled, relative to the editor's corner, and
// the focus ring still surrounds the focused control there.
TEST_F (KeyboardEditor, TheTreesScreenBoundsFollowTheEditorSize)
{
    // The test window as large as the editor at 200 % (a reader leaves out what a window hides).
    auto* window = editor->getParentComponent();
    ASSERT_NE (window, nullptr);
    const auto windowBounds = window->getBounds();
    window->setSize (1100, 1100);
    editor->setAdvancedOpen (true);
    editor->setInfoOpen (true);
    pumpMessages (300);
    auto screenAreas = [&]
    {
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> areas;
        const auto corner = editor->getScreenPosition();
        for (const auto& e : trukotools::accessibilityTree (*editor))
            areas.push_back ({ e.line(), e.handler->getComponent().getScreenBounds() - corner });
        return areas;
    };
    const auto atFull = screenAreas();
    ASSERT_GT (atFull.size(), 30u);
    for (auto size : { 150, 200 })
    {
        SCOPED_TRACE (size);
        editor->sizes().choose (size);
        pumpMessages (200);
        const auto scaled = screenAreas();
        ASSERT_EQ (scaled.size(), atFull.size());
        // The size chosen, unless the screen is too small for it (then the largest that fits).
        const auto scale = (float) editor->getScreenBounds().getWidth() / (float) atFull.front().second.getWidth();
        EXPECT_GT (scale, 1.4f);
        for (size_t i = 0; i < atFull.size(); ++i)
        {
            const auto expected = atFull[i].second.toFloat() * scale;
            const auto area = scaled[i].second.toFloat();
            EXPECT_LE (std::abs (area.getX() - expected.getX()) + std::abs (area.getY() - expected.getY())
                           + std::abs (area.getWidth() - expected.getWidth()) + std::abs (area.getHeight() - expected.getHeight()),
                       4.0f)
                << atFull[i].first << ": " << area.toString() << " instead of " << expected.toString();
        }
    }

    editor->setAdvancedOpen (false);
    editor->setInfoOpen (false);
    for (auto size : { 100, 150, 200 })
    {
        SCOPED_TRACE (size);
        editor->sizes().choose (size);
        pumpMessages (200);
        focus ("driveKnob");
        editor->runTimerTickForTests();
        const auto ring = editor->findControl ("focusRing")->getScreenBounds();
        const auto knob = control ("driveKnob").getScreenBounds();
        EXPECT_TRUE (ring.contains (knob)) << ring.toString() << " around " << knob.toString();
        EXPECT_LE (ring.getWidth(), knob.getWidth() + 32);
    }
    editor->sizes().choose (100);
    window->setBounds (windowBounds);
}

// Tab goes round the save dialog's own field and buttons, and Escape gives the focus back to
// the preset display that opened it.
TEST_F (KeyboardEditor, TabGoesRoundTheSaveDialogAndEscapeReturnsToItsOpener)
{
    focus ("presetButton");
    editor->dialogs().openPresetName ("Save Preset", "Enter a name for the new preset", "My Preset", nullptr);
    ui.settle();
    ASSERT_EQ (editor->dialogs().count(), 1);
    EXPECT_EQ (focusedTitle(), "Preset name");
    editor->focus().setKeyboardInUse (false); // as if the dialog had been opened with the mouse
    juce::StringArray visited;
    for (int i = 0; i < 3; ++i)
    {
        ui.key (juce::KeyPress (juce::KeyPress::tabKey));
        visited.add (focusedTitle());
        if (i == 0)
        {
            // The ring shows which button the keyboard is on.
            editor->runTimerTickForTests();
            auto* ring = editor->findControl ("focusRing");
            auto* button = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_NE (button, nullptr);
            EXPECT_TRUE (ring->isVisible());
            EXPECT_TRUE (editor->getLocalArea (ring, ring->getLocalBounds()).contains (editor->getLocalArea (button, button->getLocalBounds())));
        }
    }
    EXPECT_EQ (visited[2], "Preset name") << visited.joinIntoString (" | ");
    EXPECT_NE (visited[0], visited[1]);
    for (const auto& title : visited)
        EXPECT_TRUE (editor->dialogs().top()->isParentOf (juce::Component::getCurrentlyFocusedComponent()) || title == "Preset name");

    ui.key (escape);
    pumpMessages (100);
    EXPECT_EQ (editor->dialogs().count(), 0);
    EXPECT_EQ (focusedTitle(), "Preset");
}

// An editor taken down while one of its controls has the focus (as some hosts close it, still
// on screen) goes without touching what it has already taken down.
TEST_F (KeyboardEditor, AnEditorClosedWhileAControlHasTheFocusGoesQuietly)
{
    editor->setAdvancedOpen (true);
    pumpMessages (300);
    focus ("mixKnob");
    editor.reset();
    pumpMessages (50);
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent() == nullptr
                   || TestWindow::get().isParentOf (juce::Component::getCurrentlyFocusedComponent()) == false,
               true);
}

//==============================================================================
namespace
{
juce::StringArray toldValues, announcements;
}

// What changes on screen is told to a screen reader: a switched slot, an opened panel, a new
// preset (said aloud too), a setting moved by automation, Auto Level coming on. Each of them has
// a value, which is what a reader on Windows hears change.
TEST_F (KeyboardEditor, ChangesAreToldToAReader)
{
    struct Listening
    {
        Listening()
        {
            toldValues.clear();
            announcements.clear();
            truko::watchReaderNews ({ [] (juce::Component& c) { toldValues.addIfNotAlreadyThere (c.getComponentID()); },
                                      [] (const juce::String& text) { announcements.add (text); } });
        }
        ~Listening() { truko::watchReaderNews ({}); }
    } listening;

    struct Case
    {
        const char* what;
        std::function<void()> act;
        juce::StringArray told;
        bool saidAloud = false;
    };
    editor->setAdvancedOpen (true);
    pumpMessages (300);
    const Case cases[] = {
        { "slot B chosen", [&] { ui.click (control ("slotBButton")); }, { "slotAButton", "slotBButton" } },
        { "info panel opened", [&] { ui.click (control ("infoToggle")); }, { "infoToggle" } },
        { "info panel closed", [&] { ui.key (escape); }, { "infoToggle" } },
        { "next preset", [&] { ui.click (control ("nextPresetButton")); }, { "presetButton" }, true },
        { "limiter mode automated", [&] { setPlain (processor, "limiterButton", 2.0f); }, { "limiterModeButton" } },
        { "delay automated", [&] { setPlain (processor, "msDelayForPhase", 4.0f); }, { "msDelayControl" } },
        { "Auto Level switched on", [&] { setPlain (processor, "autoLevel", 1.0f); }, { "autoLevelReadout" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        toldValues.clear();
        announcements.clear();
        c.act();
        pumpMessagesUntil ([&] { editor->runTimerTickForTests(); for (auto& id : c.told) if (! toldValues.contains (id)) return false; return true; });
        for (auto& id : c.told)
        {
            EXPECT_TRUE (toldValues.contains (id)) << id << " was not told; told: " << toldValues.joinIntoString (", ");
            EXPECT_NE (handlerOf (id.toRawUTF8()).getValueInterface(), nullptr) << id << " has no value to hear change";
        }
        if (c.saidAloud)
        {
            ASSERT_EQ (announcements.size(), 1);
            EXPECT_EQ (handlerOf ("presetButton").getValueInterface()->getCurrentValueAsString(), announcements[0]);
        }
    }
}
