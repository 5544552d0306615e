#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

#include "presetui/PanelPainter.h"

namespace truko
{
// "Category/Name" → its parts; ok only when both are non-empty.
struct SplitKey
{
    juce::String category, name;
    bool ok = false;
};
SplitKey splitPresetKey (const juce::String& key);

struct BrowserRow
{
    enum Kind { header = 0, preset = 1, separator = 2, saveAction = 3, deleteAction = 4 };
    int kind = preset;
    juce::String key, label;
    bool isCurrent = false;
};
} // namespace truko

// One entry of the editor's preset list: a key ("Factory/Default") and the name shown.
struct PresetListEntry
{
    juce::String key, name;
};

namespace truko
{
// The browser's rows for a preset list: a header and the presets of each category (Factory
// first, its Default on top), presets without a category under "User Presets", then the
// separator and the two action rows. Never without a preset row: an empty list shows the
// current key.
std::vector<BrowserRow> buildBrowserRows (const std::vector<PresetListEntry>& presetList, const juce::String& currentKey);
} // namespace truko

namespace KelDialog
{
// A list box that knows which row the mouse is over.
class HoverListBox : public juce::ListBox
{
public:
    HoverListBox (const juce::String& name, juce::ListBoxModel* model);
    ~HoverListBox() override;

    int hoveredRow = -1;
    bool keyboardCursor = false;   // the selection shows as the row the keyboard is on
    std::function<void()> onMouseLeave;

    bool keyPressed (const juce::KeyPress&) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;

private:
    void track (const juce::MouseEvent& e);
    void attachToContent();
    juce::Component::SafePointer<juce::Component> listenedContent;
};
} // namespace KelDialog

namespace truko
{
// The preset browser's content: grouped, collapsible rows and the two action rows.
class TrukoPresetCalloutContent : public juce::Component,
                                  public juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 28, maxVisibleRows = 14, width = 406;

    TrukoPresetCalloutContent (std::vector<BrowserRow> rows, std::map<juce::String, bool>* expanded, bool canDelete);
    ~TrukoPresetCalloutContent() override;

    std::function<void (const juce::String&)> onPresetChosen;
    std::function<void()> onSavePreset, onDeletePreset, onCloseBrowser;

    void setAnchor (juce::Point<int> topLeftInParent);
    // Puts the callout's corner at the anchor now and again after each of the given delays.
    void placeCalloutAtAnchor (std::initializer_list<int> againAfterMs = {});
    void toggleCategory (int visibleRow);
    void rebuildVisibleRows();
    void fitToRows();

    int getNumRows() override { return (int) visibleRows.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    // The keyboard: the arrows move through the rows (the list's selection), Return or Space
    // acts on the row, Left and Right fold and unfold a category.
    void returnKeyPressed (int row) override;
    juce::String getNameForRow (int row) override;
    void focusGained (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    // Acts on a row as a click on it does.
    void activateRow (int row, bool fromKeyboard);
    void paint (juce::Graphics&) override;
    void resized() override;

    const std::vector<BrowserRow>& getVisibleRows() const noexcept { return visibleRows; }
    KelDialog::HoverListBox& getListBox() noexcept { return list; }
    bool canDeleteCurrent() const noexcept { return canDelete; }

    static void drawCheckMark (juce::Graphics&, juce::Rectangle<float>);
    static void drawFolder (juce::Graphics&, juce::Rectangle<float>, float opacity);

private:
    bool isExpanded (const juce::String& header) const;

    std::vector<BrowserRow> allRows, visibleRows;
    std::map<juce::String, bool> ownExpanded;
    std::map<juce::String, bool>* expanded;
    const bool canDelete;
    juce::String lastToggledHeader;
    bool keepToggledInView = false, pendingInitialScroll = false;
    int initialRow = -1;
    juce::Point<int> anchor;
    bool hasAnchor = false;
    KelDialog::HoverListBox list { "PresetList", this };
};
} // namespace truko
