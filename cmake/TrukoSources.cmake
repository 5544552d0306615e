# The DSP: needs JUCE's audio modules only (its tests build it without anything else).
set(TRUKO_ENGINE_SOURCES
    engine/AutoLevel.cpp
    engine/FastMath.cpp
    engine/Metering.cpp
    engine/Oversampler.cpp
    engine/PedalKernel.cpp
    engine/PedalModel.cpp
    engine/TrukoVoicing.cpp
    engine/TrukoneVoicing.cpp
    engine/FilterSection.cpp
    engine/OutputLimiter.cpp
    engine/PhaseDelay.cpp
    engine/SignalChain.cpp
)

# Product sources compiled into the shared-code target.
set(TRUKO_PRODUCT_SOURCES
    ${TRUKO_ENGINE_SOURCES}
    processor/PluginProcessor.cpp
    processor/OversamplingSettings.cpp
    processor/vst3/WrapperStateTrailer.cpp
    editor/PluginEditor.cpp
    editor/DialogStack.cpp
    editor/InfoPanelView.cpp
    editor/TopBar.cpp
    editor/AdvancedPanel.cpp
    presetui/Fonts.cpp
    presetui/PortableTypeface.cpp
    presetui/LookAndFeels.cpp
    editor/Controls.cpp
    editor/Meters.cpp
    editor/MessageThreadHold.cpp
    editor/MsDelayForPhaseControl.cpp
    editor/OversamplingButtons.cpp
    editor/InfoKeyListener.cpp
    presetui/BarButton.cpp
    presetui/PanelPainter.cpp
    presetui/KelDialog.cpp
    presetui/PresetBrowser.cpp
    presetui/StateMenu.cpp
    editor/PedalFace.cpp
    editor/EditorLayers.cpp
    editor/EditorDialogs.cpp
    editor/EditorSizeController.cpp
    editor/FocusKeeper.cpp
    editor/FocusRing.cpp
    editor/PresetActions.cpp
    editor/SlotActions.cpp
    presetui/Accessibility.cpp
)

list(APPEND TRUKO_PRODUCT_SOURCES
    state/Parameters.cpp
    state/ParameterSnapshots.cpp
    state/SafeXml.cpp
    state/SafeBase64.cpp
    state/ChangeTracking.cpp
    state/PresetManager.cpp
    state/SlotStore.cpp
    state/StateClipboard.cpp
    state/SavedState.cpp
    state/UserSettings.cpp
    state/PresetNavigator.cpp
)

# Factory presets (and later pictures and fonts) compiled into the module.
file(GLOB TRUKO_FACTORY_PRESETS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/presets/*.kel")
file(GLOB TRUKO_IMAGES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/images/*.png")
file(GLOB TRUKO_FONTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/*.ttf")
