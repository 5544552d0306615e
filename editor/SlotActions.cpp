/*
 * Handles the two slots, A as 0 and B as 1: switching, copying, the clipboard, and the menu
 * callout of a slot button. The processor holds the real active slot; currentSlot is a copy that
 * follow() updates together with the top bar. Actions change the processor first, then call
 * showSlots and flash a button to show the outcome. The menu's entries hold a weak reference and
 * the slot they were opened for, so they work on that slot even if the other one is active.
 */
#include "editor/SlotActions.h"

#include "editor/EditorLayers.h"
#include "editor/FocusKeeper.h"
#include "editor/MessageThreadHold.h"
#include "editor/TopBar.h"
#include "processor/PluginProcessor.h"
#include "presetui/StateMenu.h"
#include "state/StateClipboard.h"

namespace truko
{
namespace
{
constexpr int menuFadeMs = 150;
}

SlotActions::SlotActions (Links l) : links (std::move (l))
{
    // Starts from the processor's active slot, so a newly opened editor shows the slot already in
    // use.
    follow (links.processor.isStateA());
}

SlotActions::~SlotActions()
{
    // The menu box can outlive this object, so it must not keep it as a listener.
    if (auto* c = callout.getComponent())
        c->removeComponentListener (this);
}

void SlotActions::follow (bool slotA)
{
    currentSlot = slotA ? 0 : 1;
    links.topBar.showSlot (currentSlot);
}

void SlotActions::switchTo (int slot)
{
    const auto s = SlotStore::clampSlot (slot);
    if (s == 0)
        links.processor.switchToSlotA();
    else
        links.processor.switchToSlotB();
    // Runs before showSlots, so currentSlot and the top bar already name the new slot when the
    // rest is redrawn.
    follow (s == 0);
    links.showSlots();
    links.layers.refreshZOrder();
}

void SlotActions::switchToOther()
{
    // Asks the processor rather than currentSlot, so the switch is right even if the active slot
    // changed elsewhere.
    switchTo (links.processor.isStateA() ? 1 : 0);
}

void SlotActions::copyActive()
{
    const auto from = links.processor.isStateA() ? 0 : 1;
    auto copied = false;
    try
    {
        // The other slot is 1 - from: 0 gives 1 and 1 gives 0. An exception counts as a refused
        // copy and does not reach the caller.
        copied = links.processor.copySlot (from, 1 - from);
    }
    catch (...)
    {
        copied = false;
    }
    if (copied)
    {
        links.showSlots();
        flashSlot (1 - currentSlot);
    }
    else
    {
        // With -1, flashSlot picks the inactive slot itself: B while A is active.
        flashSlot (-1);
    }
}

void SlotActions::flashSlot (int s)
{
    // The red double flash: over the slot a copy landed in, or (refused) over the other one.
    if (s < 0 || s > 1)
        s = links.processor.isStateA() ? 1 : 0;
    links.layers.flashSlot (links.topBar.slotButton (s));
}

bool SlotActions::copyToClipboard (int s)
{
    return copySlotToClipboard (links.processor.getSlots(), s);
}

bool SlotActions::pasteFromClipboard (int s)
{
    s = SlotStore::clampSlot (s);
    // A refused paste returns before showSlots, and the false result keeps the menu from flashing
    // the button.
    if (! pasteClipboardIntoSlot (links.processor.getSlots(), s))
        return false;
    links.showSlots();
    return true;
}

//==============================================================================
void SlotActions::showMenu (int slot)
{
    if (links.isClosing())
        return;
    const auto b = SlotStore::clampSlot (slot);
    // A menu still open is closed first, which clears callout before the new box is stored in it.
    if (auto* open = callout.getComponent(); open != nullptr && open->isShowing())
        closeMenu();
    links.closeBrowser();

    // Tested once, when the menu opens; a later change of the clipboard does not alter the entry.
    const auto canPaste = links.processor.getSlots().isValidStateSnapshot (StateClipboard::instance().fetch().snapshot);

    juce::WeakReference<SlotActions> weak (this);
    auto menu = std::make_unique<KelStateMenu> (
        b == 0 ? "Copy A to B" : "Copy B to A", canPaste,
        [weak, b]
        {
            // The flash goes to the slot that received the copy, and only if the copy succeeded.
            // The other entries flash the menu's own slot.
            if (auto* self = weak.get(); self != nullptr && self->links.processor.copySlot (b, 1 - b))
            {
                self->links.showSlots();
                self->flashSlot (1 - b);
            }
        },
        [weak, b]
        {
            if (auto* self = weak.get(); self != nullptr && self->copyToClipboard (b))
                self->links.layers.flashButton (self->links.topBar.slotButton (b), 0.3f);
        },
        [weak, b]
        {
            if (auto* self = weak.get(); self != nullptr && self->pasteFromClipboard (b))
                self->links.layers.flashButton (self->links.topBar.slotButton (b), 0.35f);
        },
        [weak, b]
        {
            if (auto* self = weak.get(); self != nullptr && self->links.processor.resetSlotToDefault (b))
            {
                self->links.showSlots();
                self->links.layers.flashButton (self->links.topBar.slotButton (b), 0.3f);
            }
        },
        [weak] { if (auto* self = weak.get()) self->closeMenu(); });
    menu->setTitle (b == 0 ? "Slot A menu" : "Slot B menu");
    menu->onKeyboardUse = [weak] { if (auto* self = weak.get()) self->links.focus.setKeyboardInUse (true); };
    menu->setSize (160, 128);

    opener = links.focus.keyboardOpener();
    links.focus.setCalloutOpener (opener);
    auto& editor = links.editor;
    auto& button = links.topBar.slotButton (b);
    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : &editor;
    // The button's bounds are relative to its parent, so they are converted to the editor's
    // coordinates. The target is raised 12 pixels: a button at y 40 is aimed at as if at y 28.
    const auto area = editor.getLocalArea (parent, juce::Rectangle<int> (button.getX(), button.getY() - 12, button.getWidth(), button.getHeight()));
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (menu), area, &editor);
    if (&box.getLookAndFeel() != &links.calloutLookAndFeel)
        box.setLookAndFeel (&links.calloutLookAndFeel);
    box.setDismissalMouseClicksAreAlwaysConsumed (false);
    box.setTitle (b == 0 ? "Slot A" : "Slot B");
    box.addComponentListener (this);
    // Made transparent first, so the menu fades in from nothing instead of appearing at full
    // strength.
    box.setAlpha (0.0f);
    links.layers.animator().fadeIn (&box, menuFadeMs);

    callout = &box;
    calloutIdentity = &box;
    links.layers.refreshZOrder(); // an open dialog stays above the menu
}

void SlotActions::closeMenu()
{
    // Without a message manager nothing can be posted or dismissed, so this comes before
    // everything else.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (! mayTouchComponents())
    {
        if (! links.isClosing())
        {
            juce::WeakReference<SlotActions> weak (this);
            juce::MessageManager::callAsync ([weak] { if (auto* self = weak.get()) self->closeMenu(); });
        }
        return;
    }
    const auto wasOpen = callout != nullptr;
    if (auto* c = callout.getComponent())
    {
        auto& animator = links.layers.animator();
        // Stops a fade-in where it stands, without jumping to its end.
        animator.cancelAnimation (c, false);
        // Removed before the box is hidden, so a close made here does not also run the component
        // callbacks, which would return the focus a second time.
        c->removeComponentListener (this);
        c->setInterceptsMouseClicks (false, false);
        // While closing there is no time for a fade: the box lets go of the look and feel and is
        // dismissed at once.
        if (links.isClosing())
        {
            c->setLookAndFeel (nullptr);
            c->dismiss();
        }
        else
        {
            // The animator fades a snapshot of the box, which must be taken while the box is still
            // showing; the box itself can then be hidden straight away.
            if (c->isShowing())
                animator.animateComponent (c, c->getBounds(), 0.0f, menuFadeMs, true, 1.0, 1.0);
            c->setVisible (false);
            juce::Component::SafePointer<juce::CallOutBox> safeCallout (c);
            // The box is dismissed after the 150 ms fade. The callback captures only the safe
            // pointer, so it works even if this object is gone, and does nothing if the box is.
            juce::Timer::callAfterDelay (menuFadeMs, [safeCallout]
            {
                if (auto* box = safeCallout.getComponent())
                {
                    box->setLookAndFeel (nullptr);
                    box->dismiss();
                }
            });
        }
    }
    callout = nullptr;
    // wasOpen was read before callout was cleared; closing when no menu is open leaves the focus
    // where it is.
    if (wasOpen && ! links.isClosing())
        links.focus.returnFocusTo (std::exchange (opener, nullptr));
}

void SlotActions::componentVisibilityChanged (juce::Component& c)
{
    if (! links.isClosing() && dynamic_cast<juce::CallOutBox*> (&c) != nullptr)
        scheduleCalloutClosed();
}

void SlotActions::componentBeingDeleted (juce::Component& c)
{
    // While the editor closes, neither the focus nor the closed callback matters any more.
    if (links.isClosing())
        return;
    // Being deleted, the box is no longer a CallOutBox to the safe pointer: compare addresses.
    if (&c == calloutIdentity)
    {
        callout = nullptr;
        calloutIdentity = nullptr;
        // Closed from inside (Escape, a click outside): the keyboard goes back to the slot.
        juce::WeakReference<SlotActions> weak (this);
        // Waits 20 ms for the box to finish being deleted. Taking opener now leaves the member
        // free for a menu opened in the meantime.
        juce::Timer::callAfterDelay (20, [weak, to = std::exchange (opener, nullptr)]
        {
            if (auto* self = weak.get(); self != nullptr && ! self->links.isClosing())
                self->links.focus.returnFocusTo (to);
        });
    }
    scheduleCalloutClosed();
}

void SlotActions::scheduleCalloutClosed()
{
    juce::WeakReference<SlotActions> weak (this);
    // Delayed, so the callback runs after the box has finished its own notification, and only if
    // this object still exists.
    juce::Timer::callAfterDelay (1, [weak] { if (auto* self = weak.get(); self != nullptr && self->links.onCalloutClosed) self->links.onCalloutClosed(); });
}

void SlotActions::release()
{
    closeMenu();
}
} // namespace truko
