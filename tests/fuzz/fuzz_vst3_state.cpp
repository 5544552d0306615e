// Any bytes as the state a host hands the built VST3 module when it reopens a project, through
// the module's own doors as a host opens them: the component's setState with the bytes as the
// stream, then its getState, then the edit controller's setComponentState with what the
// component saved and with the host's bytes. None of that may crash, and the component always
// saves a state that it reads back.
#include "FuzzSupport.h"

#include "tools/common/RawVst3Host.h"

namespace
{
struct LoadedModule
{
    rawvst3::Module module { rawvst3::Module::binaryIn (juce::File (TRUKO_FUZZ_VST3_BUNDLE)) };
    rawvst3::Instance instance { module, rawvst3::Instance::Connection::direct };
};

LoadedModule& loaded()
{
    // Loaded once and kept until the process ends (libFuzzer exits without unwinding).
    static auto* m = []
    {
        useFuzzHome();
        return new LoadedModule();
    }();
    return *m;
}

rawvst3::Ref<rawvst3::MemoryStream> streamOver (const void* data, size_t size)
{
    return rawvst3::Ref<rawvst3::MemoryStream> (new rawvst3::MemoryStream (data, size));
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (! loaded().instance.isReady())
    {
        std::fprintf (stderr, "the VST3 module could not be loaded from %s\n", TRUKO_FUZZ_VST3_BUNDLE);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& instance = loaded().instance;

    const auto hostBytes = streamOver (data, size);
    instance.component->setState (hostBytes.get());

    const auto saved = streamOver (nullptr, 0);
    if (instance.component->getState (saved.get()) != Steinberg::kResultOk || saved->data().isEmpty())
        std::abort();

    saved->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    instance.controller->setComponentState (saved.get());
    hostBytes->seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    instance.controller->setComponentState (hostBytes.get());

    // What the component saved, it reads back.
    const auto again = streamOver (saved->data().getData(), saved->data().getSize());
    if (instance.component->setState (again.get()) != Steinberg::kResultOk)
        std::abort();
    return 0;
}
