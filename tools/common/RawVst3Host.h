/*
 * Loads a plug-in binary and drives it through plain COM calls. A Module opens the library, runs
 * its entry function and takes its factory; an Instance gets a component and a controller from
 * that Module, initialises both with one HostApplication and joins their connection points, then
 * undoes this in reverse when destroyed. Owned references sit in a Ref, which releases them on
 * leaving scope, while the host's own objects count references through HostObject and delete
 * themselves at zero. The Module must outlive every Ref and Instance made from it, because
 * destroying it unloads the code they call.
 */
#pragma once

// A minimal VST3 host that speaks to a built module through the SDK's interfaces only, as a
// DAW does, without JUCE's hosting in between: the module's factory, its component and edit
// controller, a host application that makes messages, a stream over memory and a host-side
// connection proxy. Used by tests and fuzz targets that must reach the module's own doors.

#include <juce_core/juce_core.h>

// These warnings are silenced for the SDK's headers only; the matching END macro turns them back
// on for the code below.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace rawvst3
{
using namespace Steinberg;

inline bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// Gives back a reference however the scope is left.
struct Release
{
    void operator() (FUnknown* p) const noexcept { if (p != nullptr) p->release(); }
};
// Takes over a reference that already exists and does not add one. Wrapping a borrowed pointer in
// a Ref would therefore release a reference that belongs to someone else.
template <typename Interface>
using Ref = std::unique_ptr<Interface, Release>;

// Queries an interface by its id; null when the object refuses.
template <typename Interface>
Ref<Interface> query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    // A successful queryInterface has already added a reference for the caller, so the Ref adopts
    // the pointer as it is.
    if (object != nullptr && object->queryInterface (iid, &result) == kResultOk && result != nullptr)
        return Ref<Interface> (static_cast<Interface*> (result));
    return {};
}

// The reference count an object reports, read by taking and giving back one reference.
inline uint32 referenceCount (FUnknown* object)
{
    // The answer holds only for that moment: if another thread takes or drops a reference, it is
    // out of date at once. The object must not be null.
    object->addRef();
    return object->release();
}

// COM reference counting for the host's own objects.
template <typename Derived>
class HostObject
{
public:
    // Virtual because drop() deletes through this base, and the derived class's members must be
    // destroyed too.
    virtual ~HostObject() = default;

protected:
    uint32 add() { return ++count; }
    // The new count is kept in a local because the object, and its counter with it, may be gone by
    // the return. The decrement is atomic, so only one caller can see it reach 0.
    uint32 drop()
    {
        const auto left = --count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Starts at 1, the creator's own reference, which a Ref or the receiver of the new object
    // takes over. A query raises it to 2, and two releases then delete the object. For this reason
    // these objects must be made with new, not on the stack.
    std::atomic<uint32> count { 1 };
};

// HostObject does not derive from FUnknown, so it cannot override these two methods itself; each
// class that joins it to an interface needs this macro.
#define RAWVST3_REFCOUNT                                  \
    uint32 PLUGIN_API addRef() override { return add(); } \
    uint32 PLUGIN_API release() override { return drop(); }

//==============================================================================
// A stream over bytes in memory: what a host hands over when it restores a project, or
// fills when it saves one.
class MemoryStream final : public IBStream, public HostObject<MemoryStream>
{
public:
    MemoryStream() = default;
    // The bytes are copied, so the caller's buffer may go away afterwards. Reading starts at the
    // first byte.
    MemoryStream (const void* data, size_t size) : bytes (data, size) {}

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, IBStream_iid))
        {
            // The caller gets a reference of its own and must release it. The cast matters because
            // the class has two bases: the caller will use the untyped pointer as the interface,
            // so it must point at that base.
            add();
            *obj = static_cast<IBStream*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    RAWVST3_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The request is cut to what is left: with 10 bytes and the position at 8, asking for 4
        // gives 2. A negative request counts as 0.
        const auto n = (int32) juce::jlimit ((int64) 0, (int64) bytes.getSize() - position, (int64) juce::jmax (0, numBytes));
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (bytes.getData()) + position, (size_t) n);
        position += n;
        if (numBytesRead != nullptr)
            *numBytesRead = n;
        // Reaching the end is no error here, so a reader has to look at the number of bytes read
        // to notice it.
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
            return kInvalidArgument;
        const auto end = (size_t) position + (size_t) numBytes;
        // Writing inside the data overwrites it and keeps the size; only a write past the end
        // grows the block. New space is zeroed, so after a seek beyond the end the gap reads as
        // zeros: 4 bytes, a seek to 10 and a write of 2 give 12 bytes, with 4 to 9 zero.
        if (end > bytes.getSize())
            bytes.setSize (end, true);
        if (numBytes > 0)
            std::memcpy (static_cast<char*> (bytes.getData()) + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Modes other than current and end count from the start. With 10 bytes, an offset of -4
        // from the end lands on 6.
        const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) bytes.getSize() : 0;
        const auto target = base + pos;
        // A target before the start is refused and the position stays where it was.
        if (target < 0)
            return kResultFalse;
        position = target;
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;
        return kResultOk;
    }

    // Refers to the stream's own block, so it lasts only as long as the stream, and a later write
    // may move the bytes.
    const juce::MemoryBlock& data() const { return bytes; }

private:
    juce::MemoryBlock bytes;
    int64 position = 0;
};

//==============================================================================
// Message attributes, as hosts keep them.
class AttributeList final : public Vst::IAttributeList, public HostObject<AttributeList>
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, Vst::IAttributeList_iid))
        {
            add();
            *obj = static_cast<Vst::IAttributeList*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    RAWVST3_REFCOUNT

    tresult PLUGIN_API setInt (AttrID id, int64 value) override { ints[id] = value; return kResultOk; }
    tresult PLUGIN_API getInt (AttrID id, int64& value) override { return fetch (ints, id, value); }
    tresult PLUGIN_API setFloat (AttrID id, double value) override { floats[id] = value; return kResultOk; }
    tresult PLUGIN_API getFloat (AttrID id, double& value) override { return fetch (floats, id, value); }
    // The text is copied up to its terminating zero; a null pointer stores an empty string.
    tresult PLUGIN_API setString (AttrID id, const Vst::TChar* text) override
    {
        std::u16string s;
        for (auto* p = text; p != nullptr && *p != 0; ++p)
            s.push_back ((char16_t) *p);
        strings[id] = s;
        return kResultOk;
    }
    tresult PLUGIN_API getString (AttrID id, Vst::TChar* text, uint32 sizeInBytes) override
    {
        const auto found = strings.find (id);
        if (found == strings.end() || sizeInBytes < sizeof (Vst::TChar))
            return kResultFalse;
        // The size is in bytes and one unit is kept for the terminator: 8 bytes with 2-byte
        // characters leave room for 3. Longer text is cut to fit and the call still succeeds. The
        // check above turns away sizes with no room even for the terminator, for which this
        // subtraction would wrap round.
        const auto capacity = sizeInBytes / sizeof (Vst::TChar) - 1;
        const auto n = juce::jmin ((size_t) capacity, found->second.size());
        for (size_t i = 0; i < n; ++i)
            text[i] = (Vst::TChar) found->second[i];
        text[n] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 sizeInBytes) override
    {
        binaries[id] = juce::MemoryBlock (data, sizeInBytes);
        return kResultOk;
    }
    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& sizeInBytes) override
    {
        const auto found = binaries.find (id);
        if (found == binaries.end())
            return kResultFalse;
        // The pointer leads into the list's own copy, not to a new one. It holds until the same id
        // is set again or the list is destroyed; setting other ids does not move it, since map
        // entries stay in place.
        data = found->second.getData();
        sizeInBytes = (uint32) found->second.getSize();
        return kResultOk;
    }

private:
    template <typename Map, typename Value>
    static tresult fetch (const Map& map, AttrID id, Value& value)
    {
        // A missing id leaves the caller's value untouched.
        const auto found = map.find (id);
        if (found == map.end())
            return kResultFalse;
        value = found->second;
        return kResultOk;
    }

    // One map per type, so the same id can hold an integer and a string at once, and asking for
    // the wrong type finds nothing. The keys are copies, so the caller's id text need not outlive
    // the call.
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, juce::MemoryBlock> binaries;
};

class Message final : public Vst::IMessage, public HostObject<Message>
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, Vst::IMessage_iid))
        {
            add();
            *obj = static_cast<Vst::IMessage*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    RAWVST3_REFCOUNT

    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id becomes an empty one, as a std::string cannot be built from a null pointer.
    // Setting the id also ends the life of the text an earlier getMessageID returned.
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Lent without an added reference: the message keeps the list alive, and the caller must not
    // release it.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string id;
    Ref<AttributeList> attributes { new AttributeList() };
};

// The host application the plug-in's objects are initialised with: it makes the messages the
// component and the controller send each other.
class HostApplication final : public Vst::IHostApplication, public HostObject<HostApplication>
{
public:
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, Vst::IHostApplication_iid))
        {
            add();
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    RAWVST3_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        // The array includes its terminating zero, so the loop copies 15 units, well within the
        // 128 of a String128.
        const char16_t text[] = u"TRUKO raw host";
        for (size_t i = 0; i < sizeof (text) / sizeof (text[0]); ++i)
            name[i] = (Vst::TChar) text[i];
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID cid, TUID wanted, void** obj) override
    {
        *obj = nullptr;
        // Class and interface must name the same type; other pairs leave the result null. The new
        // object's first reference passes to the caller.
        if (sameIid (cid, Vst::IMessage_iid) && sameIid (wanted, Vst::IMessage_iid))
        {
            *obj = static_cast<Vst::IMessage*> (new Message());
            return kResultOk;
        }
        if (sameIid (cid, Vst::IAttributeList_iid) && sameIid (wanted, Vst::IAttributeList_iid))
        {
            *obj = static_cast<Vst::IAttributeList*> (new AttributeList());
            return kResultOk;
        }
        return kResultFalse;
    }
};

// What some hosts put between the component and the controller: each side is connected to a
// proxy of the host's, which passes messages on to the other side (a direct connection lets
// the two find each other's interfaces; this one does not).
class ConnectionProxy final : public Vst::IConnectionPoint, public HostObject<ConnectionProxy>
{
public:
    // Passes every message to `destination` (held without a reference, as hosts do).
    explicit ConnectionProxy (Vst::IConnectionPoint* destinationIn) : destination (destinationIn) {}

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, Vst::IConnectionPoint_iid))
        {
            add();
            *obj = static_cast<Vst::IConnectionPoint*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    RAWVST3_REFCOUNT

    tresult PLUGIN_API connect (Vst::IConnectionPoint*) override { return kResultOk; }
    // Once disconnected, the proxy forgets its destination, and later messages get kResultFalse
    // and no longer reach a peer that may be gone.
    tresult PLUGIN_API disconnect (Vst::IConnectionPoint*) override { destination = nullptr; return kResultOk; }
    tresult PLUGIN_API notify (Vst::IMessage* message) override
    {
        return destination != nullptr ? destination->notify (message) : kResultFalse;
    }

private:
    Vst::IConnectionPoint* destination;
};

//==============================================================================
// A built VST3 module, opened and entered as hosts do.
class Module
{
public:
    explicit Module (const juce::File& binary)
    {
        // If the library does not open, the factory stays null; classIdOf then finds nothing,
        // create returns null and an Instance never becomes ready.
        if (! library.open (binary.getFullPathName()))
            return;
       #if JUCE_WINDOWS
        if (auto* entry = reinterpret_cast<bool (*)()> (library.getFunction ("InitDll")))
            entered = entry();
       #else
        if (auto* entry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry")))
            entered = entry (library.getNativeHandle());
       #endif
        if (auto* get = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (library.getFunction ("GetPluginFactory")))
            factory.reset (get());
    }

    ~Module()
    {
        // The factory's code lives in the module, so its reference goes back before the exit
        // function runs. The library itself closes later, when the members are destroyed.
        factory.reset();
        // The exit function is called only to match an entry function that reported success.
        if (! entered)
            return;
       #if JUCE_WINDOWS
        if (auto* leave = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll")))
            leave();
       #else
        if (auto* leave = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
            leave();
       #endif
    }

    IPluginFactory* getFactory() const { return factory.get(); }

    // The class id of the first class in a category ("Audio Module Class" for the component,
    // "Component Controller Class" for the edit controller).
    bool classIdOf (const char* category, TUID out) const
    {
        if (factory == nullptr)
            return false;
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            // The first match wins, so later classes of the same category cannot be reached this
            // way. Without a match, the output id is left as it was.
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            {
                std::memcpy (out, info.cid, sizeof (TUID));
                return true;
            }
        }
        return false;
    }

    template <typename Interface>
    Ref<Interface> create (const char* category, const TUID iid) const
    {
        TUID cid {};
        if (! classIdOf (category, cid))
            return {};
        void* obj = nullptr;
        if (factory->createInstance (cid, iid, &obj) != kResultOk || obj == nullptr)
            return {};
        // The factory hands over an object that already carries a reference for the caller, so the
        // Ref adopts it.
        return Ref<Interface> (static_cast<Interface*> (obj));
    }

    Ref<Vst::IComponent> createComponent() const { return create<Vst::IComponent> (kVstAudioEffectClass, Vst::IComponent_iid); }
    Ref<Vst::IEditController> createController() const
    {
        return create<Vst::IEditController> (kVstComponentControllerClass, Vst::IEditController_iid);
    }

    // The binary inside a bundle this platform loads.
    static juce::File binaryIn (const juce::File& bundle)
    {
       #if JUCE_WINDOWS
        const auto folder = "Contents/x86_64-win", extension = ".vst3";
       #else
        const auto folder = "Contents/x86_64-linux", extension = ".so";
       #endif
        // The binary bears the bundle's name: on Linux, Demo.vst3 gives
        // Demo.vst3/Contents/x86_64-linux/Demo.so. The path is only put together, not checked for
        // existence.
        return bundle.getChildFile (folder).getChildFile (bundle.getFileNameWithoutExtension() + extension);
    }

private:
    juce::DynamicLibrary library;
    Ref<IPluginFactory> factory;
    bool entered = false;
};

// A component and its edit controller, initialised with a host application and connected
// either directly or through the host's proxies.
struct Instance
{
    enum class Connection { direct, throughProxies };

    Instance (const Module& module, Connection how)
        : component (module.createComponent()), controller (module.createController())
    {
        if (component == nullptr || controller == nullptr)
            return;
        // Both sides are initialised with the same host object before they are asked for
        // connection points.
        component->initialize (host.get());
        controller->initialize (host.get());
        componentPoint = query<Vst::IConnectionPoint> (component.get(), Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint> (controller.get(), Vst::IConnectionPoint_iid);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        if (how == Connection::direct)
        {
            componentPoint->connect (controllerPoint.get());
            controllerPoint->connect (componentPoint.get());
        }
        else
        {
            // Each proxy is named for where it delivers. A message from the component goes to
            // toController, whose notify passes it to controllerPoint; the other direction mirrors
            // this.
            toController.reset (new ConnectionProxy (controllerPoint.get()));
            toComponent.reset (new ConnectionProxy (componentPoint.get()));
            componentPoint->connect (toController.get());
            controllerPoint->connect (toComponent.get());
        }
        // Set only after both sides are joined, so isReady() is false after every early return
        // above and the destructor then skips disconnecting.
        connected = true;
    }

    ~Instance()
    {
        if (connected)
        {
            // Each side is given the same peer it was connected to: the proxy if there is one,
            // otherwise the other side's point. This comes before terminate, while both sides are
            // still initialised.
            componentPoint->disconnect (toController != nullptr ? toController.get() : controllerPoint.get());
            controllerPoint->disconnect (toComponent != nullptr ? toComponent.get() : componentPoint.get());
        }
        if (controller != nullptr)
            controller->terminate();
        if (component != nullptr)
            component->terminate();
    }

    bool isReady() const { return connected; }

    // The order of these members matters, since they are destroyed last to first. The proxies go
    // before the connection points they hold as plain pointers, and the host goes last, after the
    // component and controller that were initialised with it.
    Ref<HostApplication> host { new HostApplication() };
    Ref<Vst::IComponent> component;
    Ref<Vst::IEditController> controller;
    Ref<Vst::IConnectionPoint> componentPoint, controllerPoint;
    Ref<ConnectionProxy> toController, toComponent;
    bool connected = false;
};
} // namespace rawvst3
