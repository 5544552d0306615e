#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/HostBoundary.h"
#include "processor/InstanceLinks.h"
#include "engine/Metering.h"
#include "state/SavedState.h"

truko::InstanceLinks*& truko::instanceMadeOnThisThread() noexcept
{
    thread_local InstanceLinks* instance = nullptr;
    return instance;
}

namespace
{
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

bool isUsableSampleRate (double rate) { return std::isfinite (rate) && rate >= 8000.0; }
} // namespace

juce::AudioProcessor::BusesProperties VantosTrukoAudioProcessor::stereoInOut()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

VantosTrukoAudioProcessor::VantosTrukoAudioProcessor()
    : juce::AudioProcessor (stereoInOut()),
      parameters (*this, nullptr, truko::parameterTreeType, truko::createParameterLayout())
{
    parameters.state.setProperty (truko::filterOffSentinelsProperty, 1, nullptr);

    allParametersFound = true;
    for (const auto& facts : truko::parameterTable())
    {
        auto& slot = rawValues[(size_t) facts.cacheSlot];
        slot = parameters.getRawParameterValue (facts.id);
        allParametersFound = allParametersFound && slot != nullptr;
    }

    presetManager = std::make_unique<truko::PresetManager> (
        parameters, getName(), &slots.gate(),
        [this] (int milliseconds) { slots.tracking().suppressFor (milliseconds); },
        [this] (const juce::String& key)
        {
            slots.markSlotLoaded (slots.activeSlot(), key);
            ++stateVersion;
            notifyStateChanged (truko::StateChange::slot | truko::StateChange::dirty);
            requestTimerRefresh();
        });

    // The message manager's own thread check takes a lock; keep the id for a lock-free check.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadId = juce::Thread::getCurrentThreadId();

    oversamplingSettings.prepare (44100.0);
    for (auto* id : { truko::ParamIDs::oversampling, truko::ParamIDs::renderOversampling })
        parameters.addParameterListener (id, this);
    updateReportedLatency();
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        latencyWatch.startTimerHz (4);

    lastMeterDecayTime = nowSeconds();
    lastProcessTime = lastMeterDecayTime;
    requestTimerRefresh();

    truko::instanceMadeOnThisThread() = this;
}

VantosTrukoAudioProcessor::~VantosTrukoAudioProcessor()
{
    for (auto* id : { truko::ParamIDs::oversampling, truko::ParamIDs::renderOversampling })
        parameters.removeParameterListener (id, this);
    latencyWatch.stopTimer();
    stopTimer();
    cancelPendingUpdate();
    presetManager.reset();
}

bool VantosTrukoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

double VantosTrukoAudioProcessor::effectiveSampleRate() const noexcept
{
    const auto rate = getSampleRate();
    return rate > 8000.0 ? rate : 44100.0;
}

void VantosTrukoAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Should preparing fail (out of memory), audio passes through unprocessed.
    if (! truko::runWithoutThrowing ([&] { prepareChain (sampleRate, maximumBlockSize); }))
        prepared = false;
}

void VantosTrukoAudioProcessor::prepareChain (double sampleRate, int maximumBlockSize)
{
    prepared = false;

    if (! isUsableSampleRate (sampleRate))
        sampleRate = 44100.0;

    if (! allParametersFound)
        return;

    slots.seedInactiveSlot();

    for (auto* meterValue : { &inputMeterPeak, &outputMeterPeak })
        meterValue->store (0.0f);
    lastMeterDecayTime = nowSeconds();
    lastProcessTime = lastMeterDecayTime;

    const auto pollSamples = std::round (0.05 * sampleRate);
    transportPollInterval = (std::isfinite (pollSamples) && pollSamples >= 1.0) ? std::max (64, (int) pollSamples) : 64;
    transportPollCountdown = 0;

    maxBlockSize = maximumBlockSize >= 1 ? maximumBlockSize : 64;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 2 };
    oversamplingSettings.prepare (sampleRate);
    latencyRate = sampleRate;
    chain.prepare (spec, truko::readChainParameters (rawValues), oversamplingSettings.setupFor (oversamplingChoice(), isNonRealtime()));
    updateReportedLatency();

    prepared = true;
}

truko::OversamplingSettings::Choice VantosTrukoAudioProcessor::oversamplingChoice() const noexcept
{
    auto value = [this] (truko::RawParam p) { return rawValues[(size_t) p]->load (std::memory_order_relaxed); };
    return truko::OversamplingSettings::fromParameterValues (value (truko::RawParam::oversampling),
                                                             value (truko::RawParam::renderOversampling));
}

void VantosTrukoAudioProcessor::updateReportedLatency()
{
    const std::lock_guard<std::recursive_mutex> lock (latencyLock);
    latencyUpdateRequested = false;
    if (! allParametersFound)
        return;
    const auto latency = truko::OversamplingSettings::reportedLatency (latencyRate.load(), oversamplingChoice());
    if (latency != getLatencySamples())
        setLatencySamples (latency);   // JUCE tells the host
}

void VantosTrukoAudioProcessor::processingSetUp()
{
    // JUCE's wrapper has recorded the host's rate: a host that reads the latency now, before
    // it prepares, gets what prepareToPlay will report.
    if (const auto rate = getSampleRate(); isUsableSampleRate (rate))
        latencyRate = rate;
    updateReportedLatency();
}

void VantosTrukoAudioProcessor::parameterChanged (const juce::String&, float)
{
    // Hosts may set parameters from any thread; only the message thread tells them of a new
    // latency.
    if (juce::Thread::getCurrentThreadId() == messageThreadId.load (std::memory_order_relaxed))
    {
        updateReportedLatency();
        return;
    }
    latencyUpdateRequested = true;
}

void VantosTrukoAudioProcessor::releaseResources()
{
    prepared = false;
    truko::runWithoutThrowing ([this]
    {
        cancelPendingUpdate();
        pendingChangeBits = 0;
        timerRefreshRequested = false;
    });
}

void VantosTrukoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    // Nothing here allocates or throws, but the host's play head is the host's code: should it
    // throw, the block goes back as it is.
    truko::runWithoutThrowing ([&] { processAudio (buffer); });
}

void VantosTrukoAudioProcessor::processAudio (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min (buffer.getNumChannels(), 2);

    if (numSamples >= 1 && numChannels >= 1)
    {
        if (! allParametersFound || ! prepared.load (std::memory_order_acquire))
        {
            truko::zeroNonFinite (buffer, numChannels, numSamples);
        }
        else
        {
            pollHostTransport (numSamples);

            // NaN, infinite and absurdly large input samples become 0 before anything hears them.
            const auto inputPeak = truko::zeroNonAudioAndPeak (buffer, numChannels, numSamples);
            const auto inputValue = inputMeterValue (inputPeak);

            // While a state replaces the live parameters their values are half old, half new:
            // a block that read them then keeps the targets of the previous one, and every
            // stage ramps on from there once the new state is whole.
            truko::ChainParameters targets;
            truko::OversamplingSettings::Choice oversampling;
            if (slots.gate().readWhole ([&] {
                    targets = truko::readChainParameters (rawValues);
                    oversampling = oversamplingChoice();
                }))
            {
                chain.setTargets (targets, numChannels, effectiveSampleRate());
                chain.setOversampling (oversamplingSettings.setupFor (oversampling, isNonRealtime()));
            }
            chain.process (buffer, numChannels, numSamples);
            autoLevelGainDb.store (chain.autoLevelGainDb(), std::memory_order_relaxed);

            updateMeters (inputValue, buffer, numChannels, numSamples);
        }
    }

    finishBlock();
}

float VantosTrukoAudioProcessor::inputMeterValue (float inputPeak)
{
    // The meter shows the level after the input gain's target, computed from the input.
    using namespace truko::ParameterSanitising;
    const auto gainDb = inputGainDb (rawValues[(size_t) truko::RawParam::inputGain]->load());
    if (gainDb != meterInputGainDb)
    {
        meterInputGainDb = gainDb;
        meterInputGain = gainDbToLinear (gainDb);
    }
    return inputPeak * meterInputGain;
}

void VantosTrukoAudioProcessor::updateMeters (float inputValue, const juce::AudioBuffer<float>& output,
                                              int numChannels, int numSamples)
{
    const auto release = meterRelease.factorFor (effectiveSampleRate(), numSamples);
    auto fold = [release] (std::atomic<float>& heldPeak, float value)
    {
        heldPeak.store (truko::foldBlockPeak (heldPeak.load (std::memory_order_relaxed), value, release), std::memory_order_relaxed);
    };
    fold (inputMeterPeak, inputValue);
    fold (outputMeterPeak, truko::blockPeak (output, numChannels, numSamples));
}

void VantosTrukoAudioProcessor::pollHostTransport (int numSamples)
{
    if (transportPollInterval < 1)
        return;

    transportPollCountdown -= numSamples;
    if (transportPollCountdown > 0)
        return;

    transportPollCountdown += transportPollInterval;
    if (transportPollCountdown < 0)
        transportPollCountdown = transportPollInterval;

    bool running = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            running = position->getIsPlaying() || position->getIsRecording();
    hostTransportRunning.store (running, std::memory_order_relaxed);
}

void VantosTrukoAudioProcessor::finishBlock()
{
    if (inputMeterPeak.load (std::memory_order_relaxed) > 1.0e-5f || outputMeterPeak.load (std::memory_order_relaxed) > 1.0e-5f)
    {
        bool expected = false;
        if (metersAwake.compare_exchange_strong (expected, true))
            requestTimerRefresh();
    }
    lastProcessTime.store (nowSeconds(), std::memory_order_relaxed);
}

//==============================================================================
void VantosTrukoAudioProcessor::notifyStateChanged (int changeBits)
{
    pendingChangeBits.fetch_or (changeBits);
    wakeMessageThread();
}

void VantosTrukoAudioProcessor::requestTimerRefresh()
{
    timerRefreshRequested.store (true);
    wakeMessageThread();
}

void VantosTrukoAudioProcessor::wakeMessageThread()
{
    // Posting a message takes a lock and may allocate, so only the message thread posts.
    // Requests from the audio thread (or any other) wait for the editor's or the meter timer's
    // next tick, which call dispatchPendingNotifications().
    if (juce::Thread::getCurrentThreadId() == messageThreadId.load (std::memory_order_relaxed))
        triggerAsyncUpdate();
}

void VantosTrukoAudioProcessor::handleAsyncUpdate()
{
    dispatchPendingNotifications();
}

void VantosTrukoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Without a latency the host's bypass leaves the audio as it is; with one, the input comes
    // out through the dry path's own delay line, as late as the processed audio.
    truko::runWithoutThrowing ([&]
    {
        const auto numSamples = buffer.getNumSamples();
        const auto numChannels = std::min (buffer.getNumChannels(), 2);
        if (! prepared.load (std::memory_order_acquire) || numSamples < 1 || numChannels < 1
            || chain.currentOversampling().latency == 0)
            return;
        truko::zeroNonFinite (buffer, numChannels, numSamples);
        chain.processBypassed (buffer, numChannels, numSamples);
    });
}

void VantosTrukoAudioProcessor::dispatchPendingNotifications()
{
    messageThreadId.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    if (latencyUpdateRequested.load())
        updateReportedLatency();

    if (timerRefreshRequested.exchange (false))
        updateTimer();
    if (pendingChangeBits.exchange (0) != 0)
        sendSynchronousChangeMessage();
    updateTimer();
}

void VantosTrukoAudioProcessor::updateTimer()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (metersAwake.load())
    {
        if (! isTimerRunning() || timerRateHz != 30)
        {
            startTimer (1000 / 30);
            timerRateHz = 30;
        }
    }
    else
    {
        if (isTimerRunning())
            stopTimer();
        timerRateHz = 0;
    }
}

void VantosTrukoAudioProcessor::timerCallback()
{
    decayMeters (nowSeconds());
    dispatchPendingNotifications();
}

void VantosTrukoAudioProcessor::decayMeters (double now)
{
    const auto sinceLastBlock = now - lastProcessTime.load();
    if (sinceLastBlock >= 0.2)
        hostTransportRunning = false;

    if (sinceLastBlock < 0.05)
    {
        lastMeterDecayTime = now;
        return;
    }

    auto dt = lastMeterDecayTime > 0.0 ? now - lastMeterDecayTime : 1.0 / 60.0;
    lastMeterDecayTime = now;
    dt = juce::jlimit (0.0, 0.15, dt);

    const auto factor = (float) std::exp (-dt / 0.15);
    const auto inPeak = inputMeterPeak.load() * factor;
    const auto outPeak = outputMeterPeak.load() * factor;

    if (inPeak < 1.0e-5f && outPeak < 1.0e-5f)
    {
        for (auto* meterValue : { &inputMeterPeak, &outputMeterPeak })
            meterValue->store (0.0f);
        metersAwake = false;
        requestTimerRefresh();
        return;
    }

    inputMeterPeak = inPeak;
    outputMeterPeak = outPeak;
}

//==============================================================================
juce::AudioProcessorEditor* VantosTrukoAudioProcessor::createEditor()
{
    // An editor that cannot be made is no editor (the host shows an empty window).
    juce::AudioProcessorEditor* editor = nullptr;
    truko::runWithoutThrowing ([&] { editor = new VantosTrukoAudioProcessorEditor (*this); });
    return editor;
}

void VantosTrukoAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A state that cannot be written is saved as nothing, never as an exception in the host.
    // Saving is a state change too: the bypass, the shortcut switch and the slots come from
    // one moment.
    if (! truko::runWithoutThrowing ([&] {
            const truko::StateChangeGate::Change change (slots.gate());
            writeState (destData);
        }))
        destData.reset();
}

void VantosTrukoAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A restore is one state change, from whatever thread the host calls: no preset load or
    // slot operation on the message thread runs in the middle of it (see StateChangeGate).
    truko::runWithoutThrowing ([&]
    {
        const truko::StateChangeGate::Change change (slots.gate());
        // A restore that fails part-way (out of memory) puts back what was there before, so
        // the block counts as unreadable: nothing changes. If even the current state cannot
        // be kept aside, the block is ignored.
        juce::MemoryBlock before;
        if (! truko::runWithoutThrowing ([&] { writeState (before); }))
            return;
        if (! truko::runWithoutThrowing ([&] { readState (data, sizeInBytes); }))
            truko::runWithoutThrowing ([&] { readState (before.getData(), (int) before.getSize()); });
    });
    // The oversampling choices are known now: a host that reads the latency before it
    // prepares (or before it runs, with no message thread turning) reads theirs.
    truko::runWithoutThrowing ([this] { updateReportedLatency(); });
}

void VantosTrukoAudioProcessor::writeState (juce::MemoryBlock& destData)
{
    truko::SavedState::ProjectSettings project;
    project.bypassed = parameters.getRawParameterValue (truko::ParamIDs::bypassOn)->load() > 0.5f;
    const auto choice = oversamplingChoice();
    project.oversampling = choice.live;
    project.renderOversampling = choice.render;
    project.editorSize = editorSize.load();
    truko::SavedState::write (slots, uiShortcutsEnabled.load(), project, destData);
}

void VantosTrukoAudioProcessor::readState (const void* data, int sizeInBytes)
{
    const truko::SavedState::ProjectParameters project { parameters.getParameter (truko::ParamIDs::bypassOn),
                                                         parameters.getParameter (truko::ParamIDs::oversampling),
                                                         parameters.getParameter (truko::ParamIDs::renderOversampling),
                                                         &editorSize };
    truko::SavedState::read (slots, data, sizeInBytes, uiShortcutsEnabled, project, slotHost);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantosTrukoAudioProcessor();
}
