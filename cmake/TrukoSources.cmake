# Product sources compiled into the shared-code target.
set(TRUKO_PRODUCT_SOURCES
    engine/Parameters.cpp
    engine/Metering.cpp
    engine/PedalModel.cpp
    engine/FilterSection.cpp
    engine/OutputLimiter.cpp
    engine/PhaseDelay.cpp
    engine/SignalChain.cpp
    engine/PluginProcessor.cpp
    editor/PluginEditor.cpp
)
