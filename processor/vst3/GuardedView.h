#pragma once

#include "processor/vst3/GuardSupport.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace truko::vst3
{
// The editor view as hosts see it, in front of JUCE's view: no exception crosses back into the
// host, and the interfaces offered are the ones JUCE's view offers. Takes over the reference
// to the view it is given; null when no guard can be made (the view is then released).
IPlugView* guardView (IPlugView* juceView) noexcept;
} // namespace truko::vst3
