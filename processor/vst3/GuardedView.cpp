#include "processor/vst3/GuardedView.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wunused-parameter", "-Wextra-semi",
                                     "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wold-style-cast")
#include <pluginterfaces/base/iupdatehandler.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace truko::vst3
{
namespace
{
// The host's frame as JUCE's view sees it. JUCE asks the frame to resize "this", meaning its
// own view; the host only knows the guard, so the request names the guard instead. Any other
// interface the host's frame offers (the run loop on Linux) is the host's own object, so a
// query from there does not lead back here; JUCE asks nothing of the kind.
class FrameForView final : public IPlugFrame, private RefCounted<FrameForView>
{
public:
    // Keeps the host's frame without a reference, as views do (a host's frame may own its
    // view); the view it speaks for owns this frame.
    FrameForView (IPlugFrame* host, IPlugView* view) : hostFrame (host), guardedView (view) {}

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iidIs<FUnknown> (wantedIid) || iidIs<IPlugFrame> (wantedIid))
            return handOut (static_cast<IPlugFrame*> (this), obj);
        return hostFrame->queryInterface (wantedIid, obj);
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* newSize) override { return hostFrame->resizeView (guardedView, newSize); }

private:
    friend class RefCounted<FrameForView>;
    IPlugFrame* hostFrame;
    IPlugView* guardedView;
};

class GuardedView final : public IPlugView,
                          public IPlugViewContentScaleSupport,
                          public IDependent,
                          private RefCounted<GuardedView>
{
public:
    explicit GuardedView (IPlugView* v)
        : view (v),
          scaleSupport (interfaceOf<IPlugViewContentScaleSupport> (v)),
          dependent (interfaceOf<IDependent> (v))
    {
    }

    ~GuardedView()
    {
        // JUCE's view may still speak to its frame while it goes: the frame goes after it.
        releaseIfSet (dependent);
        releaseIfSet (scaleSupport);
        releaseIfSet (view);
        releaseIfSet (frame);
    }

    tresult PLUGIN_API queryInterface (const TUID wantedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iidIs<FUnknown> (wantedIid) || iidIs<IPlugView> (wantedIid))
            return handOut (static_cast<IPlugView*> (this), obj);
        if (iidIs<IPlugViewContentScaleSupport> (wantedIid))
            return handOutIf (scaleSupport != nullptr, static_cast<IPlugViewContentScaleSupport*> (this), obj);
        if (iidIs<IDependent> (wantedIid))
            return handOutIf (dependent != nullptr, static_cast<IDependent*> (this), obj);
        if (isJuceWrapperInterface (wantedIid))
            return guarded (kNoInterface, [&] { return view->queryInterface (wantedIid, obj); });
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override { return guarded (kResultFalse, [&] { return view->isPlatformTypeSupported (type); }); }
    tresult PLUGIN_API attached (void* parent, FIDString type) override { return guarded (kResultFalse, [&] { return view->attached (parent, type); }); }
    tresult PLUGIN_API removed() override { return guarded (kResultFalse, [&] { return view->removed(); }); }
    tresult PLUGIN_API onWheel (float distance) override { return guarded (kResultFalse, [&] { return view->onWheel (distance); }); }
    tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) override
    {
        return guarded (kResultFalse, [&] { return view->onKeyDown (key, keyCode, modifiers); });
    }
    tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) override
    {
        return guarded (kResultFalse, [&] { return view->onKeyUp (key, keyCode, modifiers); });
    }
    tresult PLUGIN_API getSize (ViewRect* size) override { return guarded (kResultFalse, [&] { return view->getSize (size); }); }
    tresult PLUGIN_API onSize (ViewRect* newSize) override { return guarded (kResultFalse, [&] { return view->onSize (newSize); }); }
    tresult PLUGIN_API onFocus (TBool state) override { return guarded (kResultFalse, [&] { return view->onFocus (state); }); }
    tresult PLUGIN_API canResize() override { return guarded (kResultFalse, [&] { return view->canResize(); }); }
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override { return guarded (kResultFalse, [&] { return view->checkSizeConstraint (rect); }); }

    tresult PLUGIN_API setFrame (IPlugFrame* hostFrame) override
    {
        return guarded (kResultFalse, [&]() -> tresult
        {
            // JUCE keeps the frame it is given without a reference of its own: the guard owns
            // it, and lets the one before go only once JUCE has been given the next.
            auto* next = hostFrame != nullptr ? new FrameForView (hostFrame, this) : nullptr;
            const OwnedReference<FrameForView> previous (std::exchange (frame, next));
            return view->setFrame (next);
        });
    }

    tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override
    {
        return guarded (kResultFalse, [&] { return scaleSupport->setContentScaleFactor (factor); });
    }

    void PLUGIN_API update (FUnknown* changed, int32 message) override
    {
        guardedVoid ([&] { dependent->update (changed, message); });
    }

private:
    friend class RefCounted<GuardedView>;
    IPlugView* view;
    IPlugViewContentScaleSupport* scaleSupport;
    IDependent* dependent;
    FrameForView* frame = nullptr;
};
} // namespace

IPlugView* guardView (IPlugView* juceView) noexcept
{
    if (juceView == nullptr)
        return nullptr;
    try
    {
        return new GuardedView (juceView);
    }
    catch (...)
    {
        juceView->release();
        return nullptr;
    }
}
} // namespace truko::vst3
