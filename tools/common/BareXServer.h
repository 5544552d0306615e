#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace trukotools
{
#if JUCE_LINUX
// A bare X server (Xvfb, no window manager) has not yet made the window-manager atoms that
// JUCE looks up without creating, and JUCE then sets a property named by atom 0 on its new
// windows, which the server refuses. Making the atoms first lets tests put real windows up.
// The connection stays open for the life of the process.
inline void makeWindowManagerAtoms()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    if (x11 == nullptr)
        return;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    using CloseDisplay = int (*) (void*);
    auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto intern = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
    if (open != nullptr && intern != nullptr && close != nullptr)
        if (auto* display = open (nullptr))
        {
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
                                "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN", "_MOTIF_WM_HINTS", "_WIN_HINTS",
                                "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE" })
                intern (display, name, 0);
            // Kept open (and referenced, so leak checkers see it is meant): a bare server
            // forgets its atoms when its last client leaves.
            static void* keptOpen = nullptr;
            keptOpen = display;
            juce::ignoreUnused (close, keptOpen);
        }
}
#else
inline void makeWindowManagerAtoms() {}
#endif
} // namespace trukotools
