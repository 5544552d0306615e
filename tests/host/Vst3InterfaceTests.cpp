// The built VST3 module as a host meets it through the SDK's interfaces alone: which
// interfaces its component, controller and editor view offer, COM identity and reference
// counting, and a component connected to its controller through host proxies.

#include <gtest/gtest.h>

#include "HostedPlugin.h"
#include "processor/PluginProcessor.h"
#include "tools/common/RawVst3Host.h"

// The two macros silence the listed warnings for the SDK headers between them only, so the tests
// below are still compiled with the project's own warnings.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/base/iupdatehandler.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstautomationstate.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstmidilearn.h>
#include <pluginterfaces/vst/ivstnoteexpression.h>
#include <pluginterfaces/vst/ivstparameterfunctionname.h>
#include <pluginterfaces/vst/ivstprefetchablesupport.h>
#include <pluginterfaces/vst/ivstrepresentation.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

using namespace rawvst3;

namespace
{
// The environment variable lets the same tests run against another bundle. Unset or empty, it
// falls back to the default one, and binaryIn picks the library file out of whichever bundle was
// chosen.
juce::File builtBinary()
{
    const auto chosen = juce::SystemStats::getEnvironmentVariable ("TRUKO_TEST_VST3", {});
    return Module::binaryIn (chosen.isNotEmpty() ? juce::File (chosen) : render::defaultPluginBundle());
}

// JUCE's wrapper finds its own objects through ids made from the plug-in's codes ("KVOX", "TRUK").
const TUID juceProcessorIid = INLINE_UID (0x0101ABAB, 0xABCDEF01, 0x4b564f58, 0x5452554b);
const TUID juceControllerIid = INLINE_UID (0xABCDEF01, 0x1234ABCD, 0x4b564f58, 0x5452554b);
const TUID juceComponentIid = INLINE_UID (0xABCDEF01, 0x9182FAEB, 0x4b564f58, 0x5452554b);
// Stands for an interface nobody has heard of, so a query that answers every id with success is
// caught even if all the real rows are right.
const TUID inventedIid = INLINE_UID (0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);

// Each value is a single bit, so a table row can name several holders with |. component |
// controller is 3, and 3 & view is 0, so the view has to refuse such a row.
enum Holder { component = 1, controller = 2, view = 4 };

struct InterfaceRow
{
    const char* name;
    // TUID is an array type, so the row refers to the id instead of holding a copy. Ids used here
    // must live as long as the table, as those at namespace scope do.
    const TUID& iid;
    // 0 means that all three holders must refuse the id.
    int offeredBy;   // Holder bits
    // For these rows checkInterfaces tests that the id is answered and the reference given back,
    // but skips the identity check through FUnknown.
    bool isJucesOwn = false;
};

// What JUCE 7.0.5's objects offer, and a few interfaces of the SDK they do not.
const InterfaceRow interfaceRows[] = {
    { "FUnknown", FUnknown_iid, component | controller | view },
    { "IPluginBase", IPluginBase_iid, component | controller },
    { "IComponent", Vst::IComponent_iid, component },
    { "IAudioProcessor", Vst::IAudioProcessor_iid, component },
    { "IProcessContextRequirements", Vst::IProcessContextRequirements_iid, component },
    { "IUnitInfo", Vst::IUnitInfo_iid, component | controller },
    { "IConnectionPoint", Vst::IConnectionPoint_iid, component | controller },
    { "IEditController", Vst::IEditController_iid, controller },
    { "IEditController2", Vst::IEditController2_iid, controller },
    { "IMidiMapping", Vst::IMidiMapping_iid, controller },
    { "ChannelContext::IInfoListener", Vst::ChannelContext::IInfoListener_iid, controller },
    { "IDependent", IDependent_iid, controller | view },
    { "IPlugView", IPlugView_iid, view },
    { "IPlugViewContentScaleSupport", IPlugViewContentScaleSupport_iid, view },
    { "JUCE's processor", juceProcessorIid, component | controller, true },
    { "JUCE's controller", juceControllerIid, controller, true },
    { "JUCE's component", juceComponentIid, component, true },
    { "IPluginFactory", IPluginFactory_iid, 0 },
    { "IBStream", IBStream_iid, 0 },
    { "IPlugFrame", IPlugFrame_iid, 0 },
    { "IEditControllerHostEditing", Vst::IEditControllerHostEditing_iid, 0 },
    { "INoteExpressionController", Vst::INoteExpressionController_iid, 0 },
    { "IKeyswitchController", Vst::IKeyswitchController_iid, 0 },
    { "IMidiLearn", Vst::IMidiLearn_iid, 0 },
    { "IParameterFunctionName", Vst::IParameterFunctionName_iid, 0 },
    { "IPrefetchableSupport", Vst::IPrefetchableSupport_iid, 0 },
    { "IAutomationState", Vst::IAutomationState_iid, 0 },
    { "IXmlRepresentationController", Vst::IXmlRepresentationController_iid, 0 },
    { "IProgramListData", Vst::IProgramListData_iid, 0 },
    { "an invented id", inventedIid, 0 },
};

// Checks one object against the table: offered or refused, identity through FUnknown, and
// every reference handed out given back.
void checkInterfaces (FUnknown* object, Holder holder, const char* holderName)
{
    // A failed ASSERT leaves only this function. The calling test carries on with its next holder.
    ASSERT_NE (object, nullptr) << holderName;
    const auto identity = query<FUnknown> (object, FUnknown_iid);
    ASSERT_NE (identity, nullptr) << holderName;
    // Taken while identity already holds its reference. identity lives until the function returns,
    // so its reference is in both counts and cancels out; a difference at the end comes from the
    // loop.
    const auto startCount = referenceCount (object);

    for (const auto& row : interfaceRows)
    {
        const bool expected = (row.offeredBy & holder) != 0;
        // A pointer that is not null to begin with shows whether a refusal really writes null.
        // Starting from nullptr, an object that left the output untouched would pass.
        void* raw = reinterpret_cast<void*> (0x1);
        const auto result = object->queryInterface (row.iid, &raw);
        // Takes over the reference that queryInterface added and releases it at the end of each
        // pass, also on continue. On a refusal raw may still be 0x1, so it must not be wrapped.
        Ref<FUnknown> got (result == kResultOk ? static_cast<FUnknown*> (raw) : nullptr);

        EXPECT_EQ (result == kResultOk, expected) << holderName << " / " << row.name;
        if (! expected)
        {
            EXPECT_EQ (raw, nullptr) << holderName << " / " << row.name << ": a refusal leaves the pointer null";
            continue;
        }
        // A wrongly refused row has already been reported above. Stopping here keeps the null
        // pointer from being queried below.
        ASSERT_NE (got, nullptr) << holderName << " / " << row.name;
        if (row.isJucesOwn)
            continue;   // JUCE's own object, for JUCE's code

        // Every interface leads back to one and the same object.
        const auto back = query<FUnknown> (got.get(), FUnknown_iid);
        EXPECT_EQ (back.get(), identity.get()) << holderName << " / " << row.name;
        // Asks the object itself once more, since its identity must also stay the same over time,
        // whatever was queried in between.
        const auto again = query<FUnknown> (object, FUnknown_iid);
        EXPECT_EQ (again.get(), identity.get()) << holderName << " / " << row.name;
    }

    EXPECT_EQ (referenceCount (object), startCount) << holderName;
}
} // namespace

TEST (Vst3Interfaces, ComponentControllerAndViewOfferJucesListAndRefuseTheRest)
{
    // Declared before the instance and so destroyed after it: the component and controller run
    // code that lives in this module.
    Module module (builtBinary());
    ASSERT_NE (module.getFactory(), nullptr) << builtBinary().getFullPathName();
    Instance instance (module, Instance::Connection::direct);
    ASSERT_TRUE (instance.isReady());

    checkInterfaces (instance.component.get(), component, "component");
    checkInterfaces (instance.controller.get(), controller, "controller");

    // A view may hold its controller while it exists. Counting before it is created and again
    // after the inner scope has released it shows whether that hold was given up.
    const auto startCount = referenceCount (instance.controller.get());
    {
        // createView returns a view that already carries one reference for the caller. Ref adopts
        // it without adding another, which is why the count further down must be exactly 1.
        Ref<IPlugView> editor (instance.controller->createView (Vst::ViewType::kEditor));
        ASSERT_NE (editor, nullptr);
        checkInterfaces (editor.get(), view, "view");
        // Starts as an empty rectangle, so the size checks can pass only if getSize filled it in.
        ViewRect size {};
        EXPECT_EQ (editor->getSize (&size), kResultOk);
        // The editor's size when it opens. A change to its layout has to be matched here.
        EXPECT_EQ (size.getWidth(), 512);
        EXPECT_EQ (size.getHeight(), 528);
        EXPECT_EQ (referenceCount (editor.get()), 1u);
    }
    EXPECT_EQ (referenceCount (instance.controller.get()), startCount);
}

namespace
{
// A host's frame that counts the references the plug-in takes of it.
class CountingFrame final : public IPlugFrame, public HostObject<CountingFrame>
{
public:
    // Both ids get the same pointer, which keeps the frame's own COM identity intact. Any other id
    // gets null and kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (sameIid (wanted, FUnknown_iid) || sameIid (wanted, IPlugFrame_iid))
        {
            // The reference is added before the pointer is handed out, because the caller owns
            // what it receives and will release it.
            add();
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // IPlugFrame leaves addRef and release pure virtual, so without this macro the class could not
    // be instantiated.
    RAWVST3_REFCOUNT
    tresult PLUGIN_API resizeView (IPlugView* v, ViewRect*) override
    {
        resizedView = v;
        return kResultOk;
    }
    IPlugView* resizedView = nullptr;
};
} // namespace

TEST (Vst3Interfaces, TheViewGivesTheHostsFrameBackWhenItIsTakenAway)
{
    Module module (builtBinary());
    Instance instance (module, Instance::Connection::direct);
    ASSERT_TRUE (instance.isReady());

    Ref<CountingFrame> frame (new CountingFrame());
    // The count with only this test's own reference. The frame is declared outside the inner
    // scope, so it can still be counted once the view is gone.
    const auto before = referenceCount (frame.get());
    {
        Ref<IPlugView> editor (instance.controller->createView (Vst::ViewType::kEditor));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->setFrame (frame.get()), kResultTrue);
        // Setting the same frame twice must not leave an extra reference behind. If the view added
        // one without releasing the earlier one, the count after setFrame (nullptr) would be one
        // too high.
        EXPECT_EQ (editor->setFrame (frame.get()), kResultTrue);   // a host may set it again
        EXPECT_EQ (editor->setFrame (nullptr), kResultTrue);
        EXPECT_EQ (referenceCount (frame.get()), before);
        // Sets the frame again so that the view is destroyed while still holding it, the case
        // checked after the scope.
        EXPECT_EQ (editor->setFrame (frame.get()), kResultTrue);
    }
    // A view released with its frame still set lets the frame go too.
    EXPECT_EQ (referenceCount (frame.get()), before);
}

TEST (Vst3Interfaces, AControllerConnectedThroughHostProxiesFindsItsComponent)
{
    Module module (builtBinary());
    ASSERT_NE (module.getFactory(), nullptr);

    // The directly connected pair is the yardstick: whatever its controller reports, the one
    // behind proxies must report too.
    Instance direct (module, Instance::Connection::direct);
    Instance proxied (module, Instance::Connection::throughProxies);
    ASSERT_TRUE (direct.isReady());
    ASSERT_TRUE (proxied.isReady());

    // The controller learns the plug-in's parameters from the component it is connected to.
    const auto expected = direct.controller->getParameterCount();
    // Without a lower bound, two controllers that both found no parameters would count as equal
    // and pass.
    EXPECT_GE (expected, 14);
    EXPECT_EQ (proxied.controller->getParameterCount(), expected);

    // And a state restored into the component shows in the controller.
    VantosTrukoAudioProcessor local;
    // This processor is built into the test itself and serves only to produce a state whose mix
    // differs from the default.
    local.parameters.getParameter ("globalMix")->setValueNotifyingHost (0.6f);
    juce::MemoryBlock state;
    local.getStateInformation (state);
    Ref<MemoryStream> restore (new MemoryStream (state.getData(), state.getSize()));
    EXPECT_EQ (proxied.component->setState (restore.get()), kResultOk);
    // setState has read from the stream and moved its position, so it is rewound before the
    // controller is given the same stream.
    restore->seek (0, IBStream::kIBSeekSet, nullptr);
    // The result is not checked, since a refusal is expected. The value tested below has to reach
    // the controller over its connection to the component.
    proxied.controller->setComponentState (restore.get());   // JUCE answers: not implemented
    // Read as 64 bits and then narrowed, because ParamID is an unsigned 32-bit type: an id such as
    // 3000000000 would not fit a signed int.
    const auto mixId = (Vst::ParamID) render::vst3ParameterIdFor ("globalMix").getLargeIntValue();
    // 0.6f is about 0.60000002 as a double, an error near 2.4e-8, so the tolerance absorbs the
    // float rounding but not a wrong value.
    EXPECT_NEAR (proxied.controller->getParamNormalized (mixId), 0.6, 1.0e-6);
}
