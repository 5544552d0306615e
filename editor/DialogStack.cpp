/*
 * Keeps the editor's dialogs alive as its child components, with the last vector entry on top.
 * Showing and removing keep the vector, the top pointer and the atomic count in step, and a
 * removed host is detached from the editor before it is deleted. Handing them all over only resets
 * the stack's own record.
 */
#include "editor/DialogStack.h"

#include <utility>

#include "presetui/KelDialog.h"

namespace truko
{
void DialogStack::show (std::unique_ptr<juce::Component> host)
{
    if (host == nullptr)
        return;
    auto* raw = host.get();
    hosts.push_back (std::move (host));
    editor.addAndMakeVisible (raw);
    raw->setBounds (editor.getLocalBounds());
    topDialog = raw;
    ++openCount;
}

void DialogStack::remove (juce::Component* host)
{
    const auto it = std::find_if (hosts.begin(), hosts.end(), [host] (auto& h) { return h.get() == host; });
    if (it == hosts.end())
        return;
    host->setLookAndFeel (nullptr);
    editor.removeChildComponent (host);
    // Leaves the vector before it is deleted, so its destructor runs with the list already free of
    // it.
    auto owned = std::move (*it);
    hosts.erase (it);
    owned.reset();
    // With two dialogs open, removing the lower one leaves a count of 1 and the newer one still on
    // top.
    openCount = std::max (0, openCount.load() - 1);
    topDialog = hosts.empty() ? nullptr : hosts.back().get();
}

void DialogStack::closeAll()
{
    for (auto& host : hosts)
    {
        host->setLookAndFeel (nullptr);
        editor.removeChildComponent (host.get());
    }
    hosts.clear();
    topDialog = nullptr;
    openCount = 0;
}

std::vector<std::unique_ptr<juce::Component>> DialogStack::takeAll() noexcept
{
    topDialog = nullptr;
    openCount = 0;
    return std::exchange (hosts, {});
}

KelDialog::KelDialogTextEditor* DialogStack::openTextField() const noexcept
{
    auto* host = dynamic_cast<KelDialog::EmbeddedDialogHost*> (topDialog.getComponent());
    auto* field = host != nullptr ? host->getTextField() : nullptr;
    return field != nullptr && field->isShowing() ? field : nullptr;
}
} // namespace truko
