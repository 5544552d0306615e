#pragma once

#include <memory>
#include <string>
#include <vector>

// The overdrive a producer would otherwise pick, loaded as an LV2 host loads it (through
// lilv), so the benchmark can time it beside TRUKO in the same run. The peer is a mono
// plug-in: stereo takes two instances, as a host runs it.
class PeerPlugin
{
public:
    // The peer's LV2 URI.
    static const char* uri();

    // Loads the peer for a sample rate; on failure, returns nullptr and says why.
    static std::unique_ptr<PeerPlugin> load (double sampleRate, int maxBlockSize, std::string& error);

    ~PeerPlugin();

    // Nanoseconds per stereo frame: noise at -6 dBFS through both instances in blocks of the
    // given size, for the given seconds of audio.
    double measure (int blockSize, double seconds);

    // One channel's samples through the first instance, in blocks of at most the prepared size.
    std::vector<float> process (const std::vector<float>& input);

private:
    struct State;
    explicit PeerPlugin (std::unique_ptr<State> s);
    std::unique_ptr<State> state;
};
