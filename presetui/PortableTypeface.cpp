#include "presetui/PortableTypeface.h"

namespace truko
{
namespace
{
    // A big-endian table reader over the font file's bytes.
    struct FontTables
    {
        const unsigned char* data;
        size_t size;

        std::optional<size_t> find (const char* tag) const
        {
            if (size < 12)
                return std::nullopt;
            const auto count = (size_t) u16 (4);
            for (size_t i = 0; i < count && 12 + 16 * (i + 1) <= size; ++i)
            {
                const auto record = 12 + 16 * i;
                if (std::memcmp (data + record, tag, 4) == 0)
                {
                    const auto offset = (size_t) u32 (record + 8), length = (size_t) u32 (record + 12);
                    if (offset <= size && length <= size - offset)
                        return offset;
                }
            }
            return std::nullopt;
        }

        int u16 (size_t at) const { return at + 2 <= size ? (data[at] << 8) | data[at + 1] : 0; }
        int s16 (size_t at) const { return (int) (juce::int16) u16 (at); }
        juce::uint32 u32 (size_t at) const { return ((juce::uint32) u16 (at) << 16) | (juce::uint32) u16 (at + 2); }
    };
}

std::optional<PortableTypeface::Metrics> PortableTypeface::readMetrics (const void* fontData, size_t numBytes,
                                                                        bool scaledByWinMetrics)
{
    const FontTables font { static_cast<const unsigned char*> (fontData), numBytes };
    const auto hhea = font.find ("hhea");
    const auto os2 = font.find ("OS/2");
    if (! hhea || ! os2)
        return std::nullopt;

    const auto ascender = font.s16 (*hhea + 4), descender = font.s16 (*hhea + 6);
    const auto winAscent = font.u16 (*os2 + 74), winDescent = font.u16 (*os2 + 76);
    const auto extent = ascender - descender;
    if (extent <= 0 || ascender <= 0 || winAscent + winDescent <= 0)
        return std::nullopt;

    Metrics m;
    m.scale = scaledByWinMetrics ? (float) (winAscent + winDescent) / (float) extent : 1.0f;
    m.ascent = (float) ascender / (float) extent;
    return m;
}

juce::Typeface::Ptr PortableTypeface::create (const void* fontData, size_t numBytes)
{
    auto platformTypeface = juce::Typeface::createSystemTypefaceFor (fontData, numBytes);
    if (platformTypeface == nullptr)
        return {};
    auto registration = platformTypeface;

    // A bold face says so in its style, so that a bold font keeps this typeface rather than
    // being looked up again by name.
    const FontTables font { static_cast<const unsigned char*> (fontData), numBytes };
    const auto os2 = font.find ("OS/2");
    const auto isBold = os2 && font.u16 (*os2 + 4) >= 600;
    auto style = platformTypeface->getStyle();
    if (style.isEmpty())
        style = isBold ? "Bold" : "Regular";

   #if JUCE_WINDOWS
    // [Windows] GDI scales by the win extent (FreeType elsewhere by the 'hhea' extent). It also
    // finds a font held in memory only by its family name and a normal or bold weight: the
    // faces of one family (Montserrat's Medium and Bold) are told apart by asking for the bold
    // one by name, while the typeface made from the bytes keeps the font registered.
    constexpr bool scaledByWinMetrics = true;
    if (isBold)
        if (auto bold = juce::Typeface::createSystemTypefaceFor (juce::Font (platformTypeface->getName(), "Bold", 16.0f)))
            platformTypeface = bold;
   #else
    constexpr bool scaledByWinMetrics = false;
   #endif

    const auto metrics = readMetrics (fontData, numBytes, scaledByWinMetrics);
    if (! metrics)
        return platformTypeface;
    return juce::Typeface::Ptr (new PortableTypeface (platformTypeface, std::move (registration), style, *metrics));
}

PortableTypeface::PortableTypeface (juce::Typeface::Ptr platformTypeface, juce::Typeface::Ptr registeredFont,
                                    const juce::String& styleName, Metrics metrics)
    : juce::Typeface (registeredFont->getName(), styleName),
      inner (std::move (platformTypeface)),
      registration (std::move (registeredFont)),
      scale (metrics.scale),
      ascent (metrics.ascent)
{
}

void PortableTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    inner->getGlyphPositions (text, glyphs, xOffsets);
    for (auto& x : xOffsets)
        x *= scale;
}

bool PortableTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    if (! inner->getOutlineForGlyph (glyphNumber, path))
        return false;
    if (scale != 1.0f)
        path.applyTransform (juce::AffineTransform::scale (scale));
    return true;
}

juce::EdgeTable* PortableTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float)
{
    juce::Path path;
    if (! getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
        return nullptr;
    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0), path, transform);
}
} // namespace truko
