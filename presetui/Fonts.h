#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace truko
{
// The four embedded typefaces, created on first use and let go of when JUCE shuts down.
struct Typefaces
{
    juce::Typeface::Ptr montserratMedium, montserratBold, montserratLight, jostBlack;
    static const Typefaces& get();
};

juce::Font montserratMedium (float height);
juce::Font montserratMediumWithFallback (float height);
juce::Font montserratBold (float height);

// Which embedded typeface draws a font: Montserrat unless the family name says Jost.
juce::Typeface::Ptr substituteTypeface (const juce::Font& font);
} // namespace truko
