// The embedded typefaces draw text at the same size on every platform (these tests also run
// as a Windows program).

#include <gtest/gtest.h>

#include "presetui/Fonts.h"
#include "presetui/PortableTypeface.h"

#include <TrukoResources.h>

TEST (Typefaces, TextHasTheSameSizeOnEveryPlatform)
{
    // Montserrat's 'OS/2' win extent is 28 % taller than its 'hhea' extent: where the platform
    // scales by the former (Windows), the embedded typefaces scale back to the latter.
    struct Case { const char* resource; float winScale, ascent; };
    const Case cases[] = { { "MontserratMedium_ttf", 1562.0f / 1219.0f, 968.0f / 1219.0f },
                           { "MontserratBold_ttf", 1562.0f / 1219.0f, 968.0f / 1219.0f },
                           { "JostBlack_ttf", 1.0f, 1070.0f / 1445.0f } };
    for (const auto& c : cases)
    {
        int size = 0;
        const auto* data = TrukoResources::getNamedResource (c.resource, size);
        ASSERT_NE (data, nullptr) << c.resource;
        const auto win = truko::PortableTypeface::readMetrics (data, (size_t) size, true);
        const auto hhea = truko::PortableTypeface::readMetrics (data, (size_t) size, false);
        ASSERT_TRUE (win && hhea) << c.resource;
        EXPECT_NEAR (win->scale, c.winScale, 1.0e-5f) << c.resource;
        EXPECT_FLOAT_EQ (hhea->scale, 1.0f) << c.resource;
        EXPECT_NEAR (win->ascent, c.ascent, 1.0e-5f) << c.resource;
    }
    EXPECT_FALSE (truko::PortableTypeface::readMetrics ("not a font", 10, true).has_value());

    // What the dialogs' title row measures, on Linux and on Windows alike.
    EXPECT_NEAR (truko::montserratMedium (16.0f).getStringWidthFloat ("Delete Preset"), 90.5f, 0.01f);
    EXPECT_NEAR (truko::montserratBold (16.0f).getStringWidthFloat ("kelVOX"), 51.07f, 0.01f);
    EXPECT_TRUE (truko::Typefaces::get().montserratBold->getStyle().containsIgnoreCase ("bold"));
}

