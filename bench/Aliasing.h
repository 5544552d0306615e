#pragma once

// How much the pedal folds back above half the sample rate.
//
//   build/truko-bench --aliasing
//       a 4 kHz sine at -6 dBFS, 44.1 kHz, through the built VST3 module: the energy of
//       everything that is not a harmonic over the energy of the harmonics (Blackman window,
//       65,536 points, ±30 Hz around each harmonic), for every oversampling choice, both
//       voicings, drive 5 and 10, and the peer overdrive
int measureAliasing (int runs, double seconds);
