/*
 * Turns the command line into render options in one pass from left to right, and holds the help
 * text. An option that needs a value takes the argument after it, and whatever is no option is
 * collected as a file name. Only after the pass is it decided whether file names are required,
 * since help, version and the lists do without them. The first error ends the parse and comes back
 * as text; nothing means success.
 */
#include "RenderOptions.h"

#include "HostedPlugin.h"

namespace render
{
namespace
{
// Relative paths start from the working directory, and an absolute path is taken as it stands.
juce::File fileFromArgument (const juce::String& arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
}
} // namespace

juce::String usageText()
{
    // The limits quoted here (1 to 65536, and 16, 24 or 32) are written out again in the parser's
    // checks, so change both together.
    return "Usage: truko-render INPUT OUTPUT [options]\n"
           "       truko-render --list-parameters [--plugin PATH] [--preset NAME] [--set PARAM=TEXT ...]\n"
           "       truko-render --list-presets\n"
           "\n"
           "Renders an audio file (WAV, AIFF or FLAC) through the TRUKO VST3 plug-in.\n"
           "\n"
           "Options:\n"
           "  --set PARAM=TEXT     set a parameter by id or display name to a value as typed\n"
           "                       in a DAW (repeatable), e.g. --set hpfHz=off --set Drive=7.5\n"
           "  --block-size N       processing block size in samples (1 to 65536, default 512)\n"
           "  --bits N             output bit depth: 16, 24 or 32 (32 is float in WAV;\n"
           "                       default: as the input, where the format allows, so a WAV\n"
           "                       of 32-bit integers gives 32-bit float)\n"
           "  --preset NAME        start from a preset: a factory or user preset by key or name\n"
           "                       (e.g. --preset \"Factory/Bass Madness\" or --preset \"My Kick\")\n"
           "  --preset-file PATH   start from any .kel preset file\n"
           "                       (--set values are applied after the preset)\n"
           "  --force              replace an output file even where it is write-protected\n"
           "  --list-presets       print the presets and exit\n"
           "  --list-parameters    print the parameters and exit\n"
           "  --plugin PATH        the .vst3 module to load (default: the one installed with this\n"
           "                       program, else the one this build made)\n"
           "  --version            print the version\n"
           "  --help               print this text\n";
}

std::optional<juce::String> parseRenderOptions (const juce::StringArray& args, RenderOptions& options)
{
    // Set before the loop, so that --plugin can replace it.
    options.plugin = defaultPluginBundle();
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves the loop's own index on, so the value is not read again as an argument. It takes
        // whatever comes next, even a text that starts with "--"; at the end of the list it gives
        // nothing.
        auto nextValue = [&] () -> std::optional<juce::String>
        {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            options.showHelp = true;
        }
        else if (arg == "--version")
        {
            options.showVersion = true;
        }
        else if (arg == "--list-parameters")
        {
            options.listParameters = true;
        }
        else if (arg == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (arg == "--force")
        {
            options.force = true;
        }
        else if (arg == "--preset" || arg == "--preset-file")
        {
            const auto value = nextValue();
            if (! value || value->trim().isEmpty())
                return arg + " needs a value";
            // Also refuses the same option given twice. It relies on the blank check above: an
            // empty name would look as if no preset had been given.
            if (options.presetName.isNotEmpty() || options.presetFile != juce::File())
                return juce::String ("give only one of --preset and --preset-file");
            if (arg == "--preset")
                options.presetName = value->trim();
            else
                options.presetFile = fileFromArgument (*value);
        }
        else if (arg == "--set")
        {
            const auto value = nextValue();
            if (! value || ! value->contains ("="))
                return juce::String ("--set needs PARAM=TEXT");
            // Splits at the first "=", so "Name=a=b" gives "Name" and "a=b". Settings are kept in
            // the order typed, repeats included.
            options.settings.add ({ value->upToFirstOccurrenceOf ("=", false, false).trim(),
                                    value->fromFirstOccurrenceOf ("=", false, false) });
        }
        else if (arg == "--block-size")
        {
            const auto value = nextValue();
            if (! value || ! value->trim().containsOnly ("0123456789") || value->trim().isEmpty())
                return juce::String ("--block-size needs a whole number");
            // Read as 64 bits so that the range check sees the number typed: 4294967808 would wrap
            // to 512 in 32 bits and pass.
            const auto size = value->trim().getLargeIntValue();
            if (size < 1 || size > 65536)
                return juce::String ("--block-size must be between 1 and 65536");
            options.blockSize = (int) size;
        }
        else if (arg == "--bits")
        {
            const auto value = nextValue();
            // A missing value becomes an empty text, which fails the comparison below and so
            // shares its message.
            const auto bits = value ? value->trim() : juce::String();
            if (bits != "16" && bits != "24" && bits != "32")
                return juce::String ("--bits must be 16, 24 or 32");
            options.bitDepth = bits.getIntValue();
        }
        else if (arg == "--plugin")
        {
            const auto value = nextValue();
            if (! value)
                return juce::String ("--plugin needs a path");
            options.plugin = fileFromArgument (*value);
        }
        else if (arg.startsWith ("--"))
        {
            // Only a double dash is caught here; apart from -h, an argument with a single dash
            // counts as a file name.
            return "unknown option " + arg;
        }
        else
        {
            positional.add (arg);
        }
    }

    // Tested after the loop, so a wrong option is still reported beside --help, while missing file
    // names are not.
    if (options.showHelp || options.showVersion)
        return std::nullopt;
    if (options.listParameters || options.listPresets)
    {
        // --preset, --set and --plugin remain allowed with a list; only file names are refused.
        // With both list options given, the message names --list-presets.
        if (! positional.isEmpty())
            return juce::String (options.listPresets ? "--list-presets" : "--list-parameters")
                   + " lists and exits: give it no input or output file";
        return std::nullopt;
    }

    if (positional.size() != 2)
        return juce::String ("expected an input and an output file (see --help)");

    // Order alone tells the two apart, wherever options stand between them.
    options.input = fileFromArgument (positional[0]);
    options.output = fileFromArgument (positional[1]);
    return std::nullopt;
}
} // namespace render
