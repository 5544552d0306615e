#pragma once

// Auto Level in figures: what it costs beside Auto Level off (processBlock called directly, at
// the defaults and the heaviest setting), and the bundled drum loop's loudness through the VST3
// module at every drive, without and with it (libebur128, ITU-R BS.1770).
int measureAutoLevel (int runs, double seconds);
