/*
 * Paints translucent rounded panels in layers: two blurred shades, a vertical gradient, a sheen at
 * the top, a darker band at the bottom and a thin outline. A PanelStyle carries the colours and
 * sizes, and drawPanel turns them into drawing calls. Blurring is the costly part, so each shade
 * comes from a process-wide cache that renders an image on first request and hands it out again
 * afterwards. One mutex guards that cache, and entries are not removed.
 */
#include "presetui/PanelPainter.h"

#include <map>
#include <mutex>
#include <tuple>

namespace truko
{
PanelStyle defaultPanelStyle()
{
    PanelStyle s;
    s.shadow1Colour = juce::Colour (0x7A000000);
    s.shadow1Blur = 52;
    s.shadow1Spread = 8.0f;
    s.shadow1Offset = 16.0f;
    s.shadow2Colour = juce::Colour (0x3B000000);
    s.shadow2Blur = 32;
    s.shadow2Spread = 4.0f;
    s.shadow2Offset = 5.0f;
    s.topFillColour = juce::Colour::fromFloatRGBA (0.06f, 0.06f, 0.07f, 0.87f);
    s.bottomFillColour = juce::Colour::fromFloatRGBA (0.01f, 0.01f, 0.02f, 0.82f);
    s.outlineColour = juce::Colour (0x33FFFFFF);
    s.highlightColour = juce::Colours::white.withAlpha (0.1f);
    s.bottomShadeColour = juce::Colour (0x3D000000);
    s.cornerRadius = 18.0f;
    s.outlineThickness = 1.0f;
    return s;
}

// Each withAlpha replaces the alpha outright, so the accent's own alpha has no effect on the
// fills. The uint8 casts pick the 0–255 overload: 0xE6 is 230 / 255, about 90 %. A bare int would
// be ambiguous between that overload and the float one.
PanelStyle accentPanelStyle (juce::Colour accent)
{
    PanelStyle s;
    s.shadow1Colour = juce::Colours::black.withAlpha ((juce::uint8) 0x4C);
    s.shadow1Blur = 36;
    s.shadow1Spread = 5.0f;
    s.shadow1Offset = 10.0f;
    s.shadow2Colour = accent.brighter (0.24f).withAlpha ((juce::uint8) 0x24);
    s.shadow2Blur = 24;
    s.shadow2Spread = 2.0f;
    s.shadow2Offset = 2.0f;
    s.topFillColour = accent.brighter (0.16f).withAlpha ((juce::uint8) 0xE6);
    s.bottomFillColour = accent.darker (0.24f).withAlpha ((juce::uint8) 0xD6);
    s.outlineColour = juce::Colours::white.withAlpha ((juce::uint8) 0x2E);
    s.highlightColour = juce::Colours::white.withAlpha ((juce::uint8) 0x08);
    s.bottomShadeColour = juce::Colours::black.withAlpha ((juce::uint8) 0x2E);
    s.cornerRadius = 18.0f;
    s.outlineThickness = 1.0f;
    return s;
}

//==============================================================================
namespace
{
    // One line of the blur: each output is the triangle-weighted mean of the 2r + 1 values
    // around it (edges repeat), kept as running sums so a line costs O(n) whatever r is.
    void blurLine (juce::uint8* data, int count, int stride, int radius, std::vector<int>& line)
    {
        if (count <= 1)
            return;
        // Results are written over data while later outputs still need the old values, so the sums
        // read from this copy.
        line.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
            line[(size_t) i] = data[(size_t) i * (size_t) stride];
        auto at = [&] (int i) { return line[(size_t) juce::jlimit (0, count - 1, i)]; };

        // The weights 1 … r + 1 … 1 add up to (r + 1)². With radius 1 they are 1, 2, 1 and the
        // divisor is 4, so 0 0 8 0 0 becomes 0 2 4 2 0. Adding half the divisor before dividing
        // rounds to nearest.
        const auto divisor = (radius + 1) * (radius + 1);
        int sum = 0, sumOut = 0, sumIn = 0;
        for (int k = -radius; k <= radius; ++k)
        {
            const auto v = at (k);
            sum += (radius + 1 - std::abs (k)) * v;
            // sumOut gathers the values whose weight drops by one when the centre moves on, the
            // centre included; sumIn gathers those whose weight rises.
            if (k <= 0)
                sumOut += v;
            else
                sumIn += v;
        }
        for (int i = 0; i < count; ++i)
        {
            data[(size_t) i * (size_t) stride] = (juce::uint8) ((sum + divisor / 2) / divisor);
            const auto entering = at (i + radius + 1);
            // The order matters: the entering value must be in sumIn before sum is updated, and
            // only then does the new centre pass from sumIn to sumOut while the oldest value
            // leaves.
            sumIn += entering;
            sum += sumIn - sumOut;
            const auto centre = at (i + 1);
            sumOut += centre - at (i - radius);
            sumIn -= centre;
        }
    }

    using ShadowKey = std::tuple<int, int, int, int, juce::uint32>;

    std::mutex& cacheLock()
    {
        static std::mutex m;
        return m;
    }

    // Use this map only while holding cacheLock().
    std::map<ShadowKey, ShadowImage>& cache()
    {
        static std::map<ShadowKey, ShadowImage> c;
        return c;
    }
} // namespace

void stackBlur (juce::Image& image, int radius)
{
    if (! image.isValid() || radius < 1)
        return;
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    std::vector<int> line;
    // The blur is separable, so a pass over the rows and then one over the columns gives the full
    // two-dimensional result. Stepping by pixelStride keeps the channels apart.
    for (int y = 0; y < bits.height; ++y)
        for (int c = 0; c < bits.pixelStride; ++c)
            blurLine (bits.getLinePointer (y) + c, bits.width, bits.pixelStride, radius, line);
    for (int x = 0; x < bits.width; ++x)
        for (int c = 0; c < bits.pixelStride; ++c)
            blurLine (bits.getPixelPointer (x, 0) + c, bits.height, bits.lineStride, radius, line);
}

ShadowImage cachedShadow (int width, int height, float cornerRadius, int blur, juce::Colour colour)
{
    // Clamping comes before the key is built, so sizes below 2 share one entry, as do blurs below
    // 3. The radius is keyed in hundredths: 18.0 becomes 1800.
    width = width < 2 ? 1 : width;
    height = height < 2 ? 1 : height;
    blur = blur < 3 ? 2 : blur;
    const ShadowKey key { width, height, juce::roundToInt (cornerRadius * 100.0f), blur, colour.getARGB() };

    // Held through rendering as well, so a second thread asking for the same shade waits and then
    // finds it instead of blurring it again.
    std::lock_guard<std::mutex> guard (cacheLock());
    auto& entries = cache();
    if (auto it = entries.find (key); it != entries.end())
        return it->second;

    ShadowImage shadow;
    // The margin exceeds the blur radius, so the soft edge fades out before the image ends. Blur
    // 52 gives 110, and a 300 × 200 shape needs a 520 × 420 image.
    shadow.margin = std::max (2 * blur + 6, 6);
    shadow.image = juce::Image (juce::Image::ARGB, width + 2 * shadow.margin, height + 2 * shadow.margin, true);
    {
        juce::Graphics g (shadow.image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) shadow.margin, (float) shadow.margin, (float) width, (float) height, cornerRadius);
    }
    stackBlur (shadow.image, juce::jlimit (2, 254, blur));
    entries.emplace (key, shadow);
    // Copies of a juce::Image share their pixels, so callers must not draw into the result: that
    // would change the cached one.
    return shadow;
}

size_t shadowCacheSize()
{
    std::lock_guard<std::mutex> guard (cacheLock());
    return cache().size();
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const auto radius = style.cornerRadius;

    juce::Graphics::ScopedSaveState saved (g);
    juce::Path outline;
    outline.addRoundedRectangle (bounds, radius);
    // This keeps the shades inside the panel and also rounds the corners of the plain rectangles
    // filled further down.
    g.reduceClipRegion (outline);

    auto shade = [&] (juce::Colour colour, int blur, float spread, float offset)
    {
        if (colour.getAlpha() == 0)
            return;
        // The spread grows the shape on every side and the offset moves it down. For a 300 × 200
        // panel at (0, 0) with spread 8, offset 16 and margin 110, the image goes to (-118, -102),
        // which puts its 316 × 216 shape at (-8, 8).
        const auto shadow = cachedShadow (juce::roundToInt (w + 2.0f * spread), juce::roundToInt (h + 2.0f * spread), radius, blur, colour);
        // Only the image's alpha is used: it masks the context's current colour.
        g.drawImageAt (shadow.image, juce::roundToInt (x - spread) - shadow.margin,
                       juce::roundToInt (y - spread + offset) - shadow.margin, true);
    };
    shade (style.shadow1Colour, style.shadow1Blur, style.shadow1Spread, style.shadow1Offset);
    shade (style.shadow2Colour, style.shadow2Blur, style.shadow2Spread, style.shadow2Offset);

    g.setGradientFill (juce::ColourGradient (style.topFillColour, x, y, style.bottomFillColour, x, y + h, false));
    g.fillPath (outline);

    // Both bands stay 1.5 px inside the edge, and the clamps keep tiny panels from getting
    // negative sizes. At h = 200 the sheen is 92 high from 1.5 down, and the bottom shade 104
    // high, from 94.5 to 198.5.
    const auto innerW = std::max (0.0f, w - 3.0f), innerH = std::max (0.0f, h - 3.0f);
    const auto sheenH = std::min (innerH, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.highlightColour, x, y + 1.5f,
                                             style.highlightColour.withAlpha (0.0f), x, y + 1.5f + sheenH, false));
    g.fillRect (juce::Rectangle<float> (x + 1.5f, y + 1.5f, innerW, sheenH));

    const auto shadeH = std::min (innerH, 0.52f * h);
    const auto shadeTop = y + 1.5f + innerH - shadeH;
    g.setGradientFill (juce::ColourGradient (style.bottomShadeColour.withAlpha (0.0f), x, shadeTop,
                                             style.bottomShadeColour, x, shadeTop + shadeH, false));
    g.fillRect (juce::Rectangle<float> (x + 1.5f, shadeTop, innerW, shadeH));

    g.setColour (style.outlineColour);
    // A stroke is centred on its path, so the half-pixel inset keeps a 1 px line wholly inside the
    // clip; on the edge itself its outer half would be cut off.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), radius, style.outlineThickness);
}
} // namespace truko
