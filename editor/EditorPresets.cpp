// The editor's preset side: the list, the top-bar display, the browser and the preset actions.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "presetui/PresetBrowser.h"

namespace
{
using namespace truko;

// Title and text of one failure message. The table below is read at the result code minus one, so
// its rows must stay in the numeric order of the codes, starting with code 1.
struct SaveMessage
{
    const char* title;
    const char* text;
};

// What the user is told for each result code of a save.
const SaveMessage saveMessages[] = {
    { "Invalid Name", "That preset name is not valid on macOS/Windows. Remove reserved characters or trailing dots/spaces." },
    { "Preset Folder Error", "The preset folder could not be created." },
    { "No Write Access", "This preset location is not writable. Check folder permissions." },
    { "Temporary File Error", "A temporary preset file could not be created." },
    { "Write Error", "The preset data could not be written to disk." },
    { "Commit Error", "The preset file could not replace the target file." },
    { "Save Failed", "The preset could not be saved." },
};
} // namespace

//==============================================================================
void VantosTrukoAudioProcessorEditor::loadPresetList()
{
    // The navigator is refreshed before its keys are read, otherwise the list would be rebuilt
    // from the old ones. The browser's rows come from this list, so it has to be reloaded after a
    // save or a delete.
    navigator->refresh();
    presetList.clear();
    for (const auto& key : navigator->keys())
        presetList.push_back ({ key, key });
}

bool VantosTrukoAudioProcessorEditor::presetKeyExists (const juce::String& key) const
{
    return presetLibrary != nullptr && presetLibrary->presetExists (key);
}

juce::String VantosTrukoAudioProcessorEditor::resolvedPresetKey (const juce::String& key) const
{
    // Without a library there is nothing to resolve against, and the answer is the plain key
    // "Default".
    return presetLibrary != nullptr ? presetLibrary->resolvePresetKey (key) : juce::String ("Default");
}

juce::String VantosTrukoAudioProcessorEditor::defaultPresetKey()
{
    // The empty key leaves the choice of the default to the library's own resolving.
    return resolvedPresetKey ({});
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::updatePresetDisplay()
{
    const auto slot = currentSlot.load();
    const auto key = navigator->shownKey (slot);

    const auto split = splitPresetKey (key);
    // A key that does not split is shown whole, and an empty name reads "Default", so the display
    // is never blank.
    auto name = split.ok ? split.name : key;
    if (name.isEmpty())
        name = "Default";
    topBar.showPreset (name, isSlotDirty (slot));
}

void VantosTrukoAudioProcessorEditor::setMenuHoverLock (bool on)
{
    topBar.setMenuHoverLock (on);
}

void VantosTrukoAudioProcessorEditor::resetBarHover()
{
    // The mouse position is in screen coordinates; the null source tells getLocalPoint to convert
    // from the screen to the top bar.
    topBar.resetHover (topBar.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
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
        // For 220 ms after this close, further toggles are ignored. A close at 1000 sets the guard
        // to 1220: a toggle at 1100 gives -120 and is dropped, one at 1220 gives 0 and may open.
        presetCalloutReopenGuard = now + 220;
        return;
    }
    // The signed difference stays right when the 32-bit millisecond counter wraps. A close at
    // 4294967280 puts the guard at 204, and the difference is still -220, not a huge positive
    // number.
    if ((juce::int32) (now - presetCalloutReopenGuard) < 0)
        return;
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    // Opening waits until the current message has been handled. By then the editor may be gone or
    // closing, or an earlier queued toggle may have opened the browser, so every condition is
    // tested again; two quick toggles therefore open one browser.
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
    closeStateMenu();

    const auto currentKey = navigator->shownKey (currentSlot.load());
    auto content = std::make_unique<TrukoPresetCalloutContent> (buildBrowserRows (presetList, currentKey), &categoryExpanded,
                                                                ! isFactoryKey (currentKey));
    // The callout owns the content and is deleted on its own schedule, so each callback checks
    // that the editor still exists.
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    content->onPresetChosen = [safeThis] (const juce::String& key) { if (safeThis != nullptr) safeThis->loadPresetFromKey (key); };
    content->onSavePreset = [safeThis] { if (safeThis != nullptr) safeThis->savePresetAs(); };
    content->onDeletePreset = [safeThis] { if (safeThis != nullptr) safeThis->deleteCurrentPreset(); };
    content->onCloseBrowser = [safeThis] { if (safeThis != nullptr) safeThis->closePresetBrowser(); };

    // Stays on until closePresetBrowser releases it.
    setMenuHoverLock (true);
    topBar.lightPresetButtons();

    // Up to 13 rows the box is as high as its rows plus 8 pixels; from 14 rows on the height is
    // fixed at 400.
    const auto visible = (int) content->getVisibleRows().size();
    content->setSize (TrukoPresetCalloutContent::width,
                      visible <= 13 ? TrukoPresetCalloutContent::rowHeight * visible + 8 : 400);
    // Kept because the content is moved into the callout below but still has to be given its
    // anchor afterwards.
    auto* contentPtr = content.get();
    const juce::Rectangle<int> area (topBar.prevPresetButton.getX() - 80, topBar.presetButton.getBottom(), TrukoPresetCalloutContent::width, 1);
    auto& callout = juce::CallOutBox::launchAsynchronously (std::move (content), area, this);
    callout.setLookAndFeel (calloutLookAndFeel.get());
    callout.setDismissalMouseClicksAreAlwaysConsumed (false);
    callout.addComponentListener (this);

    // The box belongs 80 pixels left of the previous-preset button and 6 below the preset button.
    // The point is computed in the editor's coordinates, then converted to those of the callout's
    // parent, if it has one.
    const juce::Point<int> topLeft (topBar.prevPresetButton.getX() - 80, topBar.presetButton.getBottom() + 6);
    const juce::Point<int> anchor = callout.getParentComponent() != nullptr
                                        ? callout.getParentComponent()->getLocalPoint (this, topLeft) : topLeft;
    contentPtr->setAnchor (anchor);
    contentPtr->placeCalloutAtAnchor ({ 1, 16 }); // the framework may still move the box while it lays out

    panelAnimator.fadeIn (&callout, 150);
    presetCallout = &callout;
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::closePresetBrowser()
{
    // Nothing below runs when this check fails, as components may only be touched on the message
    // thread.
    if (! runsOnMessageThread (&VantosTrukoAudioProcessorEditor::closePresetBrowser))
        return;
    if (auto* callout = presetCallout.getComponent())
    {
        // The box is released before it is dismissed: its fade ends, the editor stops listening so
        // the dismissal does not call back here, and it lets go of the look-and-feel the editor
        // supplied, because the box is deleted only later.
        panelAnimator.cancelAnimation (callout, true);
        callout->removeComponentListener (this);
        callout->setLookAndFeel (nullptr);
        callout->dismiss();
    }
    // Also reached when no callout is open, so the hover lock is released on every close.
    presetCallout = nullptr;
    setMenuHoverLock (false);
    if (! isClosing)
    {
        juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
        // The hover is worked out again just after this call has finished, from where the mouse is
        // then.
        juce::Timer::callAfterDelay (1, [safeThis] { if (safeThis != nullptr && ! safeThis->isClosing) safeThis->resetBarHover(); });
    }
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::loadPresetFromKey (const juce::String& requestedKey)
{
    if (presetLibrary == nullptr)
        return;
    const auto key = resolvedPresetKey (requestedKey);
    const auto slot = currentSlot.load();
    // An unknown preset changes neither the slot nor the sound; only the display is brought up to
    // date.
    if (! presetKeyExists (key))
    {
        updatePresetDisplay();
        return;
    }
    const auto file = presetLibrary->keyToFile (key);

    closePresetBrowser();
    // The slot gets its key before the load and again after it, so whatever the load does to the
    // slot's path, the chosen key is what stands when the display is updated below.
    processorRef.getSlots().setSlotPresetPath (slot, key);
    presetLibrary->loadPresetFile (file);

    updateLimiterButton();
    updateFilterAndPhaseButtons();
    updateChannelModeButton();
    processorRef.getSlots().setSlotPresetPath (slot, key);

    presetFlashOverlay.setBounds (topBar.presetButton.getBounds());
    presetFlashOverlay.toFront (false);
    presetFlashOverlay.flash (50, 300, 0.4f, 1);
    presetFlashOverlay.toFront (false);
    topBar.presetButton.setHoverTarget (0.0f);

    updatePresetDisplay();
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::stepPreset (int direction)
{
    if (presetLibrary == nullptr)
        return;
    // An empty key means the navigator has nothing to step to, and the current preset stays.
    if (const auto key = navigator->stepFrom (currentSlot.load(), direction); key.isNotEmpty())
        loadPresetFromKey (key);
}

void VantosTrukoAudioProcessorEditor::savePresetAs()
{
    // A user preset offers its own name, so confirming it unchanged leads to the overwrite
    // question. A factory preset, no preset or an empty name offers "My Preset".
    juce::String initial ("My Preset");
    const auto key = navigator->shownKey (currentSlot.load());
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
    // Only 1 means confirmed; any other result ends the save without a message.
    if (result != 1 || presetLibrary == nullptr)
        return;
    // The cleaned name, not the typed one, is used from here on: for the file check, the question
    // and the save. If nothing is left of it, the user is told the name is invalid.
    const auto name = sanitisePresetName (text);
    if (name.isEmpty())
    {
        showSaveResult ((int) PresetError::invalidName);
        return;
    }
    if (! presetLibrary->userPresetFile (name).existsAsFile())
    {
        savePresetNamed (name);
        return;
    }
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    // The answer comes later, so the name is captured by value. Nothing is written unless the
    // answer is 1.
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
        // The list is reloaded so the browser's next rows include the new file. Loading it then
        // ties the current slot to it: the name "Lead" becomes the key "User/Lead".
        loadPresetList();
        loadPresetFromKey ("User/" + name);
        return;
    }
    showSaveResult ((int) result.code);
}

void VantosTrukoAudioProcessorEditor::showSaveResult (int code)
{
    // The table has seven rows: code 1 reads row 0, "Invalid Name", and code 7 reads row 6. A code
    // outside 1 to 7, such as 0 or 8, gets the bare "Save Failed" title instead of reading past
    // the table.
    if (code >= 1 && code <= (int) std::size (saveMessages))
        openConfirmDialog (saveMessages[code - 1].title, saveMessages[code - 1].text, "OK", {}, nullptr);
    else
        openConfirmDialog ("Save Failed", {}, "OK", {}, nullptr);
}

void VantosTrukoAudioProcessorEditor::deleteCurrentPreset()
{
    const auto key = navigator->shownKey (currentSlot.load());
    // Both refusals come before the question, so the user is asked to confirm only for a key that
    // is neither empty nor a factory one.
    if (key.isEmpty())
    {
        openConfirmDialog ("Delete Preset", "No preset selected. Select a preset to delete.", "OK", {}, nullptr);
        return;
    }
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
    const auto key = navigator->shownKey (currentSlot.load());
    presetLibrary->deletePresetFile (key);   // refuses anything outside the user presets
    // The list is rebuilt without the deleted preset, then the default is loaded so the slot does
    // not go on naming a file that is gone.
    loadPresetList();
    loadPresetFromKey (defaultPresetKey());
}
