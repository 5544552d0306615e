#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace truko
{
// Montserrat everywhere unless a font asks for Jost.
class KelGlobalLNF : public juce::LookAndFeel_V4
{
public:
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

// Callout boxes whose content draws its own panel: no background, no border.
class TransparentCalloutLookAndFeel : public KelGlobalLNF
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }

    // One instance shared by all editors of the process, alive while any editor holds it.
    static std::shared_ptr<TransparentCalloutLookAndFeel> shared();
};

// The editor's look-and-feel: Montserrat, and the big knobs as a rotating indicator picture.
class PhatLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PhatLookAndFeel();
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;

private:
    juce::Image indicator;
};

// The advanced panel's small knobs: a light disc with a dark dot.
class KelVOXWhiteSmallKnobVectorLNF : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    static KelVOXWhiteSmallKnobVectorLNF& shared();
};

// Loads one of the editor's pictures from the module's resources (through the image cache).
juce::Image editorImage (const char* resourceName);
} // namespace truko
