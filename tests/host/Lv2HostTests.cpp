// The built LV2 plug-in in an LV2 host (lilv, which hosts such as Ardour, Carla and jalv use):
// a project's saved state restored with its text damaged in each way a damaged project can
// damage it (the host lives, the plug-in keeps the state it had, and a good state afterwards
// is applied), and the editor opened in a host's window.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <lilv-0/lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr auto pluginUri = "https://kelvox.com/plugins/truko";
constexpr auto stateKey = "https://kelvox.com/plugins/truko:StateString";

// The URID map and unmap a host keeps.
struct UridTable
{
    std::vector<std::string> uris;

    LV2_URID map (const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID) (i + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }
    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridTable*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridTable*> (h)->unmap (id); } };
};

// One LV2 host with the built plug-in's bundle loaded.
class Lv2Host
{
public:
    Lv2Host()
    {
        world = lilv_world_new();
        lilv_world_load_all (world);   // the LV2 specifications the host knows
        const auto bundle = juce::File (TRUKO_LV2_BUNDLE_DIR).getFullPathName() + "/";
        auto* bundleNode = lilv_new_file_uri (world, nullptr, bundle.toRawUTF8());
        lilv_world_load_bundle (world, bundleNode);
        lilv_node_free (bundleNode);

        auto* uriNode = lilv_new_uri (world, pluginUri);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
        lilv_node_free (uriNode);

        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t),
                       urids.map (LV2_ATOM__Int), &maxBlock };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        featureList = { &mapFeature, &unmapFeature, &boundedFeature, &optionsFeature, nullptr };
    }

    ~Lv2Host() { lilv_world_free (world); }

    const LilvPlugin* getPlugin() const { return plugin; }
    LV2_URID map (const char* uri) { return urids.map (uri); }
    const LV2_Feature* const* features() const { return featureList.data(); }

    LilvInstance* instantiate (double rate = 48000.0) { return lilv_plugin_instantiate (plugin, rate, features()); }

    // The state a host saves for an instance, as turtle text.
    std::string saveState (LilvInstance* instance)
    {
        auto* state = lilv_state_new_from_instance (plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr, nullptr,
                                                    [] (const char*, void*, uint32_t* size, uint32_t* type) -> const void*
                                                    {
                                                        *size = 0;
                                                        *type = 0;
                                                        return nullptr;
                                                    },
                                                    nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features());
        if (state == nullptr)
            return {};
        auto* text = lilv_state_to_string (world, &urids.mapFeature, &urids.unmapFeature, state, "urn:truko:test-state", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }

    // Restores saved turtle text into an instance, as a host reopening a project does.
    bool restoreState (LilvInstance* instance, const std::string& turtle)
    {
        auto* state = lilv_state_new_from_string (world, &urids.mapFeature, turtle.c_str());
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features());
        lilv_state_free (state);
        return true;
    }

private:
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    UridTable urids;
    int32_t maxBlock = 512;
    LV2_Options_Option options[2] {};
    LV2_Feature mapFeature { LV2_URID__map, &urids.mapFeature };
    LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options };
    std::vector<const LV2_Feature*> featureList;
};

// The plug-in's state text inside saved turtle: the quoted literal after the state's key.
struct TextSpan
{
    size_t begin = std::string::npos, end = std::string::npos;
};

TextSpan stateTextIn (const std::string& turtle)
{
    TextSpan span;
    const auto key = turtle.find (stateKey);
    if (key == std::string::npos)
        return span;
    const auto open = turtle.find ('"', key + std::strlen (stateKey) + 1);
    if (open == std::string::npos)
        return span;
    span.begin = open + 1;
    span.end = turtle.find ('"', span.begin);
    return span;
}

std::string withStateText (std::string turtle, const juce::String& text)
{
    const auto span = stateTextIn (turtle);
    if (span.end == std::string::npos)
        return {};
    return turtle.replace (span.begin, span.end - span.begin, text.toStdString());
}

// Our own saved state, with Global Mix at the given value, in the text the LV2 state holds.
juce::String stateTextWithMix (float normalisedMix)
{
    VantosTrukoAudioProcessor local;
    local.parameters.getParameter ("globalMix")->setValueNotifyingHost (normalisedMix);
    juce::MemoryBlock block;
    local.getStateInformation (block);
    return block.toBase64Encoding();
}

// Our own saved state with parameters set from their display texts, as the LV2 state holds it.
juce::String stateTextWith (std::initializer_list<std::pair<const char*, const char*>> settings)
{
    VantosTrukoAudioProcessor local;
    for (const auto& [id, text] : settings)
    {
        auto* parameter = local.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }
    juce::MemoryBlock block;
    local.getStateInformation (block);
    return block.toBase64Encoding();
}

// Global Mix as the plug-in holds it now: its saved state, read back by a processor of ours.
float mixIn (Lv2Host& host, LilvInstance* instance);

// Hands the plug-in a state text through its state interface, as lilv does, and returns the
// plug-in's answer (lilv drops it).
LV2_State_Status restoreDirectly (Lv2Host& host, LilvInstance* instance, const juce::String& text)
{
    struct Store
    {
        LV2_URID key, type;
        std::string text;
    } store { host.map (stateKey), host.map (LV2_ATOM__String), text.toStdString() };

    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
    {
        const auto& s = *static_cast<const Store*> (h);
        if (key != s.key)
            return nullptr;
        *size = s.text.size() + 1;
        *type = s.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return s.text.c_str();
    };
    return state->restore (lilv_instance_get_handle (instance), retrieve, &store, 0, host.features());
}

float mixIn (Lv2Host& host, LilvInstance* instance)
{
    const auto turtle = host.saveState (instance);
    const auto span = stateTextIn (turtle);
    if (span.end == std::string::npos)
        return -1.0f;
    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (juce::String (turtle.substr (span.begin, span.end - span.begin))))
        return -1.0f;
    VantosTrukoAudioProcessor reader;
    reader.setStateInformation (block.getData(), (int) block.getSize());
    return reader.parameters.getParameter ("globalMix")->getValue();
}
} // namespace

TEST (Lv2Host, ADamagedStateLeavesThePlugInAsItWasAndAGoodOneAfterItIsApplied)
{
    Lv2Host host;
    ASSERT_NE (host.getPlugin(), nullptr) << TRUKO_LV2_BUNDLE_DIR;

    const auto previous = stateTextWithMix (0.6f);
    const auto next = stateTextWithMix (0.3f);
    const auto dot = previous.indexOfChar ('.');
    const auto count = previous.substring (0, dot);
    const auto body = previous.substring (dot + 1);
    ASSERT_GT (body.length(), 10);

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "a negative count", "-24." + body },
        { "a 20-digit count", "18446744073709551592." + body },
        { "the largest int as count", "2147483647." + body },
        { "a count one larger than the text", juce::String (count.getLargeIntValue() + 1) + "." + body },
        { "a count one smaller than the text", juce::String (count.getLargeIntValue() - 1) + "." + body },
        { "no count", "." + body },
        { "no dot", count + body },
        { "a body that is not the encoding", count + "." + body.substring (0, 5) + "!-*" + body.substring (8) },
        { "empty", "" },
        { "a count alone", "24." },
    };

    for (const auto& c : cases)
    {
        auto* instance = host.instantiate();
        ASSERT_NE (instance, nullptr) << c.what;
        const auto turtle = host.saveState (instance);
        ASSERT_NE (stateTextIn (turtle).end, std::string::npos) << turtle;

        ASSERT_TRUE (host.restoreState (instance, withStateText (turtle, previous))) << c.what;
        EXPECT_NEAR (mixIn (host, instance), 0.6f, 1.0e-6f) << c.what;

        // The damaged state: the host lives on, the plug-in keeps what it had.
        ASSERT_TRUE (host.restoreState (instance, withStateText (turtle, c.text))) << c.what;
        EXPECT_NEAR (mixIn (host, instance), 0.6f, 1.0e-6f) << c.what;
        // It never reached the decoding: the plug-in answers that it found no state of its own.
        EXPECT_EQ (restoreDirectly (host, instance, c.text), LV2_STATE_ERR_NO_PROPERTY) << c.what;
        EXPECT_NEAR (mixIn (host, instance), 0.6f, 1.0e-6f) << c.what;

        ASSERT_TRUE (host.restoreState (instance, withStateText (turtle, next))) << c.what;
        EXPECT_NEAR (mixIn (host, instance), 0.3f, 1.0e-6f) << c.what;
        EXPECT_EQ (restoreDirectly (host, instance, previous), LV2_STATE_SUCCESS) << c.what;
        EXPECT_NEAR (mixIn (host, instance), 0.6f, 1.0e-6f) << c.what;

        lilv_instance_free (instance);
    }
}

namespace
{
// The UI library's descriptor, as a host finds it beside the plug-in.
const LV2UI_Descriptor* uiDescriptor (juce::DynamicLibrary& library)
{
    const auto binary = juce::File (TRUKO_LV2_BUNDLE_DIR).getChildFile ("libTRUKO.so");
    if (! library.open (binary.getFullPathName()))
        return nullptr;
    auto* get = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (library.getFunction ("lv2ui_descriptor"));
    return get != nullptr ? get (0) : nullptr;
}
} // namespace

// An LV2 host reads the latency port after a run (output ports hold their values from then on):
// a project reopened with HQ on reports its latency from its first run, at the rate the host
// instantiated it with.
TEST (Lv2Host, AReopenedProjectReportsItsLatencyFromItsFirstRun)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        Lv2Host host;
        ASSERT_NE (host.getPlugin(), nullptr);
        auto* instance = host.instantiate (rate);
        ASSERT_NE (instance, nullptr);
        ASSERT_EQ (restoreDirectly (host, instance, stateTextWith ({ { "oversampling", "2x" }, { "renderOversampling", "16x" } })),
                   LV2_STATE_SUCCESS);

        // Every port connected as a host connects them: audio, an empty event sequence in, room
        // for events out, the latency out, realtime and enabled in.
        constexpr int frames = 512;
        std::vector<std::vector<float>> audio (4, std::vector<float> (frames, 0.0f));
        alignas (8) std::array<uint8_t, 4096> eventsIn {}, eventsOut {};
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (eventsIn.data());
        in->atom.type = host.map (LV2_ATOM__Sequence);
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (eventsOut.data());
        float latency = -1.0f, freeWheeling = 0.0f, enabled = 1.0f;
        const auto latencyPort = lilv_plugin_get_latency_port_index (host.getPlugin());
        int audioPort = 0;
        for (uint32_t port = 0; port < lilv_plugin_get_num_ports (host.getPlugin()); ++port)
        {
            const auto* p = lilv_plugin_get_port_by_index (host.getPlugin(), port);
            const auto symbol = juce::String (lilv_node_as_string (lilv_port_get_symbol (host.getPlugin(), p)));
            void* buffer = nullptr;
            if (symbol.startsWith ("audio_"))
                buffer = audio[(size_t) audioPort++].data();
            else if (symbol == "in")
                buffer = in;
            else if (symbol == "out")
                buffer = out;
            else if (port == latencyPort)
                buffer = &latency;
            else if (symbol == "freeWheeling")
                buffer = &freeWheeling;
            else if (symbol == "enabled")
                buffer = &enabled;
            ASSERT_NE (buffer, nullptr) << symbol;
            lilv_instance_connect_port (instance, port, buffer);
        }
        lilv_instance_activate (instance);
        out->atom.type = host.map (LV2_ATOM__Chunk);
        out->atom.size = (uint32_t) (eventsOut.size() - sizeof (LV2_Atom));
        lilv_instance_run (instance, frames);

        truko::OversamplingSettings::Choice choice;
        choice.live = 1;     // 2x
        choice.render = 4;   // 16x
        EXPECT_EQ ((int) latency, truko::OversamplingSettings::reportedLatency (rate, choice)) << rate;
        EXPECT_GT (latency, 0.0f);
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }
}

TEST (Lv2Host, TheEditorOpensInAHostWindowAndFindsItsPlugIn)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no X display";
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 600, 0, 0, 0);
    XMapWindow (display, parent);
    XFlush (display);

    Lv2Host host;
    ASSERT_NE (host.getPlugin(), nullptr);
    auto* instance = host.instantiate();
    ASSERT_NE (instance, nullptr);

    juce::DynamicLibrary library;
    const auto* ui = uiDescriptor (library);
    ASSERT_NE (ui, nullptr);
    ASSERT_NE (ui->extension_data, nullptr);
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (ui->extension_data (LV2_UI__idleInterface));
    ASSERT_NE (idle, nullptr);

    // The host hands the UI the plug-in instance it holds and a window to live in.
    LV2_Feature instanceAccess { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (instance) };
    LV2_Feature parentWindow { LV2_UI__parent, reinterpret_cast<void*> ((uintptr_t) parent) };
    std::vector<const LV2_Feature*> features;
    for (auto* const* f = host.features(); *f != nullptr; ++f)
        features.push_back (*f);
    features.push_back (&instanceAccess);
    features.push_back (&parentWindow);
    features.push_back (nullptr);

    LV2UI_Widget widget = nullptr;
    const auto write = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    auto* handle = ui->instantiate (ui, pluginUri, TRUKO_LV2_BUNDLE_DIR, write, nullptr, &widget, features.data());
    ASSERT_NE (handle, nullptr);
    EXPECT_NE (widget, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (idle->idle (handle), 0);
        juce::Thread::sleep (10);
    }

    // The editor sits in the host's window at its size.
    Window root = 0, parentOfChild = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync (display, False);
    ASSERT_TRUE (XQueryTree (display, parent, &root, &parentOfChild, &children, &count));
    ASSERT_GE (count, 1u);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, children[0], &attributes);
    EXPECT_EQ (attributes.width, 512);
    EXPECT_EQ (attributes.height, 528);
    XFree (children);

    ui->cleanup (handle);
    lilv_instance_free (instance);
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
