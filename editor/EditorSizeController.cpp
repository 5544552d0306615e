#include "editor/EditorSizeController.h"

namespace truko
{
EditorSizeController::EditorSizeController (Links l) : links (std::move (l)) {}

void EditorSizeController::open()
{
    const auto projectSize = links.projectSize.load();
    chosen = EditorSize::isChoice (projectSize) ? projectSize : links.userSettings().editorSize();
    apply();
}

void EditorSizeController::choose (int percent)
{
    if (! EditorSize::isChoice (percent))
        return;
    auto settings = links.userSettings();
    if (checkUntil == 0.0)
        remembered = { chosen, links.projectSize.load(), settings.editorSize() };
    chosen = percent;
    links.projectSize = percent;
    // Remembered for the next editor, in any project; a folder that cannot be written only costs
    // the memory, never the choice.
    settings.setEditorSize (percent);
    apply();
}

void EditorSizeController::setHostScale (float scale)
{
    hostScale = scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
    apply();
}

void EditorSizeController::followProject()
{
    if (const auto projectSize = links.projectSize.load(); EditorSize::isChoice (projectSize) && projectSize != chosen)
    {
        chosen = projectSize;
        apply();
    }
}

int EditorSizeController::largestSizeThatFits (int percent) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = links.editor.isShowing() ? displays.getDisplayForRect (links.editor.getScreenBounds())
                                                   : displays.getPrimaryDisplay();
    if (display == nullptr)
        return percent;
    const auto area = display->userArea;
    for (auto i = EditorSize::choices.size(); i-- > 0;)
    {
        const auto size = EditorSize::choices[i];
        const auto scale = hostScale * (float) size / 100.0f;
        if (size <= percent && (float) links.layoutWidth * scale <= (float) area.getWidth()
            && (float) links.layoutHeight * scale <= (float) area.getHeight())
            return size;
    }
    return EditorSize::standard;
}

void EditorSizeController::show (int percent)
{
    shown = percent;
    if (links.onShown)
        links.onShown (shown);
    // The host's wrapper sizes its window to the editor as transformed, and asks the host to
    // follow (resizeView).
    links.editor.juce::AudioProcessorEditor::setScaleFactor (hostScale * (float) shown / 100.0f);
}

void EditorSizeController::apply()
{
    // While a change waits for the host, the size to go back to stays the one before it.
    if (checkUntil == 0.0)
        beforeChange = shown;
    show (largestSizeThatFits (chosen));

    auto& editor = links.editor;
    const auto wrapper = editor.processor.wrapperType;
    // An LV2 host is asked to resize only when the editor's bounds change: they change for a
    // moment (the layout stays 512 × 528).
    if (wrapper == juce::AudioProcessor::wrapperType_LV2)
    {
        editor.setSize (links.layoutWidth, links.layoutHeight + 1);
        editor.setSize (links.layoutWidth, links.layoutHeight);
    }
    if (wrapper == juce::AudioProcessor::wrapperType_VST3 || wrapper == juce::AudioProcessor::wrapperType_LV2)
        checkUntil = juce::Time::getMillisecondCounterHiRes() + 1500.0;
}

void EditorSizeController::checkHostFollowed()
{
    if (checkUntil == 0.0)
        return;
    auto& editor = links.editor;
    auto* top = editor.getTopLevelComponent();
    // The host's window holds the whole layout at the size shown, no more and no less.
    auto followed = [this, top, &editor]
    {
        const auto wanted = top->getLocalArea (&editor, juce::Rectangle<int> (links.layoutWidth, links.layoutHeight));
        return std::abs (top->getWidth() - wanted.getRight()) <= 2 && std::abs (top->getHeight() - wanted.getBottom()) <= 2;
    };
    if (top == &editor || followed())
    {
        checkUntil = 0.0;
        return;
    }
    // The window system may still hold the window at a size from before the host's last
    // resize: give it the component's size again.
    if (auto* peer = top->getPeer())
        peer->updateBounds();

    // A host that refused the new size keeps the old one, and so does the editor, everywhere
    // the size was remembered.
    if (juce::Time::getMillisecondCounterHiRes() > checkUntil)
    {
        checkUntil = 0.0;
        if (remembered.chosen != 0)
        {
            chosen = remembered.chosen;
            links.projectSize = remembered.project;
            links.userSettings().setEditorSize (remembered.user);
            remembered = {};
        }
        editor.setSize (links.layoutWidth, links.layoutHeight); // a wrapper may have fitted the layout to the refused window
        show (beforeChange);
    }
}
} // namespace truko
