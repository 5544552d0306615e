/*
 * Sorts a flat list of preset keys into grouped rows and shows them as a foldable list inside a
 * callout. buildBrowserRows fixes the order; the content component keeps its result in allRows and
 * derives visibleRows from it each time a category folds or unfolds, so the row numbers the list
 * hands over index visibleRows and go stale at every rebuild. Clicks, Return and Space end in
 * activateRow, which toggles a category or runs a callback and then closes the browser. The list
 * box carries two separate marks, the mouse's hoveredRow and the keyboardCursor flag, and row
 * painting reads both.
 */
#include "presetui/PresetBrowser.h"

#include "presetui/Accessibility.h"
#include "presetui/Fonts.h"
#include "state/PresetManager.h"

namespace truko
{
// The category ends at the first slash and the name starts after the last one, so
// "Factory/Keys/Soft" gives "Factory" and "Soft". A key with no slash, a leading slash or nothing
// after its first slash comes back empty. "A/B/" does fill in the category but leaves the name
// empty, so test ok before using either part.
SplitKey splitPresetKey (const juce::String& key)
{
    SplitKey result;
    const auto slash = key.indexOfChar ('/');
    if (slash <= 0 || slash >= key.length() - 1)
        return result;
    result.category = key.substring (0, slash);
    result.name = key.fromLastOccurrenceOf ("/", false, false);
    result.ok = result.category.isNotEmpty() && result.name.isNotEmpty();
    return result;
}

std::vector<BrowserRow> buildBrowserRows (const std::vector<PresetListEntry>& presetList, const juce::String& currentKey)
{
    // The full key travels with each entry, since the shortened name alone can't identify a
    // preset: two keys may end in the same name.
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
        // Natural order compares runs of digits as numbers and ignores case here, so "Pad 2" comes
        // before "Pad 10". In Factory the default preset wins before names are compared; the test
        // for aDefault != bDefault keeps the comparison consistent when neither or both are the
        // default.
        std::stable_sort (entries.begin(), entries.end(), [factoryGroup] (const PresetListEntry& a, const PresetListEntry& b)
        {
            if (factoryGroup)
            {
                const auto aDefault = a.key == defaultPresetKey, bDefault = b.key == defaultPresetKey;
                if (aDefault != bDefault)
                    return aDefault;
            }
            return a.name.compareNatural (b.name, false) < 0;
        });
    }
    std::stable_sort (ungrouped.begin(), ungrouped.end(), [] (const PresetListEntry& a, const PresetListEntry& b)
                      { return a.key.compareNatural (b.key) < 0; });
    // With nothing to list, one row is made from the current key, or from the default key if that
    // is empty too. It goes in with the ungrouped entries and so appears under the user header,
    // whatever its category. When currentKey is empty, the row isn't marked as current, because
    // the mark below compares against currentKey itself.
    if (groups.empty() && ungrouped.empty())
    {
        const auto key = currentKey.isEmpty() ? juce::String (defaultPresetKey) : currentKey;
        const auto split = splitPresetKey (key);
        ungrouped.push_back ({ key, split.ok ? split.name : key });
    }

    // The map iterates in its own plain string order, so the category names are sorted again in
    // natural order without regard to case.
    std::vector<juce::String> categories;
    for (auto& [category, entries] : groups)
        categories.push_back (category);
    std::stable_sort (categories.begin(), categories.end(), [] (const juce::String& a, const juce::String& b)
                      { return a.compareNatural (b, false) < 0; });
    // Rotating moves Factory to the front and leaves the others in their order: Bass, Factory,
    // Lead becomes Factory, Bass, Lead.
    if (auto it = std::find (categories.begin(), categories.end(), juce::String ("Factory")); it != categories.end())
        std::rotate (categories.begin(), it, it + 1);

    // A header's key is the category name as written, and only its label is in capitals. The fold
    // flags are stored under the key, so changing how labels look doesn't lose them.
    std::vector<BrowserRow> rows;
    for (auto& category : categories)
    {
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
    return rows;
}
} // namespace truko

namespace KelDialog
{
HoverListBox::HoverListBox (const juce::String& name, juce::ListBoxModel* listModel) : juce::ListBox (name, listModel)
{
    attachToContent();
}

HoverListBox::~HoverListBox()
{
    if (auto* content = listenedContent.getComponent())
        content->removeMouseListener (this);
}

// The rows are child components that receive the mouse events themselves, so the list listens to
// the viewport's content and everything nested in it. Calling this again is cheap and never
// registers twice for the same content; if the content was replaced, the listener moves over to
// the new one.
void HoverListBox::attachToContent()
{
    auto* content = getViewport() != nullptr ? getViewport()->getViewedComponent() : nullptr;
    if (content == listenedContent.getComponent())
        return;
    if (auto* old = listenedContent.getComponent())
        old->removeMouseListener (this);
    listenedContent = content;
    if (content != nullptr)
        content->addMouseListener (this, true);
}

// The base class lays out its viewport first, then the listener is checked against the content
// that is there now.
void HoverListBox::resized()
{
    juce::ListBox::resized();
    attachToContent();
}

void HoverListBox::track (const juce::MouseEvent& e)
{
    // The event may come from any row component, so its position is first converted to the list's
    // coordinates.
    const auto p = e.getEventRelativeTo (this).getPosition();
    auto row = -1;
    if (p.x < getWidth() && getViewport() != nullptr)
    {
        // Adds the scroll offset and takes off the viewport's own top edge. With rows 28 high,
        // scrolled by 56 and the viewport at 0, a pointer at y = 30 gives (30 + 56) / 28 = row 3.
        // The divisor is kept at 1 or more, and a result past the model's last row counts as no
        // row.
        row = (p.y + getViewport()->getViewPositionY() - getViewport()->getY()) / std::max (1, getRowHeight());
        if (getModel() == nullptr || row >= getModel()->getNumRows() || row < 0)
            row = -1;
    }
    // Most moves stay within a row, so nothing is repainted until the row changes; then just the
    // old and new rows are.
    if (row == hoveredRow)
        return;
    const auto old = hoveredRow;
    hoveredRow = row;
    repaintRow (old);
    repaintRow (row);
}

bool HoverListBox::keyPressed (const juce::KeyPress& key)
{
    // The selection is read before the base class handles the key, as that is what moves it. The
    // first key the list accepts turns the keyboard mark on even if the selection stays put, for
    // instance Down on the last row; otherwise the user would see no sign of where the keyboard
    // is.
    const auto before = getSelectedRow();
    if (! juce::ListBox::keyPressed (key))
        return false;
    if (getSelectedRow() != before || ! keyboardCursor)
    {
        keyboardCursor = true;
        repaintRow (before);
        repaintRow (getSelectedRow());
    }
    return true;
}

void HoverListBox::mouseMove (const juce::MouseEvent& e)
{
    // The first mouse move after keyboard use takes the mark away. The whole list is repainted
    // because the marked row needn't be the one under the mouse.
    if (std::exchange (keyboardCursor, false))
        repaint();
    track (e);
}
void HoverListBox::mouseDrag (const juce::MouseEvent& e) { track (e); }

void HoverListBox::mouseExit (const juce::MouseEvent& e)
{
    // Moving between rows exits one row component; only leaving the list counts.
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    const auto old = hoveredRow;
    hoveredRow = -1;
    repaintRow (old);
    if (onMouseLeave)
        onMouseLeave();
}
} // namespace KelDialog

namespace truko
{
// The fold flags live in the caller's map if one is given, which then has to outlive this
// component and carries the folding over to the next browser built with it. Without one,
// ownExpanded is used and the folding ends with this object.
TrukoPresetCalloutContent::TrukoPresetCalloutContent (std::vector<BrowserRow> rows, std::map<juce::String, bool>* expandedFlags,
                                                      bool deletable)
    : allRows (std::move (rows)), expanded (expandedFlags != nullptr ? expandedFlags : &ownExpanded), canDelete (deletable)
{
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setOpaque (false);
    list.setRowHeight (rowHeight);
    list.setTitle ("Presets");
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xFF1C1C1C));
    list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    // Only headers without a flag are set to open, so what the user folded earlier stays folded.
    for (const auto& row : allRows)
        if (row.kind == BrowserRow::header && expanded->find (row.key) == expanded->end())
            (*expanded)[row.key] = true;
    rebuildVisibleRows();
    // This comes after rebuildVisibleRows, which resizes the component: setting
    // pendingInitialScroll earlier would let that resize use up the scroll before the list has its
    // final size. A current preset inside a folded category isn't in visibleRows, so then there is
    // no initial row and no scroll.
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == BrowserRow::preset && visibleRows[i].isCurrent)
        {
            initialRow = (int) i;
            list.selectRow (initialRow, true, true);
            pendingInitialScroll = true;
            break;
        }
}

TrukoPresetCalloutContent::~TrukoPresetCalloutContent()
{
    // The list's model is this object, so the link is cut before the members go.
    list.setModel (nullptr);
}

// A header without a flag counts as open.
bool TrukoPresetCalloutContent::isExpanded (const juce::String& header) const
{
    const auto it = expanded->find (header);
    return it == expanded->end() || it->second;
}

void TrukoPresetCalloutContent::setAnchor (juce::Point<int> topLeftInParent)
{
    anchor = topLeftInParent;
    hasAnchor = true;
}

void TrukoPresetCalloutContent::rebuildVisibleRows()
{
    // The scroll position is taken before the list's content and height change, so it can be put
    // back afterwards. keepToggledInView is read and cleared in one step and so affects a single
    // rebuild.
    const auto viewX = list.getViewport() != nullptr ? list.getViewport()->getViewPositionX() : 0;
    const auto viewY = list.getViewport() != nullptr ? list.getViewport()->getViewPositionY() : 0;
    const auto keepInView = std::exchange (keepToggledInView, false);

    visibleRows.clear();
    // Each header decides for the presets that follow it up to the next header, which makes the
    // order of allRows matter. The separator and the action rows pass whatever the last category's
    // state is.
    auto showPresets = true;
    for (const auto& row : allRows)
    {
        if (row.kind == BrowserRow::header)
            showPresets = isExpanded (row.key);
        if (row.kind != BrowserRow::preset || showPresets)
            visibleRows.push_back (row);
    }
    list.updateContent();
    fitToRows();

    auto toggledIndex = -1;
    if (keepInView)
        for (size_t i = 0; i < visibleRows.size(); ++i)
            if (visibleRows[i].kind == BrowserRow::header && visibleRows[i].key == lastToggledHeader)
            {
                toggledIndex = (int) i;
                break;
            }
    // After a toggle, the toggled header is scrolled towards the top of the list: at visible row 9
    // that is 9 * 28 = 252. Any other rebuild returns to the saved position.
    if (auto* viewport = list.getViewport())
        viewport->setViewPosition (viewX, toggledIndex >= 0 ? toggledIndex * rowHeight : viewY);

    // Folding shifts the row numbers, so the old selection could now point at a different row. It
    // is set again from the current preset without scrolling, or cleared if that preset is folded
    // away.
    auto current = -1;
    for (size_t i = 0; i < visibleRows.size(); ++i)
        if (visibleRows[i].kind == BrowserRow::preset && visibleRows[i].isCurrent)
        {
            current = (int) i;
            break;
        }
    if (current >= 0)
        list.selectRow (current, true, true);
    else
        list.deselectAllRows();
    repaint();
}

void TrukoPresetCalloutContent::fitToRows()
{
    // The extra 8 is the margin of 4 above and below the list that resized leaves. Five rows give
    // 5 * 28 + 8 = 148; from 14 rows on the height stays at 400 and the list scrolls. The width is
    // left as it is, so it has to be set from outside.
    const auto height = rowHeight * std::min (maxVisibleRows, (int) visibleRows.size()) + 8;
    if (auto* callout = findParentComponentOfClass<juce::CallOutBox>())
    {
        if (height != getHeight())
        {
            setSize (getWidth(), height);
            callout->setSize (callout->getWidth(), height);
        }
        // A callout places itself by its target area when its content changes size, so its corner
        // is put back at once and again 1 ms later, from the message loop.
        placeCalloutAtAnchor ({ 1 });
    }
    else
    {
        setSize (getWidth(), height);
    }
}

void TrukoPresetCalloutContent::placeCalloutAtAnchor (std::initializer_list<int> againAfterMs)
{
    auto* callout = findParentComponentOfClass<juce::CallOutBox>();
    if (callout == nullptr)
        return;
    // Without an anchor, the corner held is where the callout is at the time of this call.
    const auto corner = hasAnchor ? anchor : callout->getPosition();
    callout->setTopLeftPosition (corner);
    // The delayed calls hold the corner by value and a safe pointer to the callout, not this
    // component, so they do nothing once the callout is gone.
    juce::Component::SafePointer<juce::CallOutBox> safeCallout (callout);
    for (auto delay : againAfterMs)
        juce::Timer::callAfterDelay (delay, [safeCallout, corner] { if (safeCallout != nullptr) safeCallout->setTopLeftPosition (corner); });
}

// Expects the index of a header; activateRow calls it for no other kind.
void TrukoPresetCalloutContent::toggleCategory (int visibleRow)
{
    if (! juce::isPositiveAndBelow (visibleRow, (int) visibleRows.size()))
        return;
    const auto& row = visibleRows[(size_t) visibleRow];
    // A copy, because rebuildVisibleRows clears the vector that row refers to.
    const auto name = row.key.isNotEmpty() ? row.key : row.label;
    (*expanded)[name] = ! isExpanded (name);
    lastToggledHeader = name;
    keepToggledInView = true;
    rebuildVisibleRows();
}

void TrukoPresetCalloutContent::listBoxItemClicked (int rowIndex, const juce::MouseEvent&)
{
    list.keyboardCursor = false;
    activateRow (rowIndex, false);
}

void TrukoPresetCalloutContent::returnKeyPressed (int rowIndex)
{
    activateRow (rowIndex, true);
}

// Gives the list's accessibility support a text for each row, with the state that is otherwise
// only drawn: a folded category reads "BASS, folded".
juce::String TrukoPresetCalloutContent::getNameForRow (int rowIndex)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int) visibleRows.size()))
        return {};
    const auto& row = visibleRows[(size_t) rowIndex];
    switch (row.kind)
    {
        case BrowserRow::header: return row.label + (isExpanded (row.key) ? ", open" : ", folded");
        case BrowserRow::preset: return row.isCurrent ? row.label + ", loaded" : row.label;
        case BrowserRow::saveAction: return "Save Preset";
        case BrowserRow::deleteAction: return canDelete ? "Delete Current Preset" : "Delete Current Preset, unavailable";
        default: return "Preset actions"; // the gap above them
    }
}

void TrukoPresetCalloutContent::focusGained (FocusChangeType)
{
    // The keyboard works the list itself.
    if (list.isShowing())
        list.grabKeyboardFocus();
}

// Receives the keys the list has not used. Space is consumed even with no row selected, where
// activateRow ignores the -1.
bool TrukoPresetCalloutContent::keyPressed (const juce::KeyPress& key)
{
    const auto row = list.getSelectedRow();
    const auto plain = ! key.getModifiers().isAnyModifierKeyDown();
    if (plain && key.isKeyCode (juce::KeyPress::spaceKey))
    {
        activateRow (row, true);
        return true;
    }
    const auto isHeader = juce::isPositiveAndBelow (row, (int) visibleRows.size()) && visibleRows[(size_t) row].kind == BrowserRow::header;
    if (plain && isHeader && (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::rightKey)))
    {
        const auto& header = visibleRows[(size_t) row];
        // Toggles only if the state differs from what the key asks for: Right on an open category
        // compares true with true and does nothing, Left on it compares true with false and folds
        // it. Either way the key is consumed.
        if (isExpanded (header.key.isNotEmpty() ? header.key : header.label) != key.isKeyCode (juce::KeyPress::rightKey))
            activateRow (row, true);
        return true;
    }
    return false;
}

std::unique_ptr<juce::AccessibilityHandler> TrukoPresetCalloutContent::createAccessibilityHandler()
{
    AccessibleDescription d;
    d.role = juce::AccessibilityRole::group;
    d.title = "Preset browser";
    return makeDescribedHandler (*this, std::move (d));
}

void TrukoPresetCalloutContent::activateRow (int rowIndex, bool fromKeyboard)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int) visibleRows.size()))
        return;
    list.keyboardCursor = fromKeyboard;
    // A copy, since toggling a category refills visibleRows and the row is still needed afterwards
    // to find the header again.
    const auto row = visibleRows[(size_t) rowIndex];
    switch (row.kind)
    {
        case BrowserRow::header:
            toggleCategory (rowIndex);
            // toggleCategory has just selected the current preset through the rebuild. That
            // selection is dropped, so a click leaves no row selected, while the keyboard gets its
            // header back below.
            list.deselectAllRows();
            if (fromKeyboard)
            {
                // The keyboard stays on the category it folded or unfolded.
                for (size_t i = 0; i < visibleRows.size(); ++i)
                    if (visibleRows[i].kind == BrowserRow::header && visibleRows[i].key == row.key && visibleRows[i].label == row.label)
                        list.selectRow ((int) i);
            }
            break;
        case BrowserRow::separator:
            list.deselectAllRows();
            break;
        case BrowserRow::preset:
        {
            list.selectRow (rowIndex);
            // Both callbacks and the row are locals by now, and nothing of this component is
            // touched once the first callback runs. It may therefore destroy the component, and
            // the browser's close callback is still called. The two actions below follow the same
            // order.
            auto chosen = onPresetChosen;
            auto close = onCloseBrowser;
            if (chosen) chosen (row.key);
            if (close) close();
            break;
        }
        case BrowserRow::saveAction:
        {
            auto save = onSavePreset;
            auto close = onCloseBrowser;
            if (save) save();
            if (close) close();
            break;
        }
        case BrowserRow::deleteAction:
        {
            auto remove = onDeletePreset;
            auto close = onCloseBrowser;
            // canDelete is read before the callback runs. When deleting is unavailable, the row
            // only closes the browser.
            if (canDelete && remove) remove();
            if (close) close();
            break;
        }
        default: break;
    }
}

void TrukoPresetCalloutContent::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), accentPanelStyle (juce::Colour (0xFF4C4C4C)).withCornerRadius (12.0f));
}

void TrukoPresetCalloutContent::resized()
{
    list.setBounds (4, 4, std::max (0, getWidth() - 8), std::max (0, getHeight() - 8));
    // Runs once, at the first resize after construction, when the list has real bounds to scroll
    // in. The row above the current preset is put at the top to show some context: initial row 9
    // scrolls to 8 * 28 = 224.
    if (pendingInitialScroll && initialRow >= 0)
    {
        pendingInitialScroll = false;
        list.selectRow (initialRow, true, true);
        if (auto* viewport = list.getViewport())
            viewport->setViewPosition (viewport->getViewPositionX(), std::max (0, initialRow - 1) * rowHeight);
    }
}

void TrukoPresetCalloutContent::paintListBoxItem (int rowIndex, juce::Graphics& g, int w, int h, bool)
{
    if (! juce::isPositiveAndBelow (rowIndex, (int) visibleRows.size()))
        return;
    // Created at the first paint and shared by all browsers from then on.
    static const auto headerFont = montserratBold (18.0f);
    static const auto rowFont = montserratMediumWithFallback (17.0f);
    const auto& row = visibleRows[(size_t) rowIndex];
    // The keyboard's row looks as the mouse's does.
    const auto hovered = list.hoveredRow == rowIndex || (list.keyboardCursor && list.isRowSelected (rowIndex) && list.hasKeyboardFocus (false));

    const juce::Rectangle<float> background (4.0f, 2.0f, (float) w - 8.0f, (float) h - 4.0f);
    // The current preset keeps its dark background even under the mouse. Headers light up only
    // while the keyboard is in use, and the separator doesn't at all.
    if (row.kind == BrowserRow::preset && row.isCurrent)
    {
        g.setColour (juce::Colour (0xFF1C1C1C));
        g.fillRoundedRectangle (background, 12.0f);
    }
    else if (hovered && (row.kind != BrowserRow::separator && (row.kind != BrowserRow::header || list.keyboardCursor)))
    {
        g.setColour (juce::Colour (0xFF8E8E8E).withAlpha ((juce::uint8) 0xD9));
        g.fillRoundedRectangle (background, 12.0f);
    }

    const auto innerW = std::max (0, w - 20);
    switch (row.kind)
    {
        case BrowserRow::header:
            g.setFont (headerFont);
            g.setColour (juce::Colours::white);
            // The title stops short of the folder icon. In a row 390 wide, innerW is 370: the text
            // covers 10 to 354 and the icon 360 to 380. The icon is drawn at half the opacity when
            // the category is folded.
            g.drawText (row.label, 10, 0, innerW - std::min (innerW, 26), h, juce::Justification::centredLeft, true);
            drawFolder (g, { (float) innerW - 10.0f, 6.0f, 20.0f, (float) h - 12.0f }, isExpanded (row.key) ? 0.9f : 0.45f);
            break;
        case BrowserRow::preset:
            g.setFont (rowFont);
            g.setColour (juce::Colours::white);
            if (row.isCurrent)
            {
                // The tick takes the first 16 pixels and the text starts at 26, made narrower by
                // the same amount so that it ends at the same right edge as the other presets.
                // Those are indented with spaces instead, to line up roughly with the ticked name.
                const auto s = std::min (innerW, 16);
                drawCheckMark (g, { 12.0f, 6.0f, (float) s - 4.0f, (float) h - 12.0f });
                g.drawText ("  " + row.label, s + 10, 0, innerW - s, h, juce::Justification::centredLeft, true);
            }
            else
            {
                g.drawText ("       " + row.label, 10, 0, innerW, h, juce::Justification::centredLeft, true);
            }
            break;
        case BrowserRow::separator:
            g.setColour (juce::Colours::black);
            g.drawLine (8.0f, (float) (h / 2), (float) w - 8.0f, (float) (h / 2), 1.0f);
            break;
        case BrowserRow::saveAction:
            g.setFont (rowFont);
            g.setColour (juce::Colours::white);
            g.drawText ("Save Preset", 10, 0, w - 20, h, juce::Justification::centredLeft, true);
            break;
        case BrowserRow::deleteAction:
            g.setFont (rowFont);
            // The row stays in the list when there is nothing to delete and is darkened, so the
            // layout is the same in both cases.
            g.setColour (canDelete ? juce::Colours::white : juce::Colour (0xFF1C1C1C));
            g.drawText ("Delete Current Preset", 10, 0, w - 20, h, juce::Justification::centredLeft, true);
            break;
        default: break;
    }
}

// The three points are fractions of the rectangle, so the tick stretches with it. For the 12 by 16
// box at (12, 6) of a preset row they are (13.8, 14.8), (16.8, 18.8) and (22.2, 9.2).
void TrukoPresetCalloutContent::drawCheckMark (juce::Graphics& g, juce::Rectangle<float> r)
{
    juce::Path p;
    p.startNewSubPath (r.getX() + 0.15f * r.getWidth(), r.getY() + 0.55f * r.getHeight());
    p.lineTo (r.getX() + 0.4f * r.getWidth(), r.getY() + 0.8f * r.getHeight());
    p.lineTo (r.getX() + 0.85f * r.getWidth(), r.getY() + 0.2f * r.getHeight());
    g.setColour (juce::Colours::white);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TrukoPresetCalloutContent::drawFolder (juce::Graphics& g, juce::Rectangle<float> r, float opacity)
{
    // The icon is a square on the shorter side, centred in the rectangle: 20 by 16 gives s = 16,
    // shifted right by 2. The path is built from the origin and moved into place at the end. The
    // corner radius is 0.18 * 16 = 2.88 here and stops growing at 3.
    const auto s = std::min (r.getWidth(), r.getHeight());
    const auto ox = r.getX() + (r.getWidth() - s) / 2.0f, oy = r.getY() + (r.getHeight() - s) / 2.0f;
    const auto c = std::min (0.18f * s, 3.0f);
    juce::Path p;
    p.startNewSubPath (c, 0.33f * s);
    p.lineTo (0.1f * s, 0.33f * s);
    p.lineTo (0.2f * s, 0.18f * s);
    p.lineTo (0.65f * s, 0.18f * s);
    p.lineTo (0.75f * s, 0.33f * s);
    p.lineTo (s - c, 0.33f * s);
    p.quadraticTo (s, 0.33f * s, s, 0.33f * s + c);
    p.lineTo (s, s - c);
    p.quadraticTo (s, s, s - c, s);
    p.lineTo (c, s);
    p.quadraticTo (0.0f, s, 0.0f, s - c);
    p.lineTo (0.0f, 0.33f * s + c);
    p.quadraticTo (0.0f, 0.33f * s, c, 0.33f * s);
    p.closeSubPath();
    p.applyTransform (juce::AffineTransform::translation (ox, oy));
    // Clamped before the cast, as an opacity outside 0 to 1 would otherwise wrap around in eight
    // bits. 0.9 becomes 229 and 0.45 becomes 114.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) (opacity * 255.0f))));
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace truko
