/*
 * Shows confirmation and text-entry dialogs inside a parent component instead of in windows of
 * their own. A helper builds the content, showEmbedded wraps it in a dimming host and hands that
 * to the parent's DialogLayer, and the helper then wires the buttons to a shared close function.
 * Buttons, Return and Escape all end in that function, which lets one result through, runs the
 * caller's callback while the content still exists and then has the layer remove the host. The
 * parent must be a DialogLayer and the call must come on the message thread.
 */
#include "presetui/KelDialog.h"

#include "presetui/Fonts.h"
#include "presetui/PanelPainter.h"

namespace KelDialog
{
namespace
{
    const juce::Colour warmWhite (0xFFF2F0E9);
    const juce::String brandText ("kelVOX  |");

    // Keeps a size from going negative when a dialog is smaller than its margins: a width of 20
    // less 28 gives 0, not -8.
    int clampSize (int v) { return std::max (0, v); }
}

LookAndFeel::LookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0xFF4C4C4C));
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 12.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline is a focus mark only; without focus nothing is drawn.
    if (! editor.hasKeyboardFocus (true))
        return;
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 12.0f, 2.0f);
}

//==============================================================================
KelModalContent::KelModalContent (const juce::String& title, const juce::String& message)
{
    setOpaque (false);
    setLookAndFeel (&lookAndFeel);

    brandLabel.setText (brandText, juce::dontSendNotification);
    brandLabel.setFont (truko::montserratBold (16.0f));
    brandLabel.setColour (juce::Label::textColourId, warmWhite);
    brandLabel.setJustificationType (juce::Justification::centredLeft);
    brandLabel.setBorderSize ({}); // exactly as wide as its text
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (truko::montserratMedium (16.0f));
    titleLabel.setColour (juce::Label::textColourId, warmWhite);
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setFont (truko::montserratMedium (16.0f));
    messageLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    messageLabel.setJustificationType (juce::Justification::centred);
    // A reader hears the dialog's title as its name; the brand is only decoration.
    setTitle (title);
    brandLabel.setAccessible (false);
    titleLabel.setAccessible (false);
}

KelModalContent::~KelModalContent()
{
    // The look-and-feel is a member of this object, so it must be detached before the members are
    // destroyed.
    setLookAndFeel (nullptr);
}

void KelModalContent::paint (juce::Graphics& g)
{
    truko::drawPanel (g, getLocalBounds().toFloat(), truko::defaultPanelStyle().withCornerRadius (12.0f));
}

void KelModalContent::setUpDialogButtons (truko::BarButton& confirm, truko::BarButton& cancel)
{
    for (auto* b : { &confirm, &cancel })
    {
        b->setFilledStyle (true);
        b->setAccentHover (true);
        b->setForceWhiteText (true);
        b->setAccentHoverOutline (false);
        b->setCornerRadius (12.0f);
        b->setRoundedCorners (true, true, true, true);
    }
}

void KelModalContent::layOutButtonPair (truko::BarButton& confirm, truko::BarButton& cancel, int width, int y)
{
    // 276 is two buttons of 128 and a gap of 20. At a width of 480 x is 102, so confirm spans 102
    // to 230 and cancel 250 to 378, with 102 left on the right.
    const auto x = (width - 276) / 2;
    confirm.setBounds (x, y, 128, 32);
    cancel.setBounds (x + 148, y, 128, 32);
}

void KelModalContent::layOutTitleRow (int rowHeight)
{
    const auto row = juce::Rectangle<int> (0, 0, getWidth(), rowHeight).reduced (12, 6);
    // Measured with the same font the brand label uses and rounded up, so the text is not cut off.
    // The title starts right where the brand ends and takes the rest of the row.
    const auto brandWidth = std::min (row.getWidth(), (int) std::ceil (truko::montserratBold (16.0f).getStringWidthFloat (brandText)));
    brandLabel.setBounds (row.getX(), row.getY(), clampSize (brandWidth), clampSize (row.getHeight()));
    titleLabel.setBounds (row.getX() + brandWidth, row.getY(), clampSize (row.getWidth() - brandWidth), clampSize (row.getHeight()));
}

//==============================================================================
ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                const juce::String& confirmText, const juce::String& cancelText)
    : KelModalContent (title, message),
      confirmButton (confirmText.isEmpty() ? "OK" : confirmText.toUpperCase(), truko::montserratMedium (16.0f)),
      cancelButton (cancelText.isEmpty() ? "CANCEL" : cancelText.toUpperCase(), truko::montserratMedium (16.0f))
{
    setUpDialogButtons (confirmButton, cancelButton);
    for (auto* c : std::initializer_list<juce::Component*> { &brandLabel, &titleLabel, &messageLabel, &confirmButton, &cancelButton })
        addAndMakeVisible (c);
    // An empty cancel text means a dialog with one button. This has to follow the loop above,
    // which makes every child visible, and come before setSize, because resized() reads the
    // visibility to choose the layout.
    cancelButton.setVisible (cancelText.isNotEmpty());
    setSize (480, 180);
}

ConfirmContent::~ConfirmContent() = default;

void ConfirmContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto r = std::min (h, 40);
    layOutTitleRow (r);
    // At 480 by 180 the title row takes 40, the message runs from 46 to 114 and the buttons start
    // at 136.
    messageLabel.setBounds (14, r + 6, clampSize (w - 28), clampSize (std::min (h - r, 80) - 12));
    if (cancelButton.isVisible())
        layOutButtonPair (confirmButton, cancelButton, w, h - 44);
    else
        confirmButton.setBounds ((w - 128) / 2, h - 44, 128, 32);
}

//==============================================================================
TextInputContent::TextInputContent (const juce::String& title, const juce::String& message,
                                    const juce::String& initialText, bool isSingleLine)
    : KelModalContent (title, message),
      confirmButton ("CONFIRM", truko::montserratMedium (16.0f)),
      cancelButton ("CANCEL", truko::montserratMedium (16.0f)),
      singleLine (isSingleLine)
{
    setUpDialogButtons (confirmButton, cancelButton);

    textField.setTitle ("Preset name");
    textField.setMultiLine (! singleLine, ! singleLine);
    textField.setReturnKeyStartsNewLine (! singleLine);
    textField.setFont (truko::montserratMedium (16.0f));
    textField.setJustification (juce::Justification::centred);
    textField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF2D2D2D));
    textField.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x42D368AC));
    textField.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textField.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xFFD368AC));
    textField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    textField.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    textField.setColour (juce::ScrollBar::trackColourId, juce::Colour (0xFF383838));
    // Escape and Return go on to the host, which closes the dialog.
    textField.setEscapeAndReturnKeysConsumed (false);
    // Set after the font and colours, because a TextEditor applies its font and text colour to
    // text added later. The false keeps this first text from being reported as a change.
    textField.setText (initialText, false);
    // onSubmitRequest is filled in only once the dialog is shown, so it is tested when Return is
    // pressed. The key also travels on to the host, so one press can ask to close twice;
    // showEmbedded lets the first request through.
    if (singleLine)
        textField.onReturn = [this] { if (onSubmitRequest) onSubmitRequest(); };

    for (auto* c : std::initializer_list<juce::Component*> { &brandLabel, &titleLabel, &messageLabel, &textField, &confirmButton, &cancelButton })
        addAndMakeVisible (c);
    setSize (480, 384);
}

TextInputContent::~TextInputContent() = default;

void TextInputContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto r = std::min (h, 48);
    layOutTitleRow (r);
    // At 480 by 384, r is 48, m is 40 and q is 296. A single-line field then sits at 88 with
    // height 32; a multi-line one sits at 94 with height 212, ending at 306, above the buttons at
    // 340.
    const auto m = std::min (h - r, 40);
    messageLabel.setBounds (12, r + 6, clampSize (w - 24), clampSize (m - 12));
    const auto q = h - r - m;
    if (singleLine)
        textField.setBounds (24, r + m, clampSize (w - 48), clampSize (std::min (q, 32)));
    else
        textField.setBounds (24, r + m + 6, clampSize (w - 48), clampSize (std::min (q, h - 160) - 12));
    layOutButtonPair (confirmButton, cancelButton, w, h - 44);
}

PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
    : TextInputContent (title, message, initialText, true)
{
}

// The base constructor's setSize reaches the base class's resized(), since this class does not
// exist yet at that point. This layout takes effect at the next change of size, which
// showPresetNameDialog makes.
void PresetNameContent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto r = std::min (h, 48);
    layOutTitleRow (r);
    const auto b = h - 44;
    // Centres the message and field, together 60 high with their spacing, between title row and
    // buttons. At a height of 192, r is 48 and b is 148, so gap is 20: the message sits at 74 and
    // the field spans 96 to 128.
    const auto gap = std::max (0, (std::max (0, b - r) - 60) / 2);
    messageLabel.setBounds (12, r + 6 + gap, clampSize (w - 24), 16);
    textField.setBounds (24, r + 28 + gap, clampSize (w - 48), 32);
    layOutButtonPair (confirmButton, cancelButton, w, b);
}

//==============================================================================
EmbeddedDialogHost::EmbeddedDialogHost (std::unique_ptr<KelModalContent> c) : content (std::move (c))
{
    setOpaque (false);
    // The host takes the clicks that miss the dialog, so the controls it covers do not react. Such
    // a click does not move the keyboard focus either, so a text field keeps its caret.
    setInterceptsMouseClicks (true, true);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
    // Tab stays among the dialog's own controls.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        setTitle (content->getTitle());
    }
}

std::unique_ptr<juce::AccessibilityHandler> EmbeddedDialogHost::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

EmbeddedDialogHost::~EmbeddedDialogHost()
{
    // The host may be using the look-and-feel that belongs to the content, so it lets go of it
    // before the content is destroyed.
    setLookAndFeel (nullptr);
    content.reset();
    onClose = nullptr;
}

void EmbeddedDialogHost::closeWithResult (int result)
{
    // Posted rather than called, because closing deletes this host while its key handler may still
    // be running. The closure holds a copy of onClose, so it does not need the host when it runs.
    if (onClose && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync ([close = onClose, result] { close (result); });
}

bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
{
    // Tab from the dialog itself goes to its first control (Shift+Tab its last).
    const auto tab = key == juce::KeyPress (juce::KeyPress::tabKey);
    if (tab || key == juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0))
    {
        if (hasKeyboardFocus (false))
        {
            const auto controls = juce::KeyboardFocusTraverser().getAllComponents (this);
            if (! controls.empty())
                (tab ? controls.front() : controls.back())->grabKeyboardFocus();
            return true;
        }
        // When a child has the focus, Tab is left unhandled here so that JUCE moves the focus
        // itself.
        return false;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        closeWithResult (0);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // Return confirms if the content allows it. Otherwise it takes the command modifier as
        // well, which leaves plain Return free for new lines in a multi-line field.
        if ((content != nullptr && content->closesOnReturn()) || key.getModifiers().isCommandDown())
        {
            closeWithResult (1);
            return true;
        }
    }
    return false;
}

KelDialogTextEditor* EmbeddedDialogHost::getTextField() const noexcept
{
    // Null for a dialog without a text field. The field belongs to the content, so the pointer
    // must not be kept beyond the host's life.
    auto* input = dynamic_cast<TextInputContent*> (content.get());
    return input != nullptr ? &input->textField : nullptr;
}

void EmbeddedDialogHost::focusGained (FocusChangeType)
{
    // A dialog that asks for text keeps the caret in its field: focus that comes back to the
    // host (the window regaining focus, the editor restacking) goes on to the field.
    if (auto* input = dynamic_cast<TextInputContent*> (content.get()); input != nullptr && input->textField.isShowing())
        input->textField.grabKeyboardFocus();
}

void EmbeddedDialogHost::resized()
{
    if (content == nullptr)
        return;
    auto w = content->getWidth(), h = content->getHeight();
    if (w <= 0 || h <= 0)
    {
        w = 480;
        h = 384;
    }
    // The content keeps its own size and is centred, not shrunk: in a host 400 wide, a 480 wide
    // dialog starts at -40 and is cut equally on both sides.
    content->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
}

void EmbeddedDialogHost::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));
}

//==============================================================================
void showEmbedded (juce::Component* parent, std::unique_ptr<KelModalContent> content, OnShown onShown, OnResult onResult)
{
    // The parent has to be both a Component and a DialogLayer; this cast finds the second side of
    // the same object.
    auto* layer = dynamic_cast<truko::DialogLayer*> (parent);
    if (layer == nullptr || content == nullptr || ! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Dropped: the content goes and neither callback runs.
        content.reset();
        return;
    }

    // The close function is copied into the host and the buttons. The flag and the callback are
    // shared between the copies, since a flag per copy would let each of them finish the dialog.
    auto finished = std::make_shared<std::atomic<int>>(0);
    auto* contentPtr = content.get();
    auto host = std::make_unique<EmbeddedDialogHost> (std::move (content));
    juce::Component::SafePointer<juce::Component> editorRef (parent), hostRef (host.get());
    auto sharedResult = std::make_shared<OnResult> (std::move (onResult));

    auto finish = [editorRef, hostRef, contentPtr, sharedResult, layer] (int result)
    {
        // Removing the dialog deletes the button (and so this closure) that may have called
        // us: work from local copies only.
        const auto editorAlive = editorRef;
        const auto dialogHost = hostRef;
        const auto onResultFn = sharedResult;
        auto* const dialogLayer = layer;
        auto* const dialogContent = contentPtr;
        // If the editor or the host has gone, the content pointer is no longer valid, so the
        // callback is skipped.
        if (editorAlive == nullptr || dialogHost == nullptr)
            return;
        // The callback comes before the removal so that it can still read the content, such as the
        // typed text.
        if (*onResultFn)
            (*onResultFn) (*dialogContent, result);
        // Checked again because the callback may itself have closed the editor or removed the
        // dialog.
        if (editorAlive != nullptr && dialogHost != nullptr)
            dialogLayer->removeDialog (dialogHost.getComponent());
    };

    // Every dialog finishes once, whichever button, key or path comes first.
    CloseFunction finisher = [finished, finish] (int result)
    {
        // exchange returns the old value: the first caller sees 0 and goes on, later ones see 1
        // and return.
        if (finished->exchange (1) != 0)
            return;
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;
        if (juce::MessageManager::existsAndIsCurrentThread())
            finish (result);
        else
            juce::MessageManager::callAsync ([finish, result] { finish (result); });
    };

    // The layer owns the host from showDialog on, so a plain pointer is taken first, and onClose
    // is set before the host can receive a key.
    auto* hostPtr = host.get();
    hostPtr->onClose = finisher;
    layer->showDialog (std::move (host));
    // Runs after the dialog has been handed to the layer, so a callback that wants keyboard focus
    // can find its field on screen.
    if (onShown)
        onShown (*contentPtr, *hostPtr, finisher);
}

void showConfirmDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText, std::function<void (int)> callback)
{
    auto content = std::make_unique<ConfirmContent> (title, message, confirmText, cancelText);
    showEmbedded (
        parent, std::move (content),
        [] (KelModalContent& c, EmbeddedDialogHost& host, CloseFunction close)
        {
            // The cast holds because this same function created the content as a ConfirmContent.
            auto& confirm = static_cast<ConfirmContent&> (c);
            confirm.confirmButton.onClick = [close] { close (1); };
            confirm.cancelButton.onClick = [close] { close (0); };
            host.setLookAndFeel (&c.getDialogLookAndFeel());
        },
        [callback = std::move (callback)] (KelModalContent&, int result)
        {
            if (callback)
                callback (result);
        });
}

void showPresetNameDialog (juce::Component* parent, const juce::String& title, const juce::String& message,
                           const juce::String& initialText, std::function<void (int, const juce::String&)> callback)
{
    auto content = std::make_unique<PresetNameContent> (title, message, initialText);
    // This change of size is what runs PresetNameContent's own layout, so it is needed even though
    // the base class has already set a size.
    content->setSize (480, 192);
    content->getMessageLabel().setFont (truko::montserratMedium (15.0f));
    showEmbedded (
        parent, std::move (content),
        [] (KelModalContent& c, EmbeddedDialogHost& host, CloseFunction close)
        {
            auto& input = static_cast<PresetNameContent&> (c);
            input.confirmButton.onClick = [close] { close (1); };
            input.cancelButton.onClick = [close] { close (0); };
            host.setLookAndFeel (&c.getDialogLookAndFeel());
            input.textField.setSelectAllWhenFocused (true);
            if (input.textField.isShowing())
                input.textField.grabKeyboardFocus();
            // Moving the caret clears the selection, so selectAll has to come last. The suggested
            // name is then replaced by the first key typed.
            input.textField.setCaretPosition (0);
            input.textField.selectAll();
            c.onSubmitRequest = [close] { close (1); };
        },
        [callback = std::move (callback)] (KelModalContent& c, int result)
        {
            // The text is passed on for a cancelled dialog too, so the caller must look at the
            // result before using it.
            if (callback)
                callback (result, static_cast<PresetNameContent&> (c).textField.getText());
        });
}
} // namespace KelDialog
