#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

#include "engine/ChainParameters.h"
#include "engine/Metering.h"
#include "state/Parameters.h"
#include "engine/SignalChain.h"
#include "processor/InstanceLinks.h"
#include "processor/OversamplingSettings.h"
#include "state/PresetManager.h"
#include "state/SlotStore.h"

// The plug-in's model object: parameters, signal chain, meters and the notifications the
// editor listens to. The audio thread runs processBlock only.
class VantosTrukoAudioProcessor : public juce::AudioProcessor,
                                  public juce::ChangeBroadcaster,
                                  private juce::Timer,
                                  private juce::AsyncUpdater,
                                  private juce::AudioProcessorValueTreeState::Listener,
                                  private truko::InstanceLinks
{
public:
    VantosTrukoAudioProcessor();
    ~VantosTrukoAudioProcessor() override;

    const juce::String getName() const override { return "TRUKO"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's own bypass: the input, as late as the processed audio would be.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by this name (a nameless program fails the format's checks).
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Meters (positions 0 … 1) and the host transport, read by the editor.
    // (The position's logarithm is taken here, by the reader, not once per audio block.)
    float getInputMeterLevel() const noexcept { return truko::meterPositionForPeak (inputMeterPeak.load (std::memory_order_relaxed)); }
    float getOutputMeterLevel() const noexcept { return truko::meterPositionForPeak (outputMeterPeak.load (std::memory_order_relaxed)); }
    bool isHostTransportRunning() const noexcept { return hostTransportRunning.load (std::memory_order_relaxed); }
    // The gain Auto Level applies now (dB; 0 while it is off), as of the last block.
    float getAutoLevelGainDb() const noexcept { return autoLevelGainDb.load (std::memory_order_relaxed); }

    // Callable from any thread; coalesced into one message-thread update.
    void notifyStateChanged (int changeBits);
    void requestTimerRefresh();

    // Message thread: delivers what other threads requested (one change broadcast for any
    // number of state changes) and starts or stops the meter timer. The editor calls it on
    // every tick.
    void dispatchPendingNotifications();

    int getStateVersion() const noexcept { return stateVersion.load(); }

    // A/B slots and change tracking (message thread unless noted).
    truko::SlotStore& getSlots() noexcept { return slots; }
    bool isStateA() const noexcept { return slots.isSlotAActive(); }
    void switchToSlotA() { slots.switchToSlot (0); }
    void switchToSlotB() { slots.switchToSlot (1); }
    bool copySlot (int from, int to) { return slots.copySlot (from, to); }
    bool resetSlotToDefault (int slot) { return slots.resetSlotToDefault (slot); }
    void captureStateSnapshot (juce::MemoryBlock& out) const { slots.captureStateSnapshot (out); }
    bool isValidStateSnapshot (const juce::MemoryBlock& snapshot) const { return slots.isValidStateSnapshot (snapshot); }
    bool applyStateSnapshot (const juce::MemoryBlock& snapshot) { return slots.applyStateSnapshot (snapshot); }

    truko::PresetManager& getPresetManager() noexcept { return *presetManager; }

    // The editor's keyboard-shortcut switch, saved with the plug-in state.
    std::atomic<bool> uiShortcutsEnabled { true };
    // The editor size chosen in this project (percent), 0 while none was: the editor then
    // opens at the user's own size.
    std::atomic<int> editorSize { 0 };
    bool isPrepared() const noexcept { return prepared.load(); }
    bool isMeterTimerRunning() const noexcept { return timerRateHz != 0; }
    bool areMetersAwake() const noexcept { return metersAwake.load(); }

    juce::AudioProcessorValueTreeState parameters;

    // Every change of the state passes through this gate (see StateChangeGate).
    truko::StateChangeGate& getStateGate() noexcept { return slots.gate(); }

private:
    static BusesProperties stereoInOut();
    void prepareChain (double sampleRate, int maximumBlockSize);
    void processAudio (juce::AudioBuffer<float>& buffer);
    void writeState (juce::MemoryBlock& destData);
    void readState (const void* data, int sizeInBytes);
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void updateTimer();
    void wakeMessageThread();
    void parameterChanged (const juce::String& id, float newValue) override;
    // Not the audio thread: tells the host the latency the oversampling parameters ask for at
    // the host's rate.
    void updateReportedLatency();
    truko::StateChangeGate& stateGate() noexcept override { return slots.gate(); }
    void processingSetUp() override;
    truko::OversamplingSettings::Choice oversamplingChoice() const noexcept;

    double effectiveSampleRate() const noexcept;
    void pollHostTransport (int numSamples);
    float inputMeterValue (float inputPeak);
    void updateMeters (float inputValue, const juce::AudioBuffer<float>& output, int numChannels, int numSamples);
    void finishBlock();
    void decayMeters (double now);

    truko::RawParameterValues rawValues {};
    bool allParametersFound = false;

    std::atomic<bool> prepared { false };
    int maxBlockSize = 0;

    truko::SignalChain chain;
    truko::OversamplingSettings oversamplingSettings;   // the audio thread's, made in prepareToPlay
    // The rate the host last gave (in its processing setup or to prepareToPlay), for the latency.
    std::atomic<double> latencyRate { 44100.0 };
    // A host may prepare on a thread of its own while the message thread looks for news. A host
    // may also answer the news at once, in the same call, by preparing again: the lock is taken
    // again on that thread (hence recursive).
    std::recursive_mutex latencyLock;
    std::atomic<bool> latencyUpdateRequested { false };
    // The message thread looks four times a second for a latency the audio thread learnt of
    // (a host may set parameters with its audio); nothing else can wake it from there
    // without allocating.
    struct LatencyWatch : juce::Timer
    {
        explicit LatencyWatch (VantosTrukoAudioProcessor& p) : processor (p) {}
        void timerCallback() override
        {
            if (processor.latencyUpdateRequested.load())
                processor.updateReportedLatency();
        }
        VantosTrukoAudioProcessor& processor;
    } latencyWatch { *this };

    // Meters and transport: written by the audio thread while audio flows and by the timer
    // once it has stopped; readers may see a value one block old (relaxed atomics).
    std::atomic<float> inputMeterPeak { 0.0f }, outputMeterPeak { 0.0f };
    std::atomic<float> autoLevelGainDb { 0.0f };
    truko::MeterRelease meterRelease;   // audio thread only
    float meterInputGainDb = 0.0f, meterInputGain = 1.0f;   // audio thread only
    std::atomic<double> lastProcessTime { 0.0 };
    double lastMeterDecayTime = 0.0;
    std::atomic<bool> metersAwake { false };
    std::atomic<bool> hostTransportRunning { false };
    int transportPollInterval = 0, transportPollCountdown = 0;

    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };
    std::atomic<int> pendingChangeBits { 0 };
    std::atomic<bool> timerRefreshRequested { false };
    int timerRateHz = 0;

    std::atomic<int> stateVersion { 0 };

    struct SlotHost : truko::StateNotifications
    {
        explicit SlotHost (VantosTrukoAudioProcessor& p) : processor (p) {}
        void notifyStateChanged (int bits) override { processor.notifyStateChanged (bits); }
        void requestTimerRefresh() override { processor.requestTimerRefresh(); }
        VantosTrukoAudioProcessor& processor;
    } slotHost { *this };

    truko::SlotStore slots { parameters, stateVersion, slotHost };
    std::unique_ptr<truko::PresetManager> presetManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantosTrukoAudioProcessor)
};
