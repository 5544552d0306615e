#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace truko
{
// How a shadowed, translucent rounded panel is drawn (dialogs, info panels, preset browser).
struct PanelStyle
{
    juce::Colour shadow1Colour;
    int shadow1Blur = 0;
    float shadow1Spread = 0.0f, shadow1Offset = 0.0f;
    juce::Colour shadow2Colour;
    int shadow2Blur = 0;
    float shadow2Spread = 0.0f, shadow2Offset = 0.0f;
    juce::Colour topFillColour, bottomFillColour, outlineColour, highlightColour, bottomShadeColour;
    float cornerRadius = 18.0f;
    float outlineThickness = 1.0f;

    PanelStyle withCornerRadius (float r) const { auto s = *this; s.cornerRadius = r; return s; }
};

PanelStyle defaultPanelStyle();

// The preset browser's panel, tinted by an opaque accent colour.
PanelStyle accentPanelStyle (juce::Colour accent);

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

// Blurred shading images, made once per size, radius, blur and colour and kept for the life
// of the module. The image's shape sits at (margin, margin).
struct ShadowImage
{
    juce::Image image;
    int margin = 0;
};
ShadowImage cachedShadow (int width, int height, float cornerRadius, int blur, juce::Colour colour);
size_t shadowCacheSize();

// Stack Blur of every channel of an ARGB or single-channel image, in place.
void stackBlur (juce::Image& image, int radius);
} // namespace truko
