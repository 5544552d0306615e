#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace truko
{
// A font file's glyphs drawn at the same size and on the same baseline on every platform.
// JUCE scales a font by the vertical extent its platform's engine reads from the file: FreeType
// (Linux) the 'hhea' ascender and descender, GDI (Windows) the 'OS/2' win ascent and descent.
// Where a font's two disagree (Montserrat's by 28 %), the same height would draw smaller text on
// Windows. This wraps the platform's typeface and scales it to the 'hhea' extent everywhere.
class PortableTypeface : public juce::Typeface
{
public:
    // The typeface for a TrueType or OpenType file held in memory; null when it cannot be read.
    static juce::Typeface::Ptr create (const void* fontData, size_t numBytes);

    float getAscent() const override { return ascent; }
    float getDescent() const override { return 1.0f - ascent; }
    float getHeightToPointsFactor() const override { return inner->getHeightToPointsFactor() * scale; }
    float getStringWidth (const juce::String& text) override { return inner->getStringWidth (text) * scale; }
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    // The outline as it is, without the vertical hinting JUCE adds for some platforms only.
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

    // From a font file's tables: the extent the platform scales by over the 'hhea' extent, and
    // the 'hhea' ascent as a share of the 'hhea' extent. Nothing for a file that cannot be read.
    struct Metrics
    {
        float scale = 1.0f, ascent = 0.8f;
    };
    static std::optional<Metrics> readMetrics (const void* fontData, size_t numBytes, bool scaledByWinMetrics);

private:
    PortableTypeface (juce::Typeface::Ptr platformTypeface, juce::Typeface::Ptr registeredFont,
                      const juce::String& styleName, Metrics metrics);

    juce::Typeface::Ptr inner, registration;
    float scale, ascent;
};
} // namespace truko
