// [Windows] Included before JUCE's image codecs are compiled with MinGW. libjpeg's header
// leaves out its boolean type once the Windows headers have declared one, and JUCE's JPEG
// loader then finds none in its own namespace. The same type libjpeg uses on Windows.
#pragma once
namespace juce { namespace jpeglibNamespace { typedef unsigned char boolean; } }
