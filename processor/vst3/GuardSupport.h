#pragma once

// The pieces every guard in front of JUCE's VST3 objects is made of: a call that never lets an
// exception out, interface lookups, and COM reference counting.

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/base/funknown.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace truko::vst3
{
using namespace Steinberg;

// Runs a call for the host; an exception becomes the given failure answer.
template <typename Call>
auto guarded (std::invoke_result_t<Call&> failure, Call&& call) noexcept -> std::invoke_result_t<Call&>
{
    try { return call(); }
    catch (...) { return failure; }
}

// The same for calls that answer nothing.
template <typename Call>
void guardedVoid (Call&& call) noexcept
{
    try { call(); }
    catch (...) {}
}

template <typename Interface>
bool iidIs (const TUID iid) { return FUnknownPrivate::iidEqual (iid, Interface::iid); }

// Queries an interface from an object; null when it has none.
template <typename Interface>
Interface* interfaceOf (FUnknown* object)
{
    void* result = nullptr;
    if (object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk)
        return static_cast<Interface*> (result);
    return nullptr;
}

template <typename Interface>
void releaseIfSet (Interface*& p)
{
    if (p != nullptr)
        p->release();
    p = nullptr;
}

// Holds one reference and gives it back however the scope is left.
struct ReleaseReference
{
    template <typename Interface>
    void operator() (Interface* p) const noexcept { if (p != nullptr) p->release(); }
};
template <typename Interface>
using OwnedReference = std::unique_ptr<Interface, ReleaseReference>;

// Reference counting as COM wants it: the object goes when the last reference does.
template <typename Derived>
class RefCounted
{
protected:
    uint32 addReference() noexcept { return ++count; }

    uint32 releaseReference() noexcept
    {
        const auto left = --count;
        if (left == 0)
            delete static_cast<Derived*> (this);
        return left;
    }

    // Answers a query with one of this object's interfaces.
    template <typename Interface>
    tresult handOut (Interface* p, void** obj) noexcept
    {
        addReference();
        *obj = p;
        return kResultOk;
    }

    // Hands out an interface the guarded object offers only when the object behind it does.
    template <typename Interface>
    tresult handOutIf (bool offeredBehind, Interface* p, void** obj) noexcept
    {
        return offeredBehind ? handOut (p, obj) : kNoInterface;
    }

private:
    std::atomic<uint32> count { 1 };
};

// JUCE's wrapper objects find one another through interfaces of their own: its component and
// edit controller classes, its processor, and the SDK's object base (whose id each module
// makes up when it loads). Only code inside this module can know them; a query for one of them
// goes to JUCE's object itself, as JUCE's code expects.
bool isJuceWrapperInterface (const TUID iid) noexcept;
} // namespace truko::vst3
