#pragma once

#include "presetui/LookAndFeels.h"
#include "presetui/BarButton.h"
#include "presetui/DialogLayer.h"

// Questions and messages drawn inside the plug-in window: a dimming host that takes every
// click and handles Escape/Return, and a rounded content panel on top of it.
namespace KelDialog
{
class LookAndFeel : public truko::KelGlobalLNF
{
public:
    LookAndFeel();
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) override {}
};

class KelModalContent : public juce::Component
{
public:
    KelModalContent (const juce::String& title, const juce::String& message);
    ~KelModalContent() override;

    std::function<void()> onSubmitRequest;
    virtual bool closesOnReturn() const { return true; }
    void paint (juce::Graphics&) override;
    LookAndFeel& getDialogLookAndFeel() noexcept { return lookAndFeel; }
    // The dialog around it carries the title: its controls are the dialog's own.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override { return createIgnoredAccessibilityHandler (*this); }

protected:
    static void setUpDialogButtons (truko::BarButton& confirm, truko::BarButton& cancel);
    // The two 128 × 32 buttons side by side, centred, 20 px apart.
    static void layOutButtonPair (truko::BarButton& confirm, truko::BarButton& cancel, int width, int y);
    void layOutTitleRow (int rowHeight);

private:
    LookAndFeel lookAndFeel;   // first, so it outlives every child drawn with it

protected:
    juce::Label brandLabel, titleLabel, messageLabel;
};

class ConfirmContent : public KelModalContent
{
public:
    ConfirmContent (const juce::String& title, const juce::String& message,
                    const juce::String& confirmText, const juce::String& cancelText);
    ~ConfirmContent() override;
    void resized() override;

    truko::BarButton confirmButton, cancelButton;
};

class KelDialogTextEditor : public juce::TextEditor
{
public:
    std::function<void()> onReturn;

    // onReturn usually closes the dialog, which deletes this field: it runs from a posted
    // message, never from inside the field's own key handling.
    void returnPressed() override
    {
        if (! onReturn)
        {
            juce::TextEditor::returnPressed();
            return;
        }
        juce::Component::SafePointer<KelDialogTextEditor> safeThis (this);
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr && safeThis->onReturn)
                safeThis->onReturn();
        });
    }

    // Whether the field has had the keyboard focus since it opened (its text selected then).
    bool hasHadKeyboardFocus() const noexcept { return hadFocus; }

    void focusGained (FocusChangeType cause) override
    {
        hadFocus = true;
        juce::TextEditor::focusGained (cause);
    }

    // The blinking caret is drawing, not a control: a screen reader knows the caret already.
    void lookAndFeelChanged() override
    {
        juce::TextEditor::lookAndFeelChanged();
        hideCaretFromReaders (*this);
    }
    void parentHierarchyChanged() override
    {
        juce::TextEditor::parentHierarchyChanged();
        hideCaretFromReaders (*this);
    }

private:
    static void hideCaretFromReaders (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (dynamic_cast<juce::CaretComponent*> (child) != nullptr)
                child->setAccessible (false);
            hideCaretFromReaders (*child);
        }
    }

    bool hadFocus = false;
};

class TextInputContent : public KelModalContent
{
public:
    TextInputContent (const juce::String& title, const juce::String& message, const juce::String& initialText, bool singleLine);
    ~TextInputContent() override;
    bool closesOnReturn() const override { return singleLine; }
    void resized() override;

    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    KelDialogTextEditor textField;
    truko::BarButton confirmButton, cancelButton;

protected:
    const bool singleLine;
};

class PresetNameContent : public TextInputContent
{
public:
    PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText);
    void resized() override;
};

class EmbeddedDialogHost : public juce::Component
{
public:
    explicit EmbeddedDialogHost (std::unique_ptr<KelModalContent> content);
    ~EmbeddedDialogHost() override;

    std::function<void (int)> onClose;
    KelModalContent* getContent() const noexcept { return content.get(); }
    // The field of a dialog that asks for text, or null.
    KelDialogTextEditor* getTextField() const noexcept;
    void closeWithResult (int result);

    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    std::unique_ptr<KelModalContent> content;
};

using CloseFunction = std::function<void (int)>;
using OnShown = std::function<void (KelModalContent&, EmbeddedDialogHost&, CloseFunction)>;
using OnResult = std::function<void (KelModalContent&, int)>;

// The parent must be a component that is also a truko::DialogLayer (the editor).
void showEmbedded (juce::Component* parent, std::unique_ptr<KelModalContent> content, OnShown onShown, OnResult onResult);

void showConfirmDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText, std::function<void (int)> callback);

void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                           const juce::String& initialText, std::function<void (int, const juce::String&)> callback);
} // namespace KelDialog
