/*
 * Loads four typefaces from the binary resources and hands them out, either inside ready-made
 * fonts or as the typeface to draw a given font with. Everything goes through Typefaces::get(),
 * which builds one shared holder on first use.
 */
#include "presetui/Fonts.h"

#include "presetui/JuceCompat.h"
#include "presetui/PortableTypeface.h"

#include <TrukoResources.h>

namespace truko
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* resourceName)
{
    int size = 0;
    // An unknown resource name gives a null typeface, which substituteTypeface replaces with the
    // medium one.
    if (const auto* data = TrukoResources::getNamedResource (resourceName, size))
        return PortableTypeface::create (data, (size_t) size);
    return {};
}

// Let go of when JUCE shuts down, before JUCE's own statics (its leak counters among them) go.
struct TypefaceHolder : juce::DeletedAtShutdown
{
    // Clears the singleton's pointer, which would otherwise dangle after shutdown.
    ~TypefaceHolder() override { clearSingletonInstance(); }

    // The order must match the fields of Typefaces.
    const Typefaces typefaces { loadTypeface ("MontserratMedium_ttf"), loadTypeface ("MontserratBold_ttf"),
                                loadTypeface ("MontserratLight_ttf"), loadTypeface ("JostBlack_ttf") };

    JUCE_DECLARE_SINGLETON (TypefaceHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (TypefaceHolder)
} // namespace

const Typefaces& Typefaces::get()
{
    return TypefaceHolder::getInstance()->typefaces;
}

juce::Font montserratMedium (float height)
{
    return compat::makeFont ("Montserrat", height, juce::Font::plain, Typefaces::get().montserratMedium, false);
}

juce::Font montserratMediumWithFallback (float height)
{
    return compat::makeFont ("Montserrat", height, juce::Font::plain, Typefaces::get().montserratMedium, true);
}

juce::Font montserratBold (float height)
{
    return compat::makeFont ("Montserrat", height, juce::Font::bold, Typefaces::get().montserratBold, false);
}

juce::Typeface::Ptr substituteTypeface (const juce::Font& font)
{
    const auto& t = Typefaces::get();
    const auto name = font.getTypefaceName().toLowerCase();
    juce::Typeface::Ptr chosen;
    // "light" in the name wins over the bold flag: a bold "Montserrat Light" still gets the light
    // typeface.
    if (name.contains ("montserrat"))
        chosen = name.contains ("light") ? t.montserratLight : (font.isBold() ? t.montserratBold : t.montserratMedium);
    else if (name.contains ("jost"))
        chosen = t.jostBlack;
    else
        chosen = t.montserratMedium;
    return chosen != nullptr ? chosen : t.montserratMedium;
}
} // namespace truko
