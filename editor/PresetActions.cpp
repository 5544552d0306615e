/*
 * Runs the preset side of the editor: the name in the top bar, the browser callout, and loading,
 * stepping, saving and deleting. Loads chosen in the browser, stepped to, or following a save or
 * delete all go through load(), which points the current slot at the key, loads the file and
 * redraws the bar. Dialog answers and browser callbacks come later, so they hold a weak reference
 * and do nothing once this object is gone. JUCE deletes the browser box, so callout and opener are
 * updated both in closeBrowser() and when the box closes from inside.
 */
#include "editor/PresetActions.h"

#include "editor/EditorDialogs.h"
#include "editor/EditorLayers.h"
#include "editor/FocusKeeper.h"
#include "editor/MessageThreadHold.h"
#include "editor/TopBar.h"

namespace truko
{
namespace
{
// Found by position, not by a stored code: result code 1 reads the first row, so the rows must
// stay in the order of the codes.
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

// The navigator is built from the links member, since l has already been moved from; links must
// therefore stay declared before navigator.
PresetActions::PresetActions (Links l) : links (std::move (l)), navigator (links.library, links.slots) {}

PresetActions::~PresetActions()
{
    // The box can outlive this object, and would otherwise call a listener that no longer exists.
    if (auto* c = callout.getComponent())
        c->removeComponentListener (this);
}

//==============================================================================
void PresetActions::refreshList()
{
    navigator.refresh();
    presetList.clear();
    for (const auto& key : navigator.keys())
        presetList.push_back ({ key, key });
}

// A key that cannot be split is shown whole, and an empty one as "Default", so the bar is not left
// blank.
void PresetActions::showCurrent()
{
    const auto slot = links.currentSlot();
    const auto key = navigator.shownKey (slot);
    const auto split = splitPresetKey (key);
    auto name = split.ok ? split.name : key;
    if (name.isEmpty())
        name = "Default";
    links.topBar.showPreset (name, links.slots.isSlotDirty (slot));
}

void PresetActions::resetBarHover()
{
    auto& bar = links.topBar;
    // The mouse position is in screen coordinates; a null source component makes getLocalPoint
    // convert from the screen to the bar.
    bar.resetHover (bar.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt()));
}

//==============================================================================
void PresetActions::toggleBrowser()
{
    if (links.isClosing())
        return;
    const auto now = juce::Time::getMillisecondCounter();
    if (callout != nullptr)
    {
        closeBrowser();
        // The click that closes the browser must not open it again, so opening is refused for 220
        // ms. Closed at 1000, the guard is 1220: a call at 1100 gives -120 and is ignored, one at
        // 1220 gives 0 and opens.
        reopenGuard = now + 220;
        return;
    }
    // The signed difference keeps the comparison right when the 32-bit millisecond counter wraps,
    // which a plain "now < reopenGuard" would not.
    if ((juce::int32) (now - reopenGuard) < 0)
        return;
    juce::WeakReference<PresetActions> weak (this);
    juce::MessageManager::callAsync ([weak]
    {
        // Between the post and this call the editor may have begun to close, or another call may
        // have opened the browser, so the conditions are tested again.
        auto* self = weak.get();
        if (self == nullptr || self->links.isClosing() || self->callout != nullptr)
            return;
        if ((juce::int32) (juce::Time::getMillisecondCounter() - self->reopenGuard) < 0)
            return;
        self->showBrowser();
    });
}

void PresetActions::showBrowser()
{
    if (links.isClosing())
        return;
    // The slot menu goes first, so that the two callouts are not open together.
    links.closeStateMenu();

    const auto currentKey = navigator.shownKey (links.currentSlot());
    // The content gets the address of categoryExpanded, which belongs to this object, so the map
    // is the same one each time a browser is built.
    auto content = std::make_unique<TrukoPresetCalloutContent> (buildBrowserRows (presetList, currentKey), &categoryExpanded,
                                                                ! isFactoryKey (currentKey));
    juce::WeakReference<PresetActions> weak (this);
    content->onPresetChosen = [weak] (const juce::String& key) { if (auto* self = weak.get()) self->load (key); };
    content->onSavePreset = [weak] { if (auto* self = weak.get()) self->saveAs(); };
    content->onDeletePreset = [weak] { if (auto* self = weak.get()) self->deleteCurrent(); };
    content->onCloseBrowser = [weak] { if (auto* self = weak.get()) self->closeBrowser(); };

    // Taken before the box is launched, because the box takes the keyboard and the earlier holder
    // could no longer be found.
    opener = links.focus.keyboardOpener();
    links.focus.setCalloutOpener (opener);
    auto& bar = links.topBar;
    bar.setMenuHoverLock (true);
    bar.lightPresetButtons();

    auto& editor = links.editor;
    const auto visible = (int) content->getVisibleRows().size();
    // Up to 13 rows the height follows the row count plus 8 pixels; from 14 rows on it stays at
    // 400.
    content->setSize (TrukoPresetCalloutContent::width,
                      visible <= 13 ? TrukoPresetCalloutContent::rowHeight * visible + 8 : 400);
    // Ownership moves into the box below, so the plain pointer is saved first for the anchor calls
    // that follow.
    auto* contentPtr = content.get();
    const auto previous = editor.getLocalArea (&bar, bar.previousButton().getBounds());
    const auto display = editor.getLocalArea (&bar, bar.presetDisplay().getBounds());
    // The target is a strip one pixel high under the preset display, starting 80 pixels left of
    // the previous button: a button at x 200 puts it at x 120.
    const juce::Rectangle<int> area (previous.getX() - 80, display.getBottom(), TrukoPresetCalloutContent::width, 1);
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), area, &editor);
    box.setLookAndFeel (&links.calloutLookAndFeel);
    box.setDismissalMouseClicksAreAlwaysConsumed (false);
    box.setTitle ("Presets");
    box.addComponentListener (this);

    const juce::Point<int> topLeft (previous.getX() - 80, display.getBottom() + 6);
    // The anchor has to be in the coordinates of the box's parent; without a parent the editor's
    // own coordinates are used.
    const juce::Point<int> anchor = box.getParentComponent() != nullptr ? box.getParentComponent()->getLocalPoint (&editor, topLeft) : topLeft;
    contentPtr->setAnchor (anchor);
    contentPtr->placeCalloutAtAnchor ({ 1, 16 }); // the framework may still move the box while it lays out

    links.layers.animator().fadeIn (&box, 150);
    callout = &box;
    // The safe pointer reads null once deletion begins, so the bare address is kept beside it for
    // componentBeingDeleted to recognise the box.
    calloutIdentity = &box;
    links.layers.refreshZOrder();
}

void PresetActions::closeBrowser()
{
    // When components may not be touched here, the whole close is posted to the message thread;
    // during closing it is dropped instead.
    if (! mayTouchComponents())
    {
        if (! links.isClosing())
        {
            juce::WeakReference<PresetActions> weak (this);
            juce::MessageManager::callAsync ([weak] { if (auto* self = weak.get()) self->closeBrowser(); });
        }
        return;
    }
    const auto wasOpen = callout != nullptr;
    if (auto* c = callout.getComponent())
    {
        links.layers.animator().cancelAnimation (c, true);
        // With the listener removed before dismiss(), neither component callback runs for this
        // close, and the focus is returned once, by the code below. The look and feel is detached
        // because the box is deleted only later.
        c->removeComponentListener (this);
        c->setLookAndFeel (nullptr);
        c->dismiss();
    }
    callout = nullptr;
    links.topBar.setMenuHoverLock (false);
    if (links.isClosing())
        return;
    juce::WeakReference<PresetActions> weak (this);
    juce::Timer::callAfterDelay (1, [weak] { if (auto* self = weak.get(); self != nullptr && ! self->links.isClosing()) self->resetBarHover(); });
    // The exchange empties opener at once, so a second close cannot send the focus back again. If
    // no browser was open, the focus is left alone.
    if (wasOpen)
        juce::Timer::callAfterDelay (20, [weak, to = std::exchange (opener, nullptr)]
        {
            if (auto* self = weak.get(); self != nullptr && ! self->links.isClosing())
                self->links.focus.returnFocusTo (to);
        });
}

void PresetActions::componentVisibilityChanged (juce::Component& c)
{
    // A box dismissed from inside is hidden before it is deleted. Both events schedule the closed
    // callback, so onCalloutClosed can run twice for one closing and has to tolerate that.
    if (! links.isClosing() && dynamic_cast<juce::CallOutBox*> (&c) != nullptr)
        scheduleCalloutClosed();
}

void PresetActions::componentBeingDeleted (juce::Component& c)
{
    if (links.isClosing())
        return;
    // Being deleted, the box is no longer a CallOutBox to the safe pointer: compare addresses.
    if (&c == calloutIdentity)
    {
        callout = nullptr;
        calloutIdentity = nullptr;
        // Closed from inside (Escape, a click outside): the keyboard goes back to where it was.
        juce::WeakReference<PresetActions> weak (this);
        juce::Timer::callAfterDelay (20, [weak, to = std::exchange (opener, nullptr)]
        {
            if (auto* self = weak.get(); self != nullptr && ! self->links.isClosing())
                self->links.focus.returnFocusTo (to);
        });
    }
    scheduleCalloutClosed();
}

void PresetActions::scheduleCalloutClosed()
{
    juce::WeakReference<PresetActions> weak (this);
    juce::Timer::callAfterDelay (1, [weak] { if (auto* self = weak.get(); self != nullptr && self->links.onCalloutClosed) self->links.onCalloutClosed(); });
}

void PresetActions::afterCalloutClosed()
{
    if (links.isClosing())
        return;
    auto* box = callout.getComponent();
    // The callout that closed may have been the slot menu; while the browser is still showing, its
    // buttons keep their hover lock.
    if (box == nullptr || ! box->isShowing())
        links.topBar.setMenuHoverLock (false);
    resetBarHover();
}

void PresetActions::release()
{
    // Once isClosing() holds, closeBrowser() still dismisses the box but starts no timers.
    closeBrowser();
}

//==============================================================================
void PresetActions::load (const juce::String& requestedKey)
{
    const auto key = links.library.resolvePresetKey (requestedKey);
    // Read once, so that both path writes below go to the same slot.
    const auto slot = links.currentSlot();
    // A key with no preset behind it changes nothing in the slot; only the bar is redrawn.
    if (! exists (key))
    {
        showCurrent();
        return;
    }
    const auto file = links.library.keyToFile (key);

    closeBrowser();
    // Written before the load and again after it, so the slot ends on this key whatever the load
    // does to the path.
    links.slots.setSlotPresetPath (slot, key);
    links.library.loadPresetFile (file);
    links.slots.setSlotPresetPath (slot, key);

    auto& display = links.topBar.presetDisplay();
    links.layers.flashPresetDisplay (display);
    if (auto* bar = dynamic_cast<BarButton*> (&display))
        bar->setHoverTarget (0.0f);

    showCurrent();
    links.layers.refreshZOrder();
    // A screen reader says which preset is now loaded.
    const auto split = splitPresetKey (navigator.shownKey (slot));
    announce (split.ok ? split.name : key);
}

void PresetActions::step (int direction)
{
    // An empty key means the navigator has nowhere to step, and the current preset stays.
    if (const auto key = navigator.stepFrom (links.currentSlot(), direction); key.isNotEmpty())
        load (key);
}

void PresetActions::saveAs()
{
    juce::String initial ("My Preset");
    const auto key = navigator.shownKey (links.currentSlot());
    // A user preset offers its own name again, which makes saving over it quick; a factory preset
    // or none offers "My Preset".
    if (key.isNotEmpty() && ! isFactoryKey (key))
    {
        const auto split = splitPresetKey (key);
        initial = split.ok ? split.name : key;
        if (initial.isEmpty())
            initial = "My Preset";
    }
    juce::WeakReference<PresetActions> weak (this);
    links.dialogs.openPresetName ("Save Preset", "Enter a name for the new preset", initial,
                                  [weak] (int result, const juce::String& text)
                                  {
                                      if (auto* self = weak.get())
                                          self->onNameEntered (result, text);
                                  });
}

void PresetActions::onNameEntered (int result, const juce::String& text)
{
    if (result != 1)
        return;
    // The cleaned name is used for the existence check, the question and the save, so the file
    // asked about is the file written.
    const auto name = sanitisePresetName (text);
    if (name.isEmpty())
    {
        showSaveResult ((int) PresetError::invalidName);
        return;
    }
    if (! links.library.userPresetFile (name).existsAsFile())
    {
        saveNamed (name);
        return;
    }
    juce::WeakReference<PresetActions> weak (this);
    links.dialogs.openConfirm ("Overwrite Preset", "\"" + name + "\" already exists. Overwrite it?", "Overwrite", "Cancel",
                               [weak, name] (int answer)
                               {
                                   if (auto* self = weak.get(); self != nullptr && answer == 1)
                                       self->saveNamed (name);
                               });
}

void PresetActions::saveNamed (const juce::String& name)
{
    const auto result = links.library.saveUserPreset (name);
    if (result.ok())
    {
        // The list is read again before loading, so the navigator already knows the new key when
        // load() shows it.
        refreshList();
        load ("User/" + name);
        return;
    }
    showSaveResult ((int) result.code);
}

void PresetActions::showSaveResult (int code)
{
    // Codes start at 1 and the table at 0: code 3 reads row 2, "No Write Access". A code outside
    // the table gets the general title with no text.
    if (code >= 1 && code <= (int) std::size (saveMessages))
        links.dialogs.openConfirm (saveMessages[code - 1].title, saveMessages[code - 1].text, "OK", {}, nullptr);
    else
        links.dialogs.openConfirm ("Save Failed", {}, "OK", {}, nullptr);
}

void PresetActions::deleteCurrent()
{
    const auto key = navigator.shownKey (links.currentSlot());
    // Having no preset and having a factory preset are both answered with a notice, so the delete
    // question is asked only for other keys.
    if (key.isEmpty())
    {
        links.dialogs.openConfirm ("Delete Preset", "No preset selected. Select a preset to delete.", "OK", {}, nullptr);
        return;
    }
    if (isFactoryKey (key))
    {
        links.dialogs.openConfirm ("Delete Preset", "Factory presets cannot be deleted.", "OK", {}, nullptr);
        return;
    }
    juce::WeakReference<PresetActions> weak (this);
    links.dialogs.openConfirm ("Delete Preset", "Are you sure you want to permanently delete\n\"" + key + "\"?", "Delete", "Cancel",
                               [weak] (int result)
                               {
                                   if (auto* self = weak.get())
                                       self->onDeleteConfirmed (result);
                               });
}

void PresetActions::onDeleteConfirmed (int result)
{
    if (result != 1)
        return;
    const auto key = navigator.shownKey (links.currentSlot());
    links.library.deletePresetFile (key);   // refuses anything outside the user presets
    refreshList();
    // An empty key resolved by the library gives the default, so the slot moves on to a preset
    // instead of keeping the deleted key.
    load (defaultKey());
}
} // namespace truko
