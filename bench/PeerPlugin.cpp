/*
 * Hosts one LV2 plug-in through lilv and runs it for timing or for its output. load finds the
 * plug-in, creates one instance per channel and ties its ports to buffers held in State; measure
 * and process then only fill those buffers and run the instances. The instances hold raw addresses
 * into State, so its vectors must keep their size once load has connected them. Either a complete
 * object comes back from load, or nullptr with the error text set.
 */
#include "PeerPlugin.h"

#include <lilv/lilv.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int numChannels = 2;
}

struct PeerPlugin::State
{
    LilvWorld* world = nullptr;
    std::array<LilvInstance*, numChannels> instances {};
    // Both instances are connected to these same values.
    std::vector<float> controls;                 // one value per port (control ports only used)
    std::array<std::vector<float>, numChannels> in, out;
    int maxBlock = 0;
    double sampleRate = 48000.0;

    // Also cleans up after a load that stopped halfway, when some instances are still null.
    // Instances go before the world that their plug-in came from.
    ~State()
    {
        for (auto* instance : instances)
            if (instance != nullptr)
            {
                // Every stored instance has been activated, since load has no way out between
                // storing and activating it.
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        if (world != nullptr)
            lilv_world_free (world);
    }
};

const char* PeerPlugin::uri() { return "http://guitarix.sourceforge.net/plugins/gxts9#ts9sim"; }

PeerPlugin::PeerPlugin (std::unique_ptr<State> s) : state (std::move (s)) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
PeerPlugin::~PeerPlugin() = default;

std::unique_ptr<PeerPlugin> PeerPlugin::load (double sampleRate, int maxBlockSize, std::string& error)
{
    auto s = std::make_unique<State>();
    s->world = lilv_world_new();
    lilv_world_load_all (s->world);

    LilvNode* pluginUri = lilv_new_uri (s->world, uri());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (s->world), pluginUri);
    // The node was only needed for the lookup; the plug-in found belongs to the world and lives as
    // long as it does.
    lilv_node_free (pluginUri);
    if (plugin == nullptr)
    {
        error = std::string ("the LV2 plug-in ") + uri() + " is not installed (Debian package guitarix-lv2)";
        return nullptr;
    }

    LilvNode* audioClass = lilv_new_uri (s->world, LILV_URI_AUDIO_PORT);
    LilvNode* inputClass = lilv_new_uri (s->world, LILV_URI_INPUT_PORT);
    LilvNode* controlClass = lilv_new_uri (s->world, LILV_URI_CONTROL_PORT);

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    // Sized before any port is connected, because growing it later would move the values away from
    // the addresses the instances hold.
    s->controls.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    s->maxBlock = maxBlockSize;
    s->sampleRate = sampleRate;

    for (int ch = 0; ch < numChannels && error.empty(); ++ch)
    {
        s->in[(size_t) ch].assign ((size_t) maxBlockSize, 0.0f);
        s->out[(size_t) ch].assign ((size_t) maxBlockSize, 0.0f);
        auto* instance = lilv_plugin_instantiate (plugin, sampleRate, nullptr);
        if (instance == nullptr)
        {
            error = "the peer could not be instantiated";
            // Leaves the loop rather than the function, so the three class nodes below are still
            // freed.
            break;
        }
        s->instances[(size_t) ch] = instance;
        for (uint32_t port = 0; port < numPorts; ++port)
        {
            const LilvPort* p = lilv_plugin_get_port_by_index (plugin, port);
            if (lilv_port_is_a (plugin, p, controlClass))
            {
                // Every control at its default, the "enabled" switch on.
                s->controls[port] = std::isnan (defaults[port]) ? 0.0f : defaults[port];
                lilv_instance_connect_port (instance, port, &s->controls[port]);
            }
            else if (lilv_port_is_a (plugin, p, audioClass))
            {
                auto& buffer = lilv_port_is_a (plugin, p, inputClass) ? s->in[(size_t) ch] : s->out[(size_t) ch];
                lilv_instance_connect_port (instance, port, buffer.data());
            }
            else
            {
                // Ports that are neither control nor audio are connected to nothing.
                lilv_instance_connect_port (instance, port, nullptr);
            }
        }
        lilv_instance_activate (instance);
    }

    lilv_node_free (audioClass);
    lilv_node_free (inputClass);
    lilv_node_free (controlClass);
    if (! error.empty())
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<PeerPlugin> (new PeerPlugin (std::move (s)));
}

double PeerPlugin::measure (int blockSize, double seconds)
{
    using Clock = std::chrono::steady_clock;
    // The connected buffers hold maxBlock samples, so a larger block would run past their end.
    blockSize = std::min (blockSize, state->maxBlock);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    const auto blocks = std::max (1, (int) (seconds * state->sampleRate / blockSize));

    Clock::duration total {};
    // 187 blocks start at -46; with fewer than four there is no warm-up.
    for (int block = -blocks / 4; block < blocks; ++block) // a quarter more to warm up
    {
        for (auto& channel : state->in)
            for (int i = 0; i < blockSize; ++i)
                channel[(size_t) i] = noise (random);

        const auto start = Clock::now();
        // One frame's cost is that of both mono instances together, which is what a stereo track
        // would pay.
        for (auto* instance : state->instances)
            lilv_instance_run (instance, (uint32_t) blockSize);
        if (block >= 0)
            total += Clock::now() - start;
    }
    const auto ns = (double) std::chrono::duration_cast<std::chrono::nanoseconds> (total).count();
    return ns / ((double) blocks * blockSize);
}

// The result is as long as the input, with any delay of the plug-in left in. The instance keeps
// its internal state from earlier calls, and empty input gives an empty result.
std::vector<float> PeerPlugin::process (const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    auto& in = state->in[0];
    auto& out = state->out[0];
    for (size_t start = 0; start < input.size(); start += (size_t) state->maxBlock)
    {
        // The last piece may be shorter: 1,000 samples with a maximum of 512 run as 512 and 488.
        const auto n = std::min ((size_t) state->maxBlock, input.size() - start);
        std::copy (input.begin() + (long) start, input.begin() + (long) (start + n), in.begin());
        lilv_instance_run (state->instances[0], (uint32_t) n);
        std::copy (out.begin(), out.begin() + (long) n, output.begin() + (long) start);
    }
    return output;
}
