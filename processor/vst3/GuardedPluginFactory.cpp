// The VST3 module's entry point. JUCE's wrapper makes the factory and the plug-in's objects;
// this puts a thin guard in front of the audio component, the edit controller and the editor
// view that hosts talk to:
//  - a saved state is read from the host's stream first, and JUCE's own trailer in it is
//    checked before JUCE reads it (see WrapperStateTrailer.h);
//  - no exception ever crosses back into the host: a call that throws answers as a call
//    that failed;
//  - each guard answers queries from its own list of the interfaces JUCE 7.0.5's object
//    offers, and only when that object offers it; anything else is refused, so an interface
//    a newer JUCE adds never reaches a host unguarded.

#include <juce_core/juce_core.h>

#include "processor/InstanceLinks.h"
#include "processor/vst3/GuardSupport.h"
#include "processor/vst3/GuardedView.h"
#include "processor/vst3/WrapperStateTrailer.h"

// Hands the host a factory whose audio components and edit controllers are wrapped, so that host
// calls on them pass through guarded before they reach JUCE's object. GetPluginFactory makes or
// reuses the one factory kept in globalFactory; its createInstance lets JUCE build the object,
// then puts a GuardedComponent or GuardedController around it. Each wrapper looks up the optional
// interfaces once, in its constructor, keeps a counted reference to each, and gives them back when
// its own count reaches zero. Saved component state takes a longer path: readWholeStream copies
// it, stateWithSafeTrailer checks it, and a BlockStream carries the result to JUCE.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/base/iupdatehandler.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <optional>
#include <utility>


// JUCE's own entry point, renamed by the build so that this one is the module's.
extern "C" Steinberg::IPluginFactory* PLUGIN_API juceVst3PluginFactory();

namespace
{
using namespace Steinberg;
using namespace truko::vst3;

// A stream over bytes held in memory, for handing the checked state to JUCE.
class BlockStream final : public IBStream, public ISizeableStream, private RefCounted<BlockStream>
{
public:
    // Takes the block by value and moves it in, so the stream owns its bytes and does not depend
    // on the buffer they came from. The reference count starts at 1, which belongs to whoever
    // called new.
    explicit BlockStream (juce::MemoryBlock b) : block (std::move (b)) {}

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        // FUnknown is a base of both stream interfaces, so one of them has to be picked for it.
        // Using the IBStream side each time gives the object a single identity pointer.
        if (iidIs<FUnknown> (wantedIid) || iidIs<IBStream> (wantedIid))
            return handOut (static_cast<IBStream*> (this), obj);
        // The cast matters because the result leaves as a void pointer: the caller will use it as
        // an ISizeableStream, so it must point at that base and not at the start of the object.
        if (iidIs<ISizeableStream> (wantedIid))
            return handOut (static_cast<ISizeableStream*> (this), obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    // Copies at most what is left and moves on by that much. With a 10-byte block at position 8, a
    // request for 4096 bytes delivers 2 and leaves the position at 10; the next read delivers 0.
    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Cannot be negative, since seek keeps the position between 0 and the block's size and
        // read advances by no more than what is available. The limits given to jlimit below rely
        // on this.
        const auto available = (juce::int64) block.getSize() - position;
        const auto n = (int32) juce::jlimit ((juce::int64) 0, available, (juce::int64) juce::jmax (0, numBytes));
        // With nothing to copy, neither the caller's buffer nor the block's data pointer is
        // touched, so an empty block or a negative request is harmless here.
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (block.getData()) + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // Reaching the end is not an error: the caller learns of it from a count of 0 or one
        // smaller than it asked for.
        return kResultTrue;
    }
    // The stream is for reading only. The count is still set to 0, so a caller that looks at it
    // alone also sees that nothing was written.
    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than current or end counts from the start.
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) block.getSize() : 0;
        // Clamps instead of failing. In a 10-byte block, seeking to -4 from the end gives 6, and 5
        // past the end gives 10. Callers that need the place actually reached must read result, as
        // the return value is the same either way.
        position = juce::jlimit ((int64) 0, (int64) block.getSize(), base + pos);
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultTrue;
    }
    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) block.getSize();
        return kResultTrue;
    }
    // The size is fixed by the block given at construction, which matches write refusing
    // everything.
    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    // RefCounted is a private base, so its cast down to BlockStream before the delete compiles
    // only for a friend.
    friend class RefCounted<BlockStream>;
    juce::MemoryBlock block;
    int64 position = 0;
};

// Reads the host's whole stream, from the start; nothing more than a saved state can hold.
std::optional<juce::MemoryBlock> readWholeStream (IBStream* stream)
{
    // 16,777,216 bytes. A state of exactly that size is accepted; one more byte makes the whole
    // read fail, so a truncated state is never passed on.
    constexpr size_t maxStateBytes = 16 * 1024 * 1024;
    // The rewind comes first because the host may hand over a stream that has already been read
    // from. A stream that cannot be rewound is refused, as its first bytes could be missing.
    if (stream == nullptr || stream->seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return std::nullopt;

    juce::MemoryBlock bytes;
    char buffer[4096];
    for (;;)
    {
        // Some hosts report a failure with bytes still delivered: what arrives counts.
        int32 n = 0;
        // The return value is ignored on purpose and only n decides. As n is reset to 0 on each
        // turn, a stream that fails without setting it ends the loop and does not repeat the last
        // chunk.
        stream->read (buffer, (int32) sizeof (buffer), &n);
        // A count larger than the buffer cannot describe bytes that are in it, so it ends the read
        // like a count of zero does. A 10,000-byte state arrives as 4096, 4096 and 1808 bytes, and
        // a fourth read of 0 stops the loop.
        if (n <= 0 || n > (int32) sizeof (buffer))
            break;
        // Tested before the append, so the block never grows past the limit, however long the
        // stream goes on.
        if (bytes.getSize() + (size_t) n > maxStateBytes)
            return std::nullopt;
        bytes.append (buffer, (size_t) n);
    }
    // An empty stream gives an empty block, which is a value and not nullopt; setState therefore
    // still passes it on to the trailer check.
    return bytes;
}

// Forwards the unit and program-list questions hosts ask both objects.
class ForwardedUnitInfo : public Vst::IUnitInfo
{
public:
    // The lookup adds a reference of this class's own, separate from the one the deriving guard
    // holds. units stays null when the object offers no unit information.
    explicit ForwardedUnitInfo (FUnknown* inner) : units (interfaceOf<Vst::IUnitInfo> (inner)) {}
    // Runs after the deriving guard's destructor body. That is in order even though the guard has
    // released its main pointer by then, because the reference held here still keeps JUCE's object
    // alive.
    virtual ~ForwardedUnitInfo() { releaseIfSet (units); }

    // None of these methods tests units. They count on the deriving guard's queryInterface, which
    // hands out IUnitInfo only when units is set; guarded catches exceptions, not the use of a
    // null pointer. Counts fall back to 0 and the other questions to kResultFalse.
    int32 PLUGIN_API getUnitCount() override { return guarded ((int32) 0, [&] { return units->getUnitCount(); }); }
    tresult PLUGIN_API getUnitInfo (int32 index, Vst::UnitInfo& info) override { return guarded (kResultFalse, [&] { return units->getUnitInfo (index, info); }); }
    int32 PLUGIN_API getProgramListCount() override { return guarded ((int32) 0, [&] { return units->getProgramListCount(); }); }
    tresult PLUGIN_API getProgramListInfo (int32 index, Vst::ProgramListInfo& info) override
    {
        return guarded (kResultFalse, [&] { return units->getProgramListInfo (index, info); });
    }
    tresult PLUGIN_API getProgramName (Vst::ProgramListID list, int32 program, Vst::String128 name) override
    {
        return guarded (kResultFalse, [&] { return units->getProgramName (list, program, name); });
    }
    tresult PLUGIN_API getProgramInfo (Vst::ProgramListID list, int32 program, Vst::CString attribute, Vst::String128 value) override
    {
        return guarded (kResultFalse, [&] { return units->getProgramInfo (list, program, attribute, value); });
    }
    tresult PLUGIN_API hasProgramPitchNames (Vst::ProgramListID list, int32 program) override
    {
        return guarded (kResultFalse, [&] { return units->hasProgramPitchNames (list, program); });
    }
    tresult PLUGIN_API getProgramPitchName (Vst::ProgramListID list, int32 program, int16 pitch, Vst::String128 name) override
    {
        return guarded (kResultFalse, [&] { return units->getProgramPitchName (list, program, pitch, name); });
    }
    // A unit id has no failure value to return, so the root unit stands in when the call throws.
    Vst::UnitID PLUGIN_API getSelectedUnit() override { return guarded ((Vst::UnitID) Vst::kRootUnitId, [&] { return units->getSelectedUnit(); }); }
    tresult PLUGIN_API selectUnit (Vst::UnitID unit) override { return guarded (kResultFalse, [&] { return units->selectUnit (unit); }); }
    tresult PLUGIN_API getUnitByBus (Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel, Vst::UnitID& unit) override
    {
        return guarded (kResultFalse, [&] { return units->getUnitByBus (type, dir, busIndex, channel, unit); });
    }
    tresult PLUGIN_API setUnitProgramData (int32 listOrUnit, int32 program, IBStream* data) override
    {
        return guarded (kResultFalse, [&] { return units->setUnitProgramData (listOrUnit, program, data); });
    }

protected:
    // Protected so that the guards can test it in queryInterface before they offer IUnitInfo.
    Vst::IUnitInfo* units;
};

// Forwards the messages between the component and the edit controller.
class ForwardedConnectionPoint : public Vst::IConnectionPoint
{
public:
    // Follows the same pattern as ForwardedUnitInfo: a reference of its own, null when not
    // offered, and a null test made in the guard's queryInterface and not in each call.
    explicit ForwardedConnectionPoint (FUnknown* inner) : connection (interfaceOf<Vst::IConnectionPoint> (inner)) {}
    virtual ~ForwardedConnectionPoint() { releaseIfSet (connection); }

    // other is passed to JUCE's object exactly as the host gave it. It may be the host's own proxy
    // or the other guard, so JUCE's code reaches its counterpart through the wrapper interfaces
    // that queryInterface lets through.
    tresult PLUGIN_API connect (Vst::IConnectionPoint* other) override { return guarded (kResultFalse, [&] { return connection->connect (other); }); }
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint* other) override { return guarded (kResultFalse, [&] { return connection->disconnect (other); }); }
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return guarded (kResultFalse, [&] { return connection->notify (message); }); }

protected:
    Vst::IConnectionPoint* connection;
};

// The audio component as hosts see it: every call goes to JUCE's component.
class GuardedComponent final : public Vst::IComponent,
                               public Vst::IAudioProcessor,
                               public ForwardedUnitInfo,
                               public ForwardedConnectionPoint,
                               public Vst::IProcessContextRequirements,
                               private RefCounted<GuardedComponent>
{
public:
    // Takes over the reference to the component it is given; instanceLinks are its plug-in's
    // (none when they are not known).
    GuardedComponent (Vst::IComponent* c, truko::InstanceLinks* instanceLinks)
        : ForwardedUnitInfo (c),
          ForwardedConnectionPoint (c),
          instance (instanceLinks),
          component (c),
          processor (interfaceOf<Vst::IAudioProcessor> (c)),
          contextRequirements (interfaceOf<Vst::IProcessContextRequirements> (c))
    {
    }

    // Gives back the references taken in the constructor and the one handed over by
    // createInstance. The two forwarding bases release theirs afterwards, so JUCE's component can
    // outlive this body by a moment.
    ~GuardedComponent() override
    {
        releaseIfSet (contextRequirements);
        releaseIfSet (processor);
        releaseIfSet (component);
    }

    //==============================================================================
    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        // The list of what a host can reach. An optional interface is answered only if its pointer
        // was found at construction, and that is what lets the forwarding methods use their
        // pointers untested. An interface added to this class needs a line here, with such a test
        // if JUCE's object may lack it.
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // These three share one pointer, so two queries for FUnknown compare equal, which is how
        // COM callers tell whether they hold the same object.
        if (iidIs<FUnknown> (wantedIid) || iidIs<IPluginBase> (wantedIid) || iidIs<Vst::IComponent> (wantedIid))
            return handOut (static_cast<Vst::IComponent*> (this), obj);
        // The class inherits FUnknown through several interfaces, and each has its own place in
        // the object. The cast chooses the one the caller will treat the void pointer as.
        if (iidIs<Vst::IAudioProcessor> (wantedIid))
            return handOutIf (processor != nullptr, static_cast<Vst::IAudioProcessor*> (this), obj);
        if (iidIs<Vst::IUnitInfo> (wantedIid))
            return handOutIf (units != nullptr, static_cast<Vst::IUnitInfo*> (this), obj);
        if (iidIs<Vst::IConnectionPoint> (wantedIid))
            return handOutIf (connection != nullptr, static_cast<Vst::IConnectionPoint*> (this), obj);
        if (iidIs<Vst::IProcessContextRequirements> (wantedIid))
            return handOutIf (contextRequirements != nullptr, static_cast<Vst::IProcessContextRequirements*> (this), obj);
        // JUCE's own, which its edit controller asks the component for.
        if (isJuceWrapperInterface (wantedIid))
            return guarded (kNoInterface, [&] { return component->queryInterface (wantedIid, obj); });
        // obj was set to null above, so a refused caller is not left with an old pointer.
        return kNoInterface;
    }
    // This one pair overrides addRef and release for every interface the class inherits, so a
    // reference taken through one may be given back through another.
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    //==============================================================================
    tresult PLUGIN_API initialize (FUnknown* context) override { return guarded (kInternalError, [&] { return component->initialize (context); }); }
    // Lifecycle calls that throw answer kInternalError, where the state and bus arrangement calls
    // below answer kResultFalse. JUCE's component is not released here; that waits for the last
    // reference to the guard.
    tresult PLUGIN_API terminate() override { return guarded (kInternalError, [&] { return component->terminate(); }); }

    tresult PLUGIN_API getControllerClassId (TUID classId) override { return guarded (kInternalError, [&] { return component->getControllerClassId (classId); }); }
    tresult PLUGIN_API setIoMode (Vst::IoMode mode) override { return guarded (kInternalError, [&] { return component->setIoMode (mode); }); }
    // A throw reads as no buses, so a host looping over the count asks for none.
    int32 PLUGIN_API getBusCount (Vst::MediaType type, Vst::BusDirection dir) override { return guarded ((int32) 0, [&] { return component->getBusCount (type, dir); }); }
    tresult PLUGIN_API getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        return guarded (kInternalError, [&] { return component->getBusInfo (type, dir, index, bus); });
    }
    tresult PLUGIN_API getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override
    {
        return guarded (kInternalError, [&] { return component->getRoutingInfo (inInfo, outInfo); });
    }
    tresult PLUGIN_API activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        return guarded (kInternalError, [&] { return component->activateBus (type, dir, index, state); });
    }
    tresult PLUGIN_API setActive (TBool state) override { return guarded (kInternalError, [&] { return component->setActive (state); }); }

    // The host's bytes are checked before JUCE's wrapper reads them. The whole restore is one
    // state change, from the moment JUCE's wrapper starts on it.
    tresult PLUGIN_API setState (IBStream* state) override
    {
        // The return type is spelled out because the branches return both the kResultFalse
        // enumerator and a tresult, which a lambda cannot deduce as one type.
        return guarded (kResultFalse, [&]() -> tresult
        {
            // Declared before everything else in the lambda so that it is destroyed last, on each
            // way out: a refused stream, a finished restore or an exception. It stays empty when
            // the instance's links are not known, and the restore then runs without it.
            std::optional<truko::StateChangeGate::Change> change;
            if (instance != nullptr)
                change.emplace (instance->stateGate());
            // Reads all the bytes before JUCE sees any of them, so a stream that is refused leaves
            // JUCE's component uncalled and its state as it was.
            auto bytes = readWholeStream (state);
            if (! bytes)
                return kResultFalse;
            // The new stream's first reference goes to checked, which releases it at the end of
            // the scope. If JUCE's component took a reference of its own, the stream and its bytes
            // would live on until that one is released.
            const OwnedReference<BlockStream> checked (new BlockStream (stateWithSafeTrailer (bytes->getData(), bytes->getSize())));
            return component->setState (checked.get());
        });
    }
    // Saving needs no copy or check: JUCE writes straight into the host's stream.
    tresult PLUGIN_API getState (IBStream* state) override { return guarded (kResultFalse, [&] { return component->getState (state); }); }

    //==============================================================================
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Vst::SpeakerArrangement* outputs, int32 numOuts) override
    {
        return guarded (kResultFalse, [&] { return processor->setBusArrangements (inputs, numIns, outputs, numOuts); });
    }
    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
    {
        return guarded (kResultFalse, [&] { return processor->getBusArrangement (dir, index, arr); });
    }
    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return guarded (kResultFalse, [&] { return processor->canProcessSampleSize (size); }); }
    uint32 PLUGIN_API getLatencySamples() override { return guarded ((uint32) 0, [&] { return processor->getLatencySamples(); }); }
    // The latency the host reads next follows the rate it has just set.
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        return guarded (kInternalError, [&]
        {
            // JUCE takes the new setup first, and the links are told only if it accepted. A
            // refused setup must not be announced, because the processor has not taken on that
            // rate.
            const auto result = processor->setupProcessing (setup);
            if (result == kResultTrue && instance != nullptr)
                instance->processingSetUp();
            return result;
        });
    }
    tresult PLUGIN_API setProcessing (TBool state) override { return guarded (kInternalError, [&] { return processor->setProcessing (state); }); }
    // Called by the host on its audio thread for each block. The wrapper adds no lock and no
    // allocation, and changes here should keep it so.
    tresult PLUGIN_API process (Vst::ProcessData& data) override { return guarded (kInternalError, [&] { return processor->process (data); }); }
    uint32 PLUGIN_API getTailSamples() override { return guarded ((uint32) 0, [&] { return processor->getTailSamples(); }); }

    uint32 PLUGIN_API getProcessContextRequirements() override
    {
        return guarded ((uint32) 0, [&] { return contextRequirements->getProcessContextRequirements(); });
    }

private:
    // Lets RefCounted cast from its private base to this class when the count reaches zero.
    friend class RefCounted<GuardedComponent>;
    // Borrowed: the destructor does not release it, and it can be null, so each use tests it
    // first.
    truko::InstanceLinks* instance;
    // Set for the guard's whole life, as createInstance builds a guard only around a component it
    // has found. The two pointers below are null when JUCE's object lacks that interface.
    Vst::IComponent* component;
    Vst::IAudioProcessor* processor;
    Vst::IProcessContextRequirements* contextRequirements;
};

// The edit controller as hosts see it: parameter texts, the editor and the rest go to JUCE's
// controller.
class GuardedController final : public Vst::IEditController,
                                public Vst::IEditController2,
                                public Vst::IMidiMapping,
                                public ForwardedUnitInfo,
                                public ForwardedConnectionPoint,
                                public Vst::ChannelContext::IInfoListener,
                                public IDependent,
                                private RefCounted<GuardedController>
{
public:
    // Takes over the reference to the controller it is given.
    explicit GuardedController (Vst::IEditController* c)
        : ForwardedUnitInfo (c),
          ForwardedConnectionPoint (c),
          controller (c),
          controller2 (interfaceOf<Vst::IEditController2> (c)),
          midiMapping (interfaceOf<Vst::IMidiMapping> (c)),
          channelContext (interfaceOf<Vst::ChannelContext::IInfoListener> (c)),
          dependent (interfaceOf<IDependent> (c))
    {
    }

    // Each pointer stands for one reference of its own, so each is released once, even though they
    // all lead to the same JUCE object.
    ~GuardedController() override
    {
        releaseIfSet (dependent);
        releaseIfSet (channelContext);
        releaseIfSet (midiMapping);
        releaseIfSet (controller2);
        releaseIfSet (controller);
    }

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        // Works as in GuardedComponent: the optional interfaces depend on what JUCE's controller
        // offered at construction, and the methods further down use those pointers without testing
        // them again.
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iidIs<FUnknown> (wantedIid) || iidIs<IPluginBase> (wantedIid) || iidIs<Vst::IEditController> (wantedIid))
            return handOut (static_cast<Vst::IEditController*> (this), obj);
        if (iidIs<Vst::IEditController2> (wantedIid))
            return handOutIf (controller2 != nullptr, static_cast<Vst::IEditController2*> (this), obj);
        if (iidIs<Vst::IMidiMapping> (wantedIid))
            return handOutIf (midiMapping != nullptr, static_cast<Vst::IMidiMapping*> (this), obj);
        if (iidIs<Vst::IUnitInfo> (wantedIid))
            return handOutIf (units != nullptr, static_cast<Vst::IUnitInfo*> (this), obj);
        if (iidIs<Vst::IConnectionPoint> (wantedIid))
            return handOutIf (connection != nullptr, static_cast<Vst::IConnectionPoint*> (this), obj);
        if (iidIs<Vst::ChannelContext::IInfoListener> (wantedIid))
            return handOutIf (channelContext != nullptr, static_cast<Vst::ChannelContext::IInfoListener*> (this), obj);
        if (iidIs<IDependent> (wantedIid))
            return handOutIf (dependent != nullptr, static_cast<IDependent*> (this), obj);
        // JUCE's own, which its component asks the controller for.
        if (isJuceWrapperInterface (wantedIid))
            return guarded (kNoInterface, [&] { return controller->queryInterface (wantedIid, obj); });
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API initialize (FUnknown* context) override { return guarded (kInternalError, [&] { return controller->initialize (context); }); }
    tresult PLUGIN_API terminate() override { return guarded (kInternalError, [&] { return controller->terminate(); }); }

    tresult PLUGIN_API setComponentState (IBStream* state) override { return guarded (kResultFalse, [&] { return controller->setComponentState (state); }); }
    tresult PLUGIN_API setState (IBStream* state) override { return guarded (kResultFalse, [&] { return controller->setState (state); }); }
    tresult PLUGIN_API getState (IBStream* state) override { return guarded (kResultFalse, [&] { return controller->getState (state); }); }
    int32 PLUGIN_API getParameterCount() override { return guarded ((int32) 0, [&] { return controller->getParameterCount(); }); }
    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        return guarded (kResultFalse, [&] { return controller->getParameterInfo (index, info); });
    }
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        return guarded (kResultFalse, [&] { return controller->getParamStringByValue (id, value, text); });
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        return guarded (kResultFalse, [&] { return controller->getParamValueByString (id, text, value); });
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        // The failure answer is the value that came in, so a conversion that throws acts as no
        // conversion: 0.25 comes back as 0.25.
        return guarded (value, [&] { return controller->normalizedParamToPlain (id, value); });
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return guarded (value, [&] { return controller->plainParamToNormalized (id, value); });
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return guarded (0.0, [&] { return controller->getParamNormalized (id); }); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return guarded (kResultFalse, [&] { return controller->setParamNormalized (id, value); });
    }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        return guarded (kResultFalse, [&] { return controller->setComponentHandler (handler); });
    }
    // An editor that cannot be made is no editor.
    IPlugView* PLUGIN_API createView (FIDString name) override
    {
        // guardView is called inside the guarded call as well, so an exception from JUCE's
        // createView or from wrapping its view gives the host a null view.
        return guarded (static_cast<IPlugView*> (nullptr), [&] { return guardView (controller->createView (name)); });
    }

    tresult PLUGIN_API setKnobMode (Vst::KnobMode mode) override { return guarded (kResultFalse, [&] { return controller2->setKnobMode (mode); }); }
    tresult PLUGIN_API openHelp (TBool onlyCheck) override { return guarded (kResultFalse, [&] { return controller2->openHelp (onlyCheck); }); }
    tresult PLUGIN_API openAboutBox (TBool onlyCheck) override { return guarded (kResultFalse, [&] { return controller2->openAboutBox (onlyCheck); }); }

    tresult PLUGIN_API getMidiControllerAssignment (int32 bus, int16 channel, Vst::CtrlNumber number, Vst::ParamID& id) override
    {
        return guarded (kResultFalse, [&] { return midiMapping->getMidiControllerAssignment (bus, channel, number, id); });
    }

    tresult PLUGIN_API setChannelContextInfos (Vst::IAttributeList* list) override
    {
        return guarded (kResultFalse, [&] { return channelContext->setChannelContextInfos (list); });
    }

    void PLUGIN_API update (FUnknown* changed, int32 message) override
    {
        // The call has no result through which a failure could be reported, so an exception is
        // dropped here.
        guardedVoid ([&] { dependent->update (changed, message); });
    }

private:
    friend class RefCounted<GuardedController>;
    Vst::IEditController* controller;
    Vst::IEditController2* controller2;
    Vst::IMidiMapping* midiMapping;
    Vst::ChannelContext::IInfoListener* channelContext;
    IDependent* dependent;
};

class GuardedFactory;
// Points at the live factory without holding a reference; null means none exists. If it held one,
// the count could never reach zero and the factory would never be deleted.
GuardedFactory* globalFactory = nullptr;

// JUCE's factory, with its audio components handed out behind the guard.
class GuardedFactory final : public IPluginFactory3, private RefCounted<GuardedFactory>
{
public:
    // Takes over the caller's reference to f and adds one for each newer factory interface that f
    // offers.
    explicit GuardedFactory (IPluginFactory* f)
        : factory (f), factory2 (interfaceOf<IPluginFactory2> (f)), factory3 (interfaceOf<IPluginFactory3> (f))
    {
    }

    ~GuardedFactory()
    {
        // Cleared first so that a later GetPluginFactory call builds a new factory and does not
        // return the deleted one. The comparison keeps a factory that is not the registered one
        // from clearing the pointer.
        if (globalFactory == this)
            globalFactory = nullptr;
        releaseIfSet (factory3);
        releaseIfSet (factory2);
        releaseIfSet (factory);
    }

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // The factory interfaces extend one another in a single line, so one pointer serves all of
        // them. The newer two are admitted only if JUCE's factory has them.
        if (iidIs<FUnknown> (wantedIid) || iidIs<IPluginFactory> (wantedIid)
            || (iidIs<IPluginFactory2> (wantedIid) && factory2 != nullptr) || (iidIs<IPluginFactory3> (wantedIid) && factory3 != nullptr))
            return handOut (static_cast<IPluginFactory3*> (this), obj);
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return guarded (kInternalError, [&] { return factory->getFactoryInfo (info); }); }
    int32 PLUGIN_API countClasses() override { return guarded ((int32) 0, [&] { return factory->countClasses(); }); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return guarded (kInternalError, [&] { return factory->getClassInfo (index, info); }); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        // Unlike the component and controller guards, the factory tests the pointer on each call,
        // since this method exists in its table whether or not JUCE's factory offers the
        // interface.
        return factory2 != nullptr ? guarded (kInternalError, [&] { return factory2->getClassInfo2 (index, info); }) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return factory3 != nullptr ? guarded (kInternalError, [&] { return factory3->getClassInfoUnicode (index, info); }) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return factory3 != nullptr ? guarded (kInternalError, [&] { return factory3->setHostContext (context); }) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString wantedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        return guarded (kInternalError, [&]() -> tresult
        {
            // Asks JUCE for plain FUnknown and not for wantedIid, so that the object can be
            // wrapped before the host's interface is looked up. The lookup is then made on the
            // guard.
            FUnknown* created = nullptr;
            auto& made = truko::instanceMadeOnThisThread();
            // Emptied before the call so that a pointer left by an earlier creation on this thread
            // is not taken for this one's.
            made = nullptr;
            const auto result = factory->createInstance (cid, FUnknown::iid, reinterpret_cast<void**> (&created));
            // Takes the links and empties the slot in one step, before the result is tested, so a
            // failed creation leaves nothing behind either.
            auto* instance = std::exchange (made, nullptr);
            // A success that delivers no object is turned into kNoInterface, so the host never
            // gets success with a null pointer from here.
            if (result != kResultOk || created == nullptr)
                return result != kResultOk ? result : kNoInterface;

            // Behind a guard of its own: the audio component or the edit controller.
            FUnknown* handedOut = created;
            // interfaceOf adds a second reference, and the guard takes that one over. The release
            // further down then drops the factory's original one, which leaves the guard's
            // references as the only ones made here.
            if (auto* component = interfaceOf<Vst::IComponent> (created))
                handedOut = guard<GuardedComponent> (component, instance);
            else if (auto* controller = interfaceOf<Vst::IEditController> (created))
                handedOut = guard<GuardedController> (controller);
            // A guard holds its own reference to what it guards; anything else goes out as it is.
            if (handedOut != created)
                created->release();
            // Null only when making the guard failed. By then guard has given back its reference
            // and the release above has dropped the other, so nothing is left to clean up.
            if (handedOut == nullptr)
                return kOutOfMemory;

            // A new guard starts with a count of 1. A successful query makes it 2 and the release
            // below brings it back to 1, which is the host's. If the query is refused, the release
            // takes it to 0, and the guard goes, along with its hold on JUCE's object.
            const auto answer = handedOut->queryInterface (wantedIid, obj);
            handedOut->release();
            return answer;
        });
    }

private:
    // A new guard around an object, given one reference of its own; nothing when that fails.
    template <typename Guard, typename Interface, typename... Extra>
    static FUnknown* guard (Interface* inner, Extra... extra)
    {
        try
        {
            // The guard has several FUnknown bases, so a direct conversion to FUnknown would be
            // ambiguous. Going through Interface names the one to use.
            return static_cast<Interface*> (new Guard (inner, extra...));
        }
        catch (...)
        {
            // When new fails, no guard has taken over the reference and its destructor will not
            // run, so the reference is given back here.
            inner->release();
            return nullptr;
        }
    }

    friend class RefCounted<GuardedFactory>;
    IPluginFactory* factory;
    IPluginFactory2* factory2;
    IPluginFactory3* factory3;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // The explicit return type lets the lambda return both nullptr and a GuardedFactory pointer.
    return guarded (nullptr, []() -> IPluginFactory*
    {
        if (globalFactory != nullptr)
        {
            // Each call gives the host a reference to release. Two calls in a row return the same
            // factory with a count of 2, and it goes after the second release.
            globalFactory->addRef();
            return globalFactory;
        }
        auto* inner = juceVst3PluginFactory();
        if (inner == nullptr)
            return nullptr;
        try
        {
            // The count of 1 from construction is the caller's reference, so no addRef is needed
            // on this path.
            globalFactory = new GuardedFactory (inner);
        }
        catch (...)
        {
            // globalFactory has not been assigned at this point and stays null, so the next call
            // tries again from the start.
            inner->release();
            return nullptr;
        }
        return globalFactory;
    });
}
