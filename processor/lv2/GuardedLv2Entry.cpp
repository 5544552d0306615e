// The LV2 plug-in's entry points. JUCE's LV2 wrapper makes the plug-in and its UI; this puts a
// thin guard in front of every function a host calls, as the VST3 module's entry point does:
//  - a saved state is checked before JUCE's wrapper decodes it. JUCE allocates whatever byte
//    count the state text declares ("-24." asks for 2^64 bytes and throws); a state whose text
//    is not the well-formed form our own saving writes is answered as a state that holds no
//    plug-in state, and the plug-in keeps the one it has;
//  - no exception ever crosses back into the host: a call that throws answers as a call that
//    failed.
// JUCE's own entry points are renamed by the build so that these are the library's.

#include <juce_core/juce_core.h>

#include "state/SafeBase64.h"
#include "state/SavedState.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// JUCE's own entry points, renamed by the build.
extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor (uint32_t index);

namespace
{
template <typename Result, typename Call>
Result guarded (Result failure, Call&& call) noexcept
{
    try { return call(); }
    catch (...) { return failure; }
}

template <typename Call>
void guardedVoid (Call&& call) noexcept
{
    try { call(); }
    catch (...) {}
}

const LV2_Descriptor* juceDescriptor() noexcept { return guarded<const LV2_Descriptor*> (nullptr, [] { return juceLv2Descriptor (0); }); }
const LV2UI_Descriptor* juceUiDescriptor() noexcept { return guarded<const LV2UI_Descriptor*> (nullptr, [] { return juceLv2uiDescriptor (0); }); }

template <typename Data>
const Data* juceExtension (const char* uri) noexcept
{
    return guarded<const Data*> (nullptr, [&] { return static_cast<const Data*> (juceDescriptor()->extension_data (uri)); });
}

template <typename Data>
const Data* juceUiExtension (const char* uri) noexcept
{
    return guarded<const Data*> (nullptr, [&] { return static_cast<const Data*> (juceUiDescriptor()->extension_data (uri)); });
}

const void* findFeature (const LV2_Feature* const* features, const char* uri) noexcept
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

//==============================================================================
// One plug-in instance as the host holds it: JUCE's instance, and the URIDs that name the
// saved state in this host.
struct GuardedInstance
{
    LV2_Handle juce = nullptr;
    LV2_URID stateKey = 0;
    LV2_URID stringType = 0;
};

LV2_Handle jucesHandle (LV2_Handle instance) noexcept { return static_cast<GuardedInstance*> (instance)->juce; }

// The state text JUCE's wrapper decodes: the characters up to the first zero byte.
bool isWellFormedStateText (const void* data, size_t size)
{
    constexpr auto maxBytes = (size_t) truko::SavedState::maxBlockBytes;
    // The count's digits, the dot and six bits per character, with room for a closing zero.
    constexpr auto maxCharacters = 8 + (maxBytes * 8 + 5) / 6 + 1;
    if (data == nullptr || size == 0 || size > maxCharacters)
        return false;
    const auto* text = static_cast<const char*> (data);
    const auto length = (size_t) (std::find (text, text + size, '\0') - text);
    const auto copy = juce::String::fromUTF8 (text, (int) length);
    return truko::isWellFormedBase64Block (copy, maxBytes);
}

// The host's retrieve function, with the saved state checked on its way to JUCE.
struct CheckedRetrieve
{
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    const GuardedInstance* instance;

    static const void* call (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        const auto& self = *static_cast<const CheckedRetrieve*> (h);
        const auto* data = self.retrieve (self.handle, key, size, type, flags);
        if (data != nullptr && key == self.instance->stateKey && *type == self.instance->stringType
            && ! guarded (false, [&] { return isWellFormedStateText (data, *size); }))
            return nullptr;
        return data;
    }
};

LV2_State_Status saveState (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                            uint32_t flags, const LV2_Feature* const* features)
{
    return guarded (LV2_STATE_ERR_UNKNOWN, [&]
    {
        const auto* juceState = juceExtension<LV2_State_Interface> (LV2_STATE__interface);
        return juceState != nullptr ? juceState->save (jucesHandle (instance), store, handle, flags, features) : LV2_STATE_ERR_UNKNOWN;
    });
}

LV2_State_Status restoreState (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                               uint32_t flags, const LV2_Feature* const* features)
{
    return guarded (LV2_STATE_ERR_UNKNOWN, [&]
    {
        const auto* juceState = juceExtension<LV2_State_Interface> (LV2_STATE__interface);
        if (juceState == nullptr || retrieve == nullptr)
            return LV2_STATE_ERR_UNKNOWN;
        CheckedRetrieve checked { retrieve, handle, static_cast<const GuardedInstance*> (instance) };
        return juceState->restore (jucesHandle (instance), &CheckedRetrieve::call, &checked, flags, features);
    });
}

const LV2_State_Interface stateInterface { &saveState, &restoreState };

// JUCE's build step asks the library to write its own manifest through this feature.
struct TurtleRecall
{
    int (*doRecall) (const char*);
};
constexpr auto turtleRecallUri = "https://lv2-extensions.juce.com/turtle_recall";

int recallTurtle (const char* path)
{
    return guarded (1, [&]
    {
        const auto* juceRecall = juceExtension<TurtleRecall> (turtleRecallUri);
        return juceRecall != nullptr && juceRecall->doRecall != nullptr ? juceRecall->doRecall (path) : 1;
    });
}

const TurtleRecall turtleRecall { &recallTurtle };

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    return guarded<LV2_Handle> (nullptr, [&]() -> LV2_Handle
    {
        const auto* juce = juceDescriptor();
        if (juce == nullptr)
            return nullptr;
        auto instance = std::make_unique<GuardedInstance>();
        if (const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map)))
        {
            const auto stateUri = juce::String (JucePlugin_LV2URI) + ":StateString";
            instance->stateKey = map->map (map->handle, stateUri.toRawUTF8());
            instance->stringType = map->map (map->handle, LV2_ATOM__String);
        }
        instance->juce = juce->instantiate (juce, rate, bundle, features);
        if (instance->juce == nullptr)
            return nullptr;
        return instance.release();
    });
}

void connectPort (LV2_Handle instance, uint32_t port, void* data)
{
    guardedVoid ([&] { juceDescriptor()->connect_port (jucesHandle (instance), port, data); });
}

void activate (LV2_Handle instance) { guardedVoid ([&] { juceDescriptor()->activate (jucesHandle (instance)); }); }
void run (LV2_Handle instance, uint32_t frames) { guardedVoid ([&] { juceDescriptor()->run (jucesHandle (instance), frames); }); }
void deactivate (LV2_Handle instance) { guardedVoid ([&] { juceDescriptor()->deactivate (jucesHandle (instance)); }); }

void cleanup (LV2_Handle instance)
{
    std::unique_ptr<GuardedInstance> owned (static_cast<GuardedInstance*> (instance));
    guardedVoid ([&] { juceDescriptor()->cleanup (owned->juce); });
}

const void* extensionData (const char* uri)
{
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return &stateInterface;
    if (std::strcmp (uri, turtleRecallUri) == 0)
        return &turtleRecall;
    return nullptr;
}

//==============================================================================
// The UI. Its handle is JUCE's own; the plug-in instance it is handed (instance access) is
// the guard's, and JUCE's UI is given JUCE's instance behind it.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    return guarded<LV2UI_Handle> (nullptr, [&]() -> LV2UI_Handle
    {
        const auto* juceUi = juceUiDescriptor();
        if (juceUi == nullptr)
            return nullptr;

        std::vector<LV2_Feature> copies;
        for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
            copies.push_back (**f);
        for (auto& f : copies)
            if (f.URI != nullptr && std::strcmp (f.URI, LV2_INSTANCE_ACCESS_URI) == 0 && f.data != nullptr)
                f.data = jucesHandle (f.data);
        std::vector<const LV2_Feature*> list;
        for (auto& f : copies)
            list.push_back (&f);
        list.push_back (nullptr);

        return juceUi->instantiate (juceUi, pluginUri, bundlePath, write, controller, widget, list.data());
    });
}

void cleanupUi (LV2UI_Handle ui) { guardedVoid ([&] { juceUiDescriptor()->cleanup (ui); }); }

void portEvent (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    guardedVoid ([&] { juceUiDescriptor()->port_event (ui, port, size, format, buffer); });
}

int resizeUi (LV2UI_Feature_Handle ui, int width, int height)
{
    return guarded (1, [&]
    {
        const auto* juceResize = juceUiExtension<LV2UI_Resize> (LV2_UI__resize);
        return juceResize != nullptr ? juceResize->ui_resize (ui, width, height) : 1;
    });
}

// A UI whose idle call throws is answered as closed, so the host can take it down.
int idleUi (LV2UI_Handle ui)
{
    return guarded (1, [&]
    {
        const auto* juceIdle = juceUiExtension<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
        return juceIdle != nullptr ? juceIdle->idle (ui) : 0;
    });
}

uint32_t getUiOptions (LV2_Handle ui, LV2_Options_Option* options)
{
    return guarded ((uint32_t) LV2_OPTIONS_ERR_UNKNOWN, [&]
    {
        const auto* juceOptions = juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
        return juceOptions != nullptr ? juceOptions->get (ui, options) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
    });
}

uint32_t setUiOptions (LV2_Handle ui, const LV2_Options_Option* options)
{
    return guarded ((uint32_t) LV2_OPTIONS_ERR_UNKNOWN, [&]
    {
        const auto* juceOptions = juceUiExtension<LV2_Options_Interface> (LV2_OPTIONS__interface);
        return juceOptions != nullptr ? juceOptions->set (ui, options) : (uint32_t) LV2_OPTIONS_ERR_UNKNOWN;
    });
}

const LV2UI_Resize uiResize { nullptr, &resizeUi };
const LV2UI_Idle_Interface uiIdle { &idleUi };
const LV2_Options_Interface uiOptions { &getUiOptions, &setUiOptions };

const void* uiExtensionData (const char* uri)
{
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &uiResize;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &uiIdle;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &uiOptions;
    return nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return guarded<const LV2_Descriptor*> (nullptr, [&]() -> const LV2_Descriptor*
    {
        const auto* juce = index == 0 ? juceDescriptor() : nullptr;
        if (juce == nullptr)
            return nullptr;
        static const LV2_Descriptor descriptor { juce->URI, &instantiate, &connectPort, &activate,
                                                 &run, &deactivate, &cleanup, &extensionData };
        return &descriptor;
    });
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return guarded<const LV2UI_Descriptor*> (nullptr, [&]() -> const LV2UI_Descriptor*
    {
        const auto* juceUi = index == 0 ? juceUiDescriptor() : nullptr;
        if (juceUi == nullptr)
            return nullptr;
        static const LV2UI_Descriptor descriptor { juceUi->URI, &instantiateUi, &cleanupUi, &portEvent, &uiExtensionData };
        return &descriptor;
    });
}
