/*
 * Builds a popup of four stacked buttons for copying, pasting and resetting a state. The
 * constructor ties each button to one of the given actions, and a click runs that action and then
 * onClose. Focus goes to the first usable row, and the arrow keys move it from there, wrapping
 * around and skipping disabled rows.
 */
#include "presetui/StateMenu.h"

#include "presetui/Fonts.h"

namespace truko
{
KelStateMenu::KelStateMenu (const juce::String& firstRowLabel, bool canPaste, std::function<void()> copyToOther,
                            std::function<void()> copyState, std::function<void()> pasteState,
                            std::function<void()> resetState, std::function<void()> close)
    : onClose (std::move (close))
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // Texts and actions are matched by position, and the code below addresses rows by number (2 is
    // paste), so a new order has to be carried through all of them.
    const juce::String texts[] = { firstRowLabel, "Copy state", "Paste state", "Reset to default" };
    std::function<void()> actions[] = { std::move (copyToOther), std::move (copyState), std::move (pasteState), std::move (resetState) };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = rows[(size_t) i];
        b = std::make_unique<BarButton> (texts[i], montserratMedium (18.0f));
        b->setDrawOutline (false);
        b->setForceWhiteText (true);
        b->setTextJustification (juce::Justification::centredLeft);
        b->setTextInset (16);
        b->setHoverBackground (true);
        b->setCornerRadius (12.0f);
        makeKeyboardReachable (*b);
        AccessibleDescription d;
        d.role = juce::AccessibilityRole::menuItem;
        d.title = texts[i];
        // An accessibility press goes through the button's own click and so reaches the same
        // onClick as the mouse.
        d.press = [button = b.get()] { button->triggerClick(); };
        b->accessible.describe (*b, std::move (d));
        juce::Component::SafePointer<KelStateMenu> safeThis (this);
        // A row whose action is empty still closes the menu.
        b->onClick = [safeThis, action = std::move (actions[i])]
        {
            if (action)
                action();
            if (safeThis != nullptr && safeThis->onClose)
                safeThis->onClose();
        };
        addAndMakeVisible (*b);
    }
    // Only the outer ends are rounded, so the rows read as one block. The size below is four rows
    // of 32.
    rows[0]->setRoundedCorners (true, true, false, false);
    rows[1]->setRoundedCorners (false, false, false, false);
    rows[2]->setRoundedCorners (false, false, false, false);
    rows[2]->setEnabled (canPaste);
    rows[3]->setRoundedCorners (false, false, true, true);
    setSize (160, 128);
}

KelStateMenu::~KelStateMenu()
{
    // Click handlers are dropped first, so no row can run its action while the menu is being torn
    // down.
    for (auto& b : rows)
        b->onClick = nullptr;
}

void KelStateMenu::focusGained (FocusChangeType)
{
    for (auto& b : rows)
        if (b->isEnabled() && b->isShowing())
        {
            b->grabKeyboardFocus();
            return;
        }
}

bool KelStateMenu::keyPressed (const juce::KeyPress& key)
{
    // Only the plain arrow keys match; with a modifier held, the key is left to others.
    const auto down = key == juce::KeyPress (juce::KeyPress::downKey);
    if (! down && key != juce::KeyPress (juce::KeyPress::upKey))
        return false;
    if (onKeyboardUse)
        onKeyboardUse();
    auto current = -1;
    for (int i = 0; i < 4; ++i)
        if (rows[(size_t) i]->hasKeyboardFocus (false))
            current = i;
    for (int n = 1; n <= 4; ++n)
    {
        // Without a focused row, Down starts from -1 and reaches row 0, and Up starts from 0 and
        // reaches row 3. Adding 8 keeps the sum from going negative before the remainder is taken.
        // From row 1 with paste disabled, Down tries (1 + 1 + 8) % 4 = 2, skips it and lands on 3.
        const auto i = ((current < 0 ? (down ? -1 : 0) : current) + (down ? n : -n) + 8) % 4;
        if (rows[(size_t) i]->isEnabled())
        {
            rows[(size_t) i]->grabKeyboardFocus();
            break;
        }
    }
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> KelStateMenu::createAccessibilityHandler()
{
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::popupMenu;
    d.title = getTitle();
    return makeDescribedHandler (*this, std::move (d));
}

void KelStateMenu::resized()
{
    auto y = 0;
    for (auto& b : rows)
    {
        // A row gets what is left if the menu is too low: a height of 100 gives 32, 32, 32 and 4.
        const auto h = std::max (0, std::min (getHeight() - y, 32));
        b->setBounds (0, y, getWidth(), h);
        y += h;
    }
}
} // namespace truko
