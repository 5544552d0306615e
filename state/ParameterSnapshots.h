#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A state snapshot is a complete set of parameter values: the parameter tree "TRUKOParamsV1"
// as XML inside JUCE's binary XML container, held in a MemoryBlock.
namespace truko
{
inline constexpr size_t maxSnapshotBytes = 0x100000;   // 1 MiB

// Tree transforms.
void migrateFilterSentinels (juce::ValueTree& tree);
void stripSnapshotExclusions (juce::ValueTree& tree);
// Takes out the settings that belong to the project, not to a sound (the oversampling): no
// snapshot or preset file holds them.
void removeSessionSettings (juce::ValueTree& tree);
// Parameters added after the first release ("autoLevel"), which documents from before do not
// hold. A tree is written without them while they are at their default, so a sound that does
// not use them is saved as it always was; one without them gets their default when it replaces
// the live state (never the live value: a preset from before sounds as it did).
void omitLaterParametersAtDefault (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);
void addMissingLaterParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// Removes every "PARAM" child of an id; returns the index of the first one, or -1.
int removeParameterChildren (juce::ValueTree& tree, const juce::String& id);
bool carryParameter (const juce::ValueTree& from, juce::ValueTree& to, const juce::String& id);
void resetTreeToDefaults (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// Keeps only the last "PARAM" child of each id (the one the framework applies); a damaged
// document may hold several.
void removeDuplicateParameters (juce::ValueTree& tree);

// Puts values that no parameter can hold inside their range (and non-finite ones at the
// parameter's default), as the parameters themselves would: the framework leaves such a text
// in the tree when the clamped value equals the current one, and it would be saved again.
void conformOutOfRangeValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// Everything a document from outside needs before it replaces the live state `current`:
// the live bypass kept, duplicates removed, impossible values conformed, later parameters it
// lacks at their default, other missing parameters kept as they are.
void prepareForReplace (juce::ValueTree& tree, const juce::ValueTree& current,
                        juce::AudioProcessorValueTreeState& parameters);

// For each of the plug-in's parameters that `tree` has no "PARAM" for, appends a copy of the
// one in `current`, so that replacing the live state with `tree` keeps that parameter where
// it is (the framework would otherwise put it back to its default).
void keepMissingParameters (const juce::ValueTree& current, juce::ValueTree& tree);

// Tree ↔ snapshot. A snapshot is read back only when it is 1 byte to 1 MiB long, holds a
// binary XML container and gives a valid tree of the wanted type; otherwise an invalid tree.
void writeSnapshot (const juce::ValueTree& tree, juce::MemoryBlock& out);
juce::ValueTree readSnapshot (const juce::MemoryBlock& snapshot, const juce::Identifier& wantedType);

// The live parameters as a snapshot (current values written into the tree first), and the
// usability test.
void captureStateSnapshot (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& out);
bool isValidStateSnapshot (const juce::MemoryBlock& snapshot, const juce::Identifier& liveType);

// The ".kel" text of a tree: the XML declaration, an empty line, two-space indentation, CR LF.
juce::String presetFileText (const juce::ValueTree& tree);
} // namespace truko
