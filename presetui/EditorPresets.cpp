// The editor's preset side: the list, the top-bar display, the browser and the preset actions.

#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"
#include "presetui/PresetBrowser.h"

namespace
{
using namespace truko;

// The empty File is tested first, so a key that maps to no path counts as a missing preset.
bool existsAsFile (const juce::File& f)
{
    return f != juce::File() && f.existsAsFile();
}

int naturalCompare (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b);
}
} // namespace

//==============================================================================
void VantosTrukoAudioProcessorEditor::loadPresetList()
{
    // Without a library this returns before presetListLoaded is set, so the functions that load
    // the list on demand will try again next time.
    if (presetLibrary == nullptr)
        return;
    presetList.clear();
    auto root = presetLibrary->getPresetRoot();
    // When the preset root is not a directory, the folder that would hold the key "Default" is
    // listed instead.
    if (! root.isDirectory())
        root = presetLibrary->keyToFile ("Default").getParentDirectory();
    if (root.isDirectory())
    {
        auto keys = listPresetKeys (root);
        std::vector<juce::String> sorted (keys.begin(), keys.end());
        // Natural comparison puts "Pad 2" before "Pad 10", and lower-casing keeps capitals from
        // splitting the order. Keys that compare equal stay in the order listPresetKeys gave them.
        std::stable_sort (sorted.begin(), sorted.end(), [] (const juce::String& a, const juce::String& b)
                          { return naturalCompare (a.toLowerCase(), b.toLowerCase()) < 0; });
        // The full key stands in for the display name here; showPresetBrowser works out the short
        // names when it groups the entries.
        for (auto& key : sorted)
            presetList.push_back ({ key, key });
    }
    // Set even when no folder was found, so an empty list also counts as loaded. After a save or a
    // delete the list is re-read by calling this function directly, without looking at the flag.
    presetListLoaded = true;
}

// Looks at the disk rather than at presetList, so an entry whose file has gone since the list was
// read is reported as missing.
bool VantosTrukoAudioProcessorEditor::presetKeyExists (const juce::String& key) const
{
    if (presetLibrary == nullptr || key.isEmpty())
        return false;
    return existsAsFile (presetLibrary->keyToFile (key));
}

// Tries the two fixed keys, then the first listed preset still on disk. The last resort is the
// bare text "Default", which need not have a file behind it, so callers must still check.
juce::String VantosTrukoAudioProcessorEditor::defaultPresetKey()
{
    if (! presetListLoaded)
        loadPresetList();
    for (auto* candidate : { "Factory/Default", "Default" })
        if (presetKeyExists (candidate))
            return candidate;
    for (auto& entry : presetList)
        if (presetKeyExists (entry.key))
            return entry.key;
    return "Default";
}

// Gives both slots a non-empty key. It uses presetList as it stands and does not load it, and it
// changes only the keys: no preset is loaded here.
void VantosTrukoAudioProcessorEditor::checkSlotKeysAtConstruction()
{
    juce::String fallback = "Default";
    if (! presetList.empty())
    {
        auto find = [this] (auto&& predicate) -> const PresetListEntry*
        {
            for (auto& e : presetList)
                if (predicate (e.key))
                    return &e;
            return nullptr;
        };
        // Each pass searches the whole list before a weaker rule is tried, so list order matters
        // only within one rule. With "Bass/A", "Default" and "Factory/Lead" listed, the second
        // pass picks "Default" although "Bass/A" comes first.
        const PresetListEntry* pick = find ([] (const juce::String& k) { return k.equalsIgnoreCase ("Factory/Default"); });
        if (pick == nullptr) pick = find ([] (const juce::String& k) { return k.equalsIgnoreCase ("Default"); });
        if (pick == nullptr) pick = find ([] (const juce::String& k) { return k.startsWithIgnoreCase ("Factory/"); });
        if (pick == nullptr) pick = &presetList.front();
        fallback = pick->key;
    }
    for (int s = 0; s < 2; ++s)
    {
        // An empty key and "Default" in any case both count as no real choice: " default " becomes
        // "Factory/Default" when that is listed.
        auto key = slotPresetKey[s].trim();
        if (key.isEmpty() || key.equalsIgnoreCase ("Default"))
            key = fallback;
        // The fallback came from the list, so it is checked against the disk like a key the slot
        // already had. Without a library nothing can be checked and the key is kept.
        if (presetLibrary != nullptr && ! presetKeyExists (key))
        {
            if (presetKeyExists ("Factory/Default")) key = "Factory/Default";
            else if (presetKeyExists ("Default")) key = "Default";
            else if (! presetList.empty()) key = presetList.front().key;
            else key = "Default";
        }
        if (key.trim().isEmpty())
            key = "Default";
        slotPresetKey[s] = key;
    }
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::updatePresetDisplay()
{
    if (! presetListLoaded)
        loadPresetList();
    // The slot is read once, so the key and the dirty flag below belong to the same slot even if
    // currentSlot changes meanwhile.
    const auto slot = currentSlot.load();
    auto key = slotPresetKey[slot];
    if (! presetList.empty())
    {
        // A slot whose preset file has disappeared moves to the default here, so a plain display
        // refresh can change the slot's key.
        if (key.isEmpty() || ! presetKeyExists (key))
            key = defaultPresetKey();
    }
    else
    {
        key = "Default";
    }
    // The corrected key is written back so that stepping, saving and deleting work on the preset
    // the bar shows.
    slotPresetKey[slot] = key;

    // A key that splits shows its name part alone; one that does not is shown whole.
    const auto split = splitPresetKey (key);
    auto name = split.ok ? split.name : key;
    if (name.isEmpty())
        name = "Default";
    const auto dirty = slotDirty[slot];
    presetButton.getProperties().set ("presetName", name);
    presetButton.getProperties().set ("presetDirty", dirty);
    presetButton.setButtonText (" " + name + " " + (dirty ? "*" : ""));
    presetButton.repaint();
}

// Switched on while the preset browser is open and off again in closePresetBrowser, for all three
// preset buttons together.
void VantosTrukoAudioProcessorEditor::setMenuHoverLock (bool on)
{
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        b->getProperties().set ("menuHoverLock", on);
}

// Undoes the hover that showPresetBrowser forces on all three buttons. A button the mouse is
// really over keeps it, so it does not flicker when the browser closes.
void VantosTrukoAudioProcessorEditor::resetBarHover()
{
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        if (! b->getBounds().contains (mouse))
            b->setHoverTarget (0.0f);
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::togglePresetBrowser()
{
    if (isClosing)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    if (presetCallout != nullptr)
    {
        closePresetBrowser();
        // For the next 220 ms a further toggle is ignored, so the click that closed the browser
        // cannot open it again at once.
        presetCalloutReopenGuard = now + 220;
        return;
    }
    // The signed difference keeps working when the millisecond counter wraps. With now at
    // 0xFFFFFFF0 the guard wraps to 204, yet now minus guard is still -220 and blocks; a direct
    // comparison would let the click through.
    if ((juce::int32) (now - presetCalloutReopenGuard) < 0)
        return;
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    // Opening waits for a later message, and by then the editor may be gone or closing, or the
    // browser already open. That is why the tests are repeated inside.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis == nullptr || safeThis->isClosing || safeThis->presetCallout != nullptr)
            return;
        if ((juce::int32) (juce::Time::getMillisecondCounter() - safeThis->presetCalloutReopenGuard) < 0)
            return;
        safeThis->showPresetBrowser();
    });
}

void VantosTrukoAudioProcessorEditor::showPresetBrowser()
{
    if (isClosing)
        return;
    if (! presetListLoaded)
        loadPresetList();
    closeStateMenu();

    const auto currentKey = slotPresetKey[currentSlot.load()];
    // Keys that split go under their category with the short name; the rest keep their list entry
    // and end up under "User Presets".
    std::map<juce::String, std::vector<PresetListEntry>> groups;
    std::vector<PresetListEntry> ungrouped;
    for (auto& entry : presetList)
    {
        const auto split = splitPresetKey (entry.key);
        if (split.ok)
            groups[split.category].push_back ({ entry.key, split.name });
        else
            ungrouped.push_back (entry);
    }
    for (auto& [category, entries] : groups)
    {
        const auto factoryGroup = category == "Factory";
        std::stable_sort (entries.begin(), entries.end(), [factoryGroup] (const PresetListEntry& a, const PresetListEntry& b)
        {
            if (factoryGroup)
            {
                // Only in the Factory group does "Factory/Default" jump to the top. When neither
                // or both entries are the default, the natural name order decides, which keeps the
                // comparison consistent for the sort.
                const auto aDefault = a.key == "Factory/Default", bDefault = b.key == "Factory/Default";
                if (aDefault != bDefault)
                    return aDefault;
            }
            return naturalCompare (a.name.toLowerCase(), b.name.toLowerCase()) < 0;
        });
    }
    std::stable_sort (ungrouped.begin(), ungrouped.end(), [] (const PresetListEntry& a, const PresetListEntry& b)
                      { return naturalCompare (a.key, b.key) < 0; });
    // With nothing to list, one row is made from the current key, so the browser still shows what
    // the slot refers to.
    if (groups.empty() && ungrouped.empty())
    {
        const auto key = currentKey.isEmpty() ? juce::String ("Factory/Default") : currentKey;
        const auto split = splitPresetKey (key);
        ungrouped.push_back ({ key, split.ok ? split.name : key });
    }

    std::vector<juce::String> categories;
    for (auto& [category, entries] : groups)
        categories.push_back (category);
    // The map orders its keys by plain comparison, which puts "Bank 10" before "Bank 2", so the
    // categories are sorted again in natural order.
    std::stable_sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b)
                      { return naturalCompare (a.toLowerCase(), b.toLowerCase()) < 0; });
    // The rotation moves Factory to the front and shifts those before it by one, keeping their
    // order: Bass, Drums, Factory, Pads becomes Factory, Bass, Drums, Pads.
    if (auto it = std::find (categories.begin(), categories.end(), juce::String ("Factory")); it != categories.end())
        std::rotate (categories.begin(), it, it + 1);

    std::vector<BrowserRow> rows;
    for (auto& category : categories)
    {
        // The header carries the unchanged category as its key, because categoryExpanded is looked
        // up by that; the upper-case text is for display.
        rows.push_back ({ BrowserRow::header, category, category.toUpperCase(), false });
        for (auto& entry : groups[category])
            rows.push_back ({ BrowserRow::preset, entry.key, entry.name, entry.key == currentKey });
    }
    if (! ungrouped.empty())
    {
        const juce::String userHeader ("User Presets");
        rows.push_back ({ BrowserRow::header, userHeader, userHeader.toUpperCase(), false });
        for (auto& entry : ungrouped)
            rows.push_back ({ BrowserRow::preset, entry.key, entry.name, entry.key == currentKey });
    }
    rows.push_back ({ BrowserRow::separator, {}, {}, false });
    rows.push_back ({ BrowserRow::saveAction, {}, "Save Preset", false });
    rows.push_back ({ BrowserRow::deleteAction, {}, "Delete Current Preset", false });

    // Visible rows: preset rows only under expanded headers.
    int visible = 0;
    // The state of the last header applies to the preset rows after it, so rows must stay grouped
    // under their headers. A category not yet in categoryExpanded counts as expanded, and
    // separator and action rows count even after a collapsed group.
    auto expandedNow = true;
    for (auto& row : rows)
    {
        if (row.kind == BrowserRow::header)
        {
            const auto it = categoryExpanded.find (row.key);
            expandedNow = it == categoryExpanded.end() || it->second;
        }
        if (row.kind != BrowserRow::preset || expandedNow)
            ++visible;
    }

    // The rows are moved away here, so the visible count has to be taken before. The content gets
    // a pointer to the editor's own categoryExpanded, not a copy, so that map must outlive it. The
    // last argument is false for a factory preset, which cannot be deleted.
    auto content = std::make_unique<TrukoPresetCalloutContent> (std::move (rows), &categoryExpanded, ! isFactoryKey (currentKey));
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    // Each callback goes through the SafePointer, so one that arrives after the editor is deleted
    // does nothing.
    content->onPresetChosen = [safeThis] (const juce::String& key) { if (safeThis != nullptr) safeThis->loadPresetFromKey (key); };
    content->onSavePreset = [safeThis] { if (safeThis != nullptr) safeThis->savePresetAs(); };
    content->onDeletePreset = [safeThis] { if (safeThis != nullptr) safeThis->deleteCurrentPreset(); };
    content->onCloseBrowser = [safeThis] { if (safeThis != nullptr) safeThis->closePresetBrowser(); };

    setMenuHoverLock (true);
    for (auto* b : { &prevPresetButton, &presetButton, &nextPresetButton })
        b->setHoverTarget (1.0f);

    // Up to 13 visible rows get their exact height plus 8; longer lists stop at a fixed 400.
    content->setSize (TrukoPresetCalloutContent::width,
                      visible <= 13 ? TrukoPresetCalloutContent::rowHeight * visible + 8 : 400);
    // Ownership passes to the callout below, so a plain pointer is kept for the setAnchor call.
    auto* contentPtr = content.get();
    const juce::Rectangle<int> area (prevPresetButton.getX() - 80, presetButton.getBottom(), TrukoPresetCalloutContent::width, 1);
    auto& callout = juce::CallOutBox::launchAsynchronously (std::move (content), area, this);
    callout.setLookAndFeel (calloutLookAndFeel.get());
    callout.setDismissalMouseClicksAreAlwaysConsumed (false);
    callout.addComponentListener (this);

    const juce::Point<int> topLeft (prevPresetButton.getX() - 80, presetButton.getBottom() + 6);
    // The position is worked out in the editor's coordinates but must be set in those of the
    // callout's parent.
    const juce::Point<int> anchor = callout.getParentComponent() != nullptr
                                        ? callout.getParentComponent()->getLocalPoint (this, topLeft) : topLeft;
    callout.setTopLeftPosition (anchor);
    contentPtr->setAnchor (anchor);
    juce::Component::SafePointer<juce::CallOutBox> safeCallout (&callout);
    // The callout places itself from the area it was given. Setting the position now and again
    // after 1 and 16 ms overrides any placement it makes in between; the SafePointer covers a
    // callout closed by then.
    for (auto delay : { 1, 16 })
        juce::Timer::callAfterDelay (delay, [safeCallout, anchor] { if (safeCallout != nullptr) safeCallout->setTopLeftPosition (anchor); });

    panelAnimator.fadeIn (&callout, 150);
    // This pointer is what togglePresetBrowser tests to tell open from closed.
    presetCallout = &callout;
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::closePresetBrowser()
{
    // Components may be touched only on the message thread, so a call from another thread posts
    // itself there and returns.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        if (! isClosing)
        {
            juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
            juce::MessageManager::callAsync ([safeThis] { if (safeThis != nullptr) safeThis->closePresetBrowser(); });
        }
        return;
    }
    if (auto* callout = presetCallout.getComponent())
    {
        // The callout can outlive dismiss() for a moment, so its ties to this editor are cut
        // first: the animation, the listener and the look-and-feel, which the editor holds.
        panelAnimator.cancelAnimation (callout, true);
        callout->removeComponentListener (this);
        callout->setLookAndFeel (nullptr);
        callout->dismiss();
    }
    // Cleared at once, so the browser counts as closed before the callout is actually deleted.
    presetCallout = nullptr;
    setMenuHoverLock (false);
    if (! isClosing)
    {
        juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
        juce::Timer::callAfterDelay (1, [safeThis] { if (safeThis != nullptr && ! safeThis->isClosing) safeThis->resetBarHover(); });
    }
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::loadPresetFromKey (const juce::String& requestedKey)
{
    if (presetLibrary == nullptr)
        return;
    auto key = requestedKey.trim();
    if (key.isEmpty())
        key = defaultPresetKey();
    auto file = presetLibrary->keyToFile (key);
    // A missing file falls back to "Factory/Default", then to "Default". The second step runs only
    // if the first found nothing, and key and file change together so they keep naming the same
    // preset.
    if (! existsAsFile (file))
    {
        if (key != "Factory/Default" && existsAsFile (presetLibrary->keyToFile ("Factory/Default")))
        {
            key = "Factory/Default";
            file = presetLibrary->keyToFile (key);
        }
        if (! existsAsFile (file) && key != "Default" && existsAsFile (presetLibrary->keyToFile ("Default")))
        {
            key = "Default";
            file = presetLibrary->keyToFile (key);
        }
    }
    const auto slot = currentSlot.load();
    // No usable file at all: the slot is reset and the display updated, but no parameter changes.
    if (! existsAsFile (file))
    {
        slotPresetKey[slot] = "Default";
        slotDirty[slot] = false;
        updatePresetDisplay();
        return;
    }

    closePresetBrowser();
    auto* bypass = processorRef.parameters.getParameter (ParamIDs::bypassOn);
    // Read before the load, because the preset file may carry its own bypass value.
    const auto bypassWasOn = bypass != nullptr && bypass->getValue() > 0.5f;

    // The key is stored in the editor and in the processor's slots before the load and again after
    // it, so the requested key stands whatever the load does to either.
    slotPresetKey[slot] = key;
    processorRef.getSlots().setSlotPresetPath (slot, key);
    presetLibrary->loadPresetFile (file);

    // Loading a preset never changes the bypass.
    const auto wanted = bypassWasOn ? 1.0f : 0.0f;
    // The host is notified only if the load really changed the value.
    if (bypass != nullptr && bypass->getValue() != wanted)
        bypass->setValueNotifyingHost (wanted);

    updateLimiterButton();
    updateFilterAndPhaseButtons();
    updateChannelModeButton();
    slotPresetKey[slot] = key;
    processorRef.getSlots().setSlotPresetPath (slot, key);

    presetFlashOverlay.setBounds (presetButton.getBounds());
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.flash (50, 300, 0.4f, 1);
    presetFlashOverlay.toFront (false);
    presetButton.setHoverTarget (0.0f);

    refreshSlotMirror (slot);
    updatePresetDisplay();
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::stepPreset (int direction)
{
    if (! presetListLoaded)
        loadPresetList();
    // An empty list must stop here, since the wrap below divides by its size.
    if (presetLibrary == nullptr || presetList.empty())
        return;
    const auto n = (int) presetList.size();
    auto key = slotPresetKey[currentSlot.load()].trim();
    if (key.isEmpty())
        key = presetList.front().key;
    // A key that is not in the list counts as the first entry, so stepping forward from it loads
    // the second.
    auto i = 0;
    for (int j = 0; j < n; ++j)
        if (presetList[(size_t) j].key == key)
        {
            i = j;
            break;
        }
    // The remainder of a negative number is negative in C++, hence the added n. With 5 presets,
    // one step back from 0 gives -1, then 4, the last entry; one step on from 4 gives 0.
    const auto target = (((i + direction) % n) + n) % n;
    loadPresetFromKey (presetList[(size_t) target].key);
}

void VantosTrukoAudioProcessorEditor::savePresetAs()
{
    if (! presetListLoaded)
        loadPresetList();
    // A user preset offers its own name, which makes saving over it quick. A factory preset or an
    // empty key offers "My Preset".
    juce::String initial ("My Preset");
    const auto key = slotPresetKey[currentSlot.load()].trim();
    if (key.isNotEmpty() && ! isFactoryKey (key))
    {
        const auto split = splitPresetKey (key);
        initial = split.ok ? split.name : key;
        if (initial.isEmpty())
            initial = "My Preset";
    }
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    openPresetNameDialog ("Save Preset", "Enter a name for the new preset", initial,
                          [safeThis] (int result, const juce::String& text)
                          {
                              if (safeThis != nullptr)
                                  safeThis->onPresetNameEntered (result, text);
                          });
}

void VantosTrukoAudioProcessorEditor::onPresetNameEntered (int result, const juce::String& text)
{
    // Only 1 means confirmed; a cancelled dialog ends here and saves nothing.
    if (result != 1 || presetLibrary == nullptr)
        return;
    const auto name = sanitisePresetName (text);
    if (name.isEmpty())
    {
        openConfirmDialog ("Invalid Name",
                           "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces.",
                           "OK", {}, nullptr);
        return;
    }
    // The test uses the sanitised name, the same one that is saved, so two spellings that reduce
    // to one file still lead to the overwrite question.
    if (! existsAsFile (presetLibrary->userPresetFile (name)))
    {
        savePresetNamed (name);
        return;
    }
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    // The answer comes after this function has returned, so the closure keeps its own copy of the
    // name.
    openConfirmDialog ("Overwrite Preset", "\"" + name + "\" already exists. Overwrite it?", "Overwrite", "Cancel",
                       [safeThis, name] (int answer)
                       {
                           if (answer == 1 && safeThis != nullptr)
                               safeThis->savePresetNamed (name);
                       });
}

void VantosTrukoAudioProcessorEditor::savePresetNamed (const juce::String& name)
{
    if (presetLibrary == nullptr)
        return;
    const auto result = presetLibrary->saveUserPreset (name);
    if (result.ok())
    {
        // The list is re-read before loading, so that stepping and the browser know the new file;
        // loading it then makes it the slot's current preset.
        loadPresetList();
        loadPresetFromKey ("User/" + name);
        return;
    }
    struct Message { const char* title; const char* text; };
    // Indexed by the result code minus one, so the order must follow the codes: code 3 shows "No
    // Write Access". Adding a code means adding a row and widening the range test below.
    static const Message messages[] = {
        { "Invalid Name", "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces." },
        { "Preset Folder Error", "The preset folder could not be created." },
        { "No Write Access", "This preset location is not writable. Check folder permissions." },
        { "Temporary File Error", "A temporary preset file could not be created." },
        { "Write Error", "The preset data could not be written to disk." },
        { "Commit Error", "The preset file could not replace the target file." },
        { "Save Failed", "The preset could not be saved." },
    };
    const auto code = (int) result.code;
    // A code outside the table still gets a dialog, with a title and no text.
    if (code >= 1 && code <= 7)
        openConfirmDialog (messages[code - 1].title, messages[code - 1].text, "OK", {}, nullptr);
    else
        openConfirmDialog ("Save Failed", {}, "OK", {}, nullptr);
}

void VantosTrukoAudioProcessorEditor::deleteCurrentPreset()
{
    if (! presetListLoaded)
        loadPresetList();
    const auto key = slotPresetKey[currentSlot.load()];
    if (key.isEmpty())
    {
        openConfirmDialog ("Delete Preset", "No preset selected. Select a preset to delete.", "OK", {}, nullptr);
        return;
    }
    // Factory presets are turned away before the question is asked, so the user never confirms
    // something that cannot happen.
    if (isFactoryKey (key))
    {
        openConfirmDialog ("Delete Preset", "Factory presets cannot be deleted.", "OK", {}, nullptr);
        return;
    }
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    openConfirmDialog ("Delete Preset", "Are you sure you want to permanently delete\n\"" + key + "\"?", "Delete", "Cancel",
                       [safeThis] (int result)
                       {
                           if (safeThis != nullptr)
                               safeThis->onDeleteConfirmed (result);
                       });
}

void VantosTrukoAudioProcessorEditor::onDeleteConfirmed (int result)
{
    if (result != 1 || presetLibrary == nullptr)
        return;
    const auto key = slotPresetKey[currentSlot.load()];
    presetLibrary->deletePresetFile (key);   // refuses anything outside the user presets
    // The list must be re-read before a replacement is picked, or its first entry could be the
    // preset just deleted.
    loadPresetList();
    juce::String replacement ("Default");
    if (existsAsFile (presetLibrary->keyToFile ("Factory/Default")))
        replacement = "Factory/Default";
    else if (existsAsFile (presetLibrary->keyToFile ("Default")))
        replacement = "Default";
    else if (! presetList.empty())
        replacement = presetList.front().key;
    // Loading the replacement at once keeps the slot from pointing at a deleted file.
    loadPresetFromKey (replacement);
}
