/*
 * Walks the accessibility handlers from a root component and turns each into a record of plain
 * strings, then into text. The walk is depth first, a parent before its children, and the depth it
 * passes down becomes the indentation. Callers can take the records to examine single elements, or
 * the joined text to compare or print a whole tree.
 */
#pragma once

// The accessibility tree of a component as a screen reader reads it: one line per element,
// indented by depth: role, title, value, state and actions. Used by the editor's tree test and
// by `truko-snapshot --tree`.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace trukotools
{
inline juce::String roleName (juce::AccessibilityRole role)
{
    using R = juce::AccessibilityRole;
    // There is no default case, so a compiler that checks switches over enums can point out a role
    // without a name here. The question mark after the switch covers such a value at run time.
    switch (role)
    {
        case R::button: return "button";
        case R::toggleButton: return "toggle button";
        case R::radioButton: return "radio button";
        case R::comboBox: return "combo box";
        case R::image: return "image";
        case R::slider: return "slider";
        case R::label: return "label";
        case R::staticText: return "static text";
        case R::editableText: return "text field";
        case R::menuItem: return "menu item";
        case R::menuBar: return "menu bar";
        case R::popupMenu: return "menu";
        case R::table: return "table";
        case R::tableHeader: return "table header";
        case R::column: return "column";
        case R::row: return "row";
        case R::cell: return "cell";
        case R::hyperlink: return "link";
        case R::list: return "list";
        case R::listItem: return "list item";
        case R::tree: return "tree";
        case R::treeItem: return "tree item";
        case R::progressBar: return "progress bar";
        case R::group: return "group";
        case R::dialogWindow: return "dialog";
        case R::window: return "window";
        case R::scrollBar: return "scroll bar";
        case R::tooltip: return "tooltip";
        case R::splashScreen: return "splash screen";
        case R::ignored: return "ignored";
        case R::unspecified: return "unspecified";
    }
    return "?";
}

// One element as read now.
struct AccessibleElement
{
    // Not owned, and usable only while the component's handler lives; the strings below are copies
    // and stay as they were read.
    juce::AccessibilityHandler* handler = nullptr;
    int depth = 0;
    juce::String role, title, value, state, actions;
    // Kept apart from the value text, so that an element whose value is empty still prints = ""
    // and differs from one without a value.
    bool hasValue = false, readOnly = false;

    // Empty parts are left out. A focusable slider at depth 1, titled Gain with the value 50%,
    // gives two spaces and then: slider "Gain" = "50%" [focusable].
    juce::String line() const
    {
        auto text = juce::String::repeatedString ("  ", depth) + role;
        if (title.isNotEmpty())
            text << " \"" << title << "\"";
        if (hasValue)
            text << " = \"" << value << "\"" << (readOnly ? " (read-only)" : "");
        if (state.isNotEmpty())
            text << " [" << state << "]";
        if (actions.isNotEmpty())
            text << " {" << actions << "}";
        return text;
    }
};

inline AccessibleElement readElement (juce::AccessibilityHandler& h, int depth)
{
    AccessibleElement e;
    e.handler = &h;
    e.depth = depth;
    e.role = roleName (h.getRole());
    e.title = h.getTitle();
    if (auto* value = h.getValueInterface())
    {
        e.hasValue = true;
        e.value = value->getCurrentValueAsString();
        e.readOnly = value->isReadOnly();
    }
    // The states are added in a fixed order, so the same set of states gives the same text. A
    // checkable or expandable element names its state either way, while an unselected one reads
    // "selectable".
    const auto s = h.getCurrentState();
    juce::StringArray states;
    if (s.isCheckable()) states.add (s.isChecked() ? "checked" : "unchecked");
    if (s.isExpandable()) states.add (s.isExpanded() ? "expanded" : "collapsed");
    if (s.isSelectable()) states.add (s.isSelected() ? "selected" : "selectable");
    if (s.isFocusable()) states.add ("focusable");
    if (s.isFocused()) states.add ("focused");
    if (! h.getComponent().isEnabled()) states.add ("disabled");
    e.state = states.joinIntoString (", ");
    juce::StringArray actions;
    using A = juce::AccessibilityActionType;
    // Only these three actions are reported; an element that offers just the focus action gets no
    // braces in its line.
    for (auto [type, name] : { std::pair { A::press, "press" }, { A::toggle, "toggle" }, { A::showMenu, "show menu" } })
        if (h.getActions().contains (type))
            actions.add (name);
    e.actions = actions.joinIntoString (", ");
    return e;
}

// Appends in pre-order: a root with children A and C, where A holds B, gives root 0, A 1, B 2, C
// 1. The depths alone are enough to rebuild the nesting from the flat list.
inline void collectTree (juce::AccessibilityHandler& h, int depth, std::vector<AccessibleElement>& out)
{
    out.push_back (readElement (h, depth));
    for (auto* child : h.getChildren())
        if (child != nullptr)
            collectTree (*child, depth + 1, out);
}

// The tree below (and including) the component, in the order a screen reader walks it.
inline std::vector<AccessibleElement> accessibilityTree (juce::Component& root)
{
    std::vector<AccessibleElement> out;
    // A component without a handler gives an empty list, and so an empty printed string.
    if (auto* h = root.getAccessibilityHandler())
        collectTree (*h, 0, out);
    return out;
}

inline juce::String printAccessibilityTree (juce::Component& root)
{
    juce::StringArray lines;
    for (const auto& e : accessibilityTree (root))
        lines.add (e.line());
    return lines.joinIntoString ("\n");
}
} // namespace trukotools
