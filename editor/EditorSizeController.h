#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

#include "state/EditorSize.h"
#include "state/UserSettings.h"

namespace truko
{
// The editor's size: the user's choice (percent, one of EditorSize::choices), remembered for the
// user (UserSettings) and saved with the project. The whole 512 × 528 layout is drawn scaled by
// it, times the host's own scale factor; on a screen too small for it, the largest size that
// fits is shown instead. A host that does not follow a new size within 1.5 s keeps the old one,
// and so does the editor, everywhere the size was remembered.
class EditorSizeController
{
public:
    struct Links
    {
        juce::AudioProcessorEditor& editor;
        std::atomic<int>& projectSize;         // 0 while the project chose none
        std::function<UserSettings()> userSettings;
        std::function<void (int shownPercent)> onShown;
        int layoutWidth, layoutHeight;
    };

    explicit EditorSizeController (Links links);

    // The size a new editor opens at: the project's, else the user's.
    void open();
    // The user's choice.
    void choose (int percent);
    // The next size in the list after the chosen one (the SIZE button).
    void chooseNext() { choose (EditorSize::next (chosen)); }
    // From the host's wrapper.
    void setHostScale (float scale);
    // A project restored with a size of its own shows it.
    void followProject();
    // From the editor's tick: whether the host's window followed a new size.
    void checkHostFollowed();

    int chosenSize() const noexcept { return chosen; }
    int shownSize() const noexcept { return shown; }

private:
    int largestSizeThatFits (int percent) const;
    void show (int percent);
    void apply();

    Links links;
    int chosen = EditorSize::standard, shown = EditorSize::standard, beforeChange = EditorSize::standard;
    // What a new size replaced (chosen, the project's, the user's), restored if the host refuses.
    struct Remembered
    {
        int chosen = 0, project = 0, user = 0;
    } remembered;
    double checkUntil = 0.0;   // while the host's window is to follow a new size
    float hostScale = 1.0f;
};
} // namespace truko
