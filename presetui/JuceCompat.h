#pragma once

#include <juce_graphics/juce_graphics.h>

// The few places where JUCE 7 (what Debian ships) and JUCE 8 differ for this editor.
// Moving to JUCE 8 means changing only this file.
namespace truko::compat
{
// JUCE 8: juce::Font (juce::FontOptions (name, height, style).withTypeface (typeface)).
inline juce::Font makeFont (const juce::String& familyName, float height, int styleFlags,
                            const juce::Typeface::Ptr& typeface, bool fallback)
{
    juce::Font font (typeface);
    font.setHeight (juce::jlimit (0.1f, 10000.0f, height));
    font.setStyleFlags (styleFlags);
    juce::ignoreUnused (familyName, fallback); // JUCE 7 fonts made from a typeface keep its name and always fall back
    return font;
}
} // namespace truko::compat
