/*
 * Draws the editor's rotary knobs, one kind by turning a picture and the other from two filled
 * circles, and supplies shared look-and-feels. The picture is loaded once, in the constructor, and
 * each paint reuses it. The two shared() accessors differ in lifetime: the callout object goes
 * with its last holder, while the small-knob object is a plain static that callers only borrow.
 */
#include "presetui/LookAndFeels.h"

#include "presetui/Fonts.h"

#include <TrukoResources.h>

namespace truko
{
// A name that is not in the resources gives an invalid image, which the caller must test for, as
// the big knob does before drawing.
juce::Image editorImage (const char* resourceName)
{
    int size = 0;
    if (const auto* data = TrukoResources::getNamedResource (resourceName, size))
        return juce::ImageCache::getFromMemory (data, size);
    return {};
}

juce::Typeface::Ptr KelGlobalLNF::getTypefaceForFont (const juce::Font& font) { return substituteTypeface (font); }

std::shared_ptr<TransparentCalloutLookAndFeel> TransparentCalloutLookAndFeel::shared()
{
    static juce::SpinLock lock;
    // The weak pointer lets the object die with its last holder, and the next call makes a new
    // one. The lock stops two simultaneous calls from each making their own.
    static std::weak_ptr<TransparentCalloutLookAndFeel> instance;
    const juce::SpinLock::ScopedLockType scoped (lock);
    if (auto existing = instance.lock())
        return existing;
    auto created = std::make_shared<TransparentCalloutLookAndFeel>();
    instance = created;
    return created;
}

PhatLookAndFeel::PhatLookAndFeel() : indicator (editorImage ("KON_VANTOS_OD_KNOB_png")) {}

juce::Typeface::Ptr PhatLookAndFeel::getTypefaceForFont (const juce::Font& font) { return substituteTypeface (font); }

void PhatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    if (! indicator.isValid() || indicator.getWidth() <= 0 || indicator.getHeight() <= 0)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, position, startAngle, endAngle, slider);
        return;
    }

    const auto angle = startAngle + position * (endAngle - startAngle);
    const auto iw = (float) indicator.getWidth(), ih = (float) indicator.getHeight();
    const auto s = std::min ((float) width / iw, (float) height / ih);
    // The turn is about the picture's own centre, so it must come before scaling and moving. A 200
    // × 200 picture in a 50 × 40 area gets s = 0.2, is drawn 40 × 40 and moves 5 px right.
    const auto transform = juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                               .scaled (s)
                               .translated (((float) width - s * iw) * 0.5f + (float) x, ((float) height - s * ih) * 0.5f + (float) y);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (indicator, transform);
}

void KelVOXWhiteSmallKnobVectorLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                                      float startAngle, float endAngle, juce::Slider&)
{
    const auto d = (float) std::min (width, height);
    const auto r = d * 0.5f;
    const juce::Point<float> c ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f);

    g.setColour (juce::Colour (0xFFE6E7E8));
    g.fillEllipse (c.x - r, c.y - r, d, d);

    // Taking off the middle of the range and a quarter turn makes position 0.5 point straight up
    // for any start and end angle, since y grows downwards.
    const auto angle = startAngle + position * (endAngle - startAngle) - (startAngle + endAngle) * 0.5f
                       - juce::MathConstants<float>::halfPi;
    // With r = 20 the dot's radius is 2.5 and its centre lies 12.5 out, so it reaches 15 and stays
    // inside the disc.
    const auto dot = 0.125f * r;
    const auto centre = c + juce::Point<float> (std::cos (angle), std::sin (angle)) * (0.625f * r);
    g.setColour (juce::Colour (0xFF2D2D2D));
    g.fillEllipse (centre.x - dot, centre.y - dot, 2.0f * dot, 2.0f * dot);
}

KelVOXWhiteSmallKnobVectorLNF& KelVOXWhiteSmallKnobVectorLNF::shared()
{
    static KelVOXWhiteSmallKnobVectorLNF instance;
    return instance;
}
} // namespace truko
