// Any bytes as the state text an LV2 host hands the built LV2 plug-in when it reopens a
// project, through the plug-in's own state interface as hosts call it: restore with the bytes,
// then save, then restore what was saved. None of that may crash, and what the plug-in saves
// it reads back.
#include "FuzzSupport.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string>& uris()
{
    static std::vector<std::string> table;
    return table;
}

LV2_URID mapUri (LV2_URID_Map_Handle, const char* uri)
{
    auto& table = uris();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == uri)
            return (LV2_URID) (i + 1);
    table.emplace_back (uri);
    return (LV2_URID) table.size();
}

struct LoadedPlugin
{
    juce::DynamicLibrary library;
    const LV2_Descriptor* descriptor = nullptr;
    const LV2_State_Interface* state = nullptr;
    LV2_Handle handle = nullptr;

    LV2_URID_Map map { nullptr, &mapUri };
    int32_t maxBlock = 512;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    const LV2_Feature* features[4] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    LV2_URID stateKey = mapUri (nullptr, JucePlugin_LV2URI ":StateString");
    LV2_URID programKey = mapUri (nullptr, JucePlugin_LV2URI ":Program");
    LV2_URID stringType = mapUri (nullptr, LV2_ATOM__String);
    LV2_URID intType = mapUri (nullptr, LV2_ATOM__Int);

    LoadedPlugin()
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0, mapUri (nullptr, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       mapUri (nullptr, LV2_ATOM__Int), &maxBlock };
        const auto bundle = juce::File (TRUKO_FUZZ_LV2_BUNDLE);
        if (! library.open (bundle.getChildFile ("libTRUKO.so").getFullPathName()))
            return;
        auto* get = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (library.getFunction ("lv2_descriptor"));
        descriptor = get != nullptr ? get (0) : nullptr;
        if (descriptor == nullptr)
            return;
        handle = descriptor->instantiate (descriptor, 48000.0, TRUKO_FUZZ_LV2_BUNDLE, features);
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }
};

LoadedPlugin& loaded()
{
    // Loaded once and kept until the process ends (libFuzzer exits without unwinding).
    static auto* plugin = []
    {
        useFuzzHome();
        return new LoadedPlugin();
    }();
    return *plugin;
}

// What a host hands over: the value stored under the plug-in's state key.
struct Stored
{
    LV2_URID key, type;
    const void* data;
    size_t size;
};

const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& stored = *static_cast<const Stored*> (handle);
    if (key != stored.key)
        return nullptr;
    *size = stored.size;
    *type = stored.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return stored.data;
}

LV2_State_Status store (LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
{
    static_cast<std::string*> (handle)->assign (static_cast<const char*> (value), size);
    return LV2_STATE_SUCCESS;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto& plugin = loaded();
    if (plugin.handle == nullptr || plugin.state == nullptr)
    {
        std::fprintf (stderr, "the LV2 plug-in could not be loaded from %s\n", TRUKO_FUZZ_LV2_BUNDLE);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& plugin = loaded();

    // A first byte of 1 or 2 hands the rest over as what hosts also keep: a program number
    // (an int under the program key, which JUCE's wrapper looks for first), or the state under
    // a type other than text.
    auto key = plugin.stateKey;
    auto type = plugin.stringType;
    if (size > 0 && (data[0] == 1 || data[0] == 2))
    {
        key = data[0] == 1 ? plugin.programKey : plugin.stateKey;
        type = plugin.intType;
        ++data;
        --size;
    }
    const Stored hostBytes { key, type, data, size };
    plugin.state->restore (plugin.handle, &retrieve, const_cast<Stored*> (&hostBytes), 0, plugin.features);

    std::string saved;
    if (plugin.state->save (plugin.handle, &store, &saved, 0, plugin.features) != LV2_STATE_SUCCESS || saved.empty())
        std::abort();

    const Stored again { plugin.stateKey, plugin.stringType, saved.data(), saved.size() };
    if (plugin.state->restore (plugin.handle, &retrieve, const_cast<Stored*> (&again), 0, plugin.features) != LV2_STATE_SUCCESS)
        std::abort();
    return 0;
}
