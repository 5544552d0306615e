// The editor's A/B side: slot buttons, the slot keys shown, copy commands and the state menu.

#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "presetui/StateMenu.h"
#include "state/StateClipboard.h"

namespace
{
// Sets the fade-in, the fade-out and the delay before a hidden menu is dismissed, so changing it
// keeps the three in step.
constexpr int menuFadeMs = 150;

} // namespace

// The processor changes slot first, then the two buttons and currentSlot, and only then is the
// display refreshed, so the refresh finds the new slot in place. After clamping, 0 means A and any
// other value means B.
void VantosTrukoAudioProcessorEditor::switchToSlot (int slot)
{
    const auto s = truko::SlotStore::clampSlot (slot);
    if (s == 0)
        processorRef.switchToSlotA();
    else
        processorRef.switchToSlotB();
    topBar.slotAButton.setSelected (s == 0);
    topBar.slotBButton.setSelected (s == 1);
    currentSlot = s;
    showSlots();
    refreshZOrder();
}

void VantosTrukoAudioProcessorEditor::copyActiveSlot()
{
    const auto from = processorRef.isStateA() ? 0 : 1;
    auto copied = false;
    try
    {
        // The target is the other slot: with A active, from is 0 and 1 - from is 1; with B active
        // it is the reverse.
        copied = processorRef.copySlot (from, 1 - from);
    }
    catch (...)
    {
        // An exception counts as a failed copy, so it goes no further than this method and the
        // display is not refreshed.
        copied = false;
    }
    if (copied)
    {
        showSlots();
        flashSlotButton (1 - currentSlot);
    }
    else
    {
        flashSlotButton (-1);
    }
}

bool VantosTrukoAudioProcessorEditor::isSlotDirty (int s) const noexcept
{
    return processorRef.getSlots().isSlotDirty (s);
}

void VantosTrukoAudioProcessorEditor::showSlots()
{
    // What a slot shows comes from the slot itself (see PresetNavigator): only the display is
    // brought up to date.
    updatePresetDisplay();
    repaint();
}

void VantosTrukoAudioProcessorEditor::flashSlotButton (int s)
{
    // An index outside 0 and 1 stands for the slot that is not active: with A active, -1 becomes 1
    // and B's button flashes.
    if (s < 0 || s > 1)
        s = processorRef.isStateA() ? 1 : 0;
    flashOverlayOver (slotButton (s), juce::Colour (0xFFB84444), 0.4f, 2);
}

bool VantosTrukoAudioProcessorEditor::copyStateToClipboard (int s)
{
    return truko::copySlotToClipboard (processorRef.getSlots(), s);
}

bool VantosTrukoAudioProcessorEditor::pasteStateFromClipboard (int s)
{
    s = truko::SlotStore::clampSlot (s);
    // A refused paste returns before the display is touched, and the caller uses the result to
    // decide whether to flash the button.
    if (! truko::pasteClipboardIntoSlot (processorRef.getSlots(), s))
        return false;
    showSlots();
    return true;
}

//==============================================================================
void VantosTrukoAudioProcessorEditor::showStateMenu (int slot, juce::Component& button)
{
    if (isClosing)
        return;
    const auto b = truko::SlotStore::clampSlot (slot);
    if (auto* open = stateMenuCallout.getComponent(); open != nullptr && open->isShowing())
        closeStateMenu();
    closePresetBrowser();

    // Decided once, as the menu opens; a later change of the clipboard does not alter it, so the
    // paste callback still checks its own result.
    const auto canPaste = processorRef.getSlots().isValidStateSnapshot (truko::StateClipboard::instance().fetch().snapshot);

    // The menu's callbacks can run after the editor is gone, so each tests this pointer before
    // using it. They hold b by value and act on the slot whose menu was opened, even if it is not
    // the active one.
    juce::Component::SafePointer<VantosTrukoAudioProcessorEditor> safeThis (this);
    auto menu = std::make_unique<truko::KelStateMenu> (
        b == 0 ? "Copy A to B" : "Copy B to A", canPaste,
        [safeThis, b]
        {
            if (safeThis != nullptr && safeThis->processorRef.copySlot (b, 1 - b))
            {
                safeThis->showSlots();
                safeThis->flashSlotButton (1 - b);
            }
        },
        [safeThis, b]
        {
            if (safeThis != nullptr && safeThis->copyStateToClipboard (b))
                safeThis->flashButton (safeThis->slotButton (b), 0.3f);
        },
        [safeThis, b]
        {
            if (safeThis != nullptr && safeThis->pasteStateFromClipboard (b))
                safeThis->flashButton (safeThis->slotButton (b), 0.35f);
        },
        [safeThis, b]
        {
            if (safeThis != nullptr && safeThis->processorRef.resetSlotToDefault (b))
            {
                safeThis->showSlots();
                safeThis->flashButton (safeThis->slotButton (b), 0.3f);
            }
        },
        [safeThis] { if (safeThis != nullptr) safeThis->closeStateMenu(); });
    menu->setSize (160, 128);

    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    // The button's position is relative to its parent, so it is converted to editor coordinates.
    // The area sits 12 pixels higher than the button: a top edge at 40 becomes 28.
    const auto area = getLocalArea (parent, juce::Rectangle<int> (button.getX(), button.getY() - 12, button.getWidth(), button.getHeight()));
    auto& callout = juce::CallOutBox::launchAsynchronously (std::move (menu), area, this);
    if (&callout.getLookAndFeel() != calloutLookAndFeel.get())
        callout.setLookAndFeel (calloutLookAndFeel.get());
    callout.setDismissalMouseClicksAreAlwaysConsumed (false);
    callout.addComponentListener (this);
    // The animator's fadeIn skips a component that is already visible and fully opaque, so the
    // alpha must be zero first.
    callout.setAlpha (0.0f);
    panelAnimator.fadeIn (&callout, menuFadeMs);

    stateMenuCallout = &callout;
    refreshZOrder(); // an open dialog stays above the menu
}

void VantosTrukoAudioProcessorEditor::closeStateMenu()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    if (! runsOnMessageThread (&VantosTrukoAudioProcessorEditor::closeStateMenu))
        return;
    if (auto* callout = stateMenuCallout.getComponent())
    {
        panelAnimator.cancelAnimation (callout, false);
        // Removed before the callout is hidden, so the editor gets no listener calls from its own
        // closing.
        callout->removeComponentListener (this);
        callout->setInterceptsMouseClicks (false, false);
        if (isClosing)
        {
            // The look and feel is detached before dismissal because the callout is deleted later,
            // by which time the closing editor may have released it. No fade or timer is started
            // here.
            callout->setLookAndFeel (nullptr);
            callout->dismiss();
        }
        else
        {
            // The fade runs on a snapshot standing in for the callout, which is why the real one
            // can be hidden at once.
            if (callout->isShowing())
                panelAnimator.animateComponent (callout, callout->getBounds(), 0.0f, menuFadeMs, true, 1.0, 1.0);
            callout->setVisible (false);
            juce::Component::SafePointer<juce::CallOutBox> safeCallout (callout);
            // The callback holds only a safe pointer to the callout and nothing of the editor, so
            // either may be gone when it runs.
            juce::Timer::callAfterDelay (menuFadeMs, [safeCallout]
            {
                if (auto* c = safeCallout.getComponent())
                {
                    c->setLookAndFeel (nullptr);
                    c->dismiss();
                }
            });
        }
    }
    // Cleared without waiting for the delayed dismissal, so a new menu can open during the fade
    // and a second close finds nothing to do.
    stateMenuCallout = nullptr;
}
