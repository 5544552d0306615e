#include "processor/vst3/GuardSupport.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast",
                                     "-Wfloat-equal", "-Wcast-align", "-Wswitch-enum", "-Wconversion")
#include <base/source/fobject.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace truko::vst3
{
// JUCE 7.0.5's wrapper declares these for its own classes (juce_VST3_Wrapper.cpp): the
// processor it shares between component and controller, the controller, and the component,
// each from the plug-in's manufacturer and plug-in codes. (The SDK's object base is the fourth:
// a query for it is answered with JUCE's own object, which only code in this module can ask.)
#if JUCE_VST3_CAN_REPLACE_VST2
 #error "JUCE derives its component and controller ids from the VST2 id in this setting: list those here"
#endif
namespace
{
    const TUID juceAudioProcessorIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
    const TUID juceEditControllerIid = INLINE_UID (0xABCDEF01, 0x1234ABCD, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
    const TUID juceComponentIid = INLINE_UID (0xABCDEF01, 0x9182FAEB, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
}

bool isJuceWrapperInterface (const TUID iid) noexcept
{
    for (const auto* own : { &juceAudioProcessorIid, &juceEditControllerIid, &juceComponentIid })
        if (FUnknownPrivate::iidEqual (iid, *own))
            return true;
    return FUnknownPrivate::iidEqual (iid, FObject::iid);
}
} // namespace truko::vst3
