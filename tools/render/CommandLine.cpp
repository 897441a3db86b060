// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/CommandLine.h"

#include "dsp/SongSync.h"
#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "parameters/NumberText.h"
#include "render/ParameterValues.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ondrel::render
{
namespace
{
    // The depths --bits takes for either format. 32 passes that check even for FLAC;
    // checkOutputFormat refuses the pair once the output's name is known, because --bits may stand
    // before or after it.
    constexpr std::array<int, 3> bitDepths{16, 24, 32};
    // The tempos a song may take: the ones the processor follows.
    constexpr double minBpm = SongSync::minBpm, maxBpm = SongSync::maxBpm;
    // Both ends are allowed. The --scale message and its help text spell 0.5 and 4 out as words,
    // so a new limit must be changed there too.
    constexpr double minEditorScale = 0.5;
    constexpr double maxEditorScale = 4.0;
    // The sizes the window takes, in percent.
    constexpr double minEditorSize = 75.0;
    // As with the scale, the --editor-size message and help repeat 75 and 200 as plain text and do
    // not follow these constants.
    constexpr double maxEditorSize = 200.0;

    // Makes a path absolute: a relative one is resolved against the working directory, an absolute
    // one stays as it is. An empty argument would name the working directory itself, which is why
    // setFile refuses it first.
    juce::File fileFrom (const juce::String& arg)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
    }

    // `id=value`: a word of letters, digits or underscores before the first '='. A file
    // whose name looks like that goes after "--".
    bool isSetting (const juce::String& arg)
    {
        // Above 0, not just found: "=x" has no ID before the sign, and -1 means there is no '=' at
        // all. "depth=0.7" is a setting, while "./a=b.wav" is a file because '.' and '/' are not
        // ID characters.
        const int equals = arg.indexOfChar ('=');
        return equals > 0 && arg.substring (0, equals).containsOnly (
                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    }

    // Splits at the first '=', so a value may hold further ones: "split2=1.5 kHz" gives "split2"
    // and "1.5 kHz". Neither the ID nor the value is checked against the parameters here.
    ParameterSetting settingFrom (const juce::String& arg)
    {
        return {arg.upToFirstOccurrenceOf ("=", false, false), arg.fromFirstOccurrenceOf ("=", false, false)};
    }

    // Reads a time with both limits allowed. The message speaks of seconds, so this suits time
    // options alone; readTempo is the variant that names its own unit. `result` keeps its old
    // value on failure.
    juce::Result readNumber (const juce::String& option, const juce::String& text, double min, double max,
                             double& result)
    {
        const auto number = parsePlainNumber (text);
        if (!number || *number < min || *number > max)
            return juce::Result::fail (option + " needs a number of seconds from " + ondrel::text::general (min) +
                                       " to " + ondrel::text::general (max) + ", not '" + text + "'");
        result = *number;
        return juce::Result::ok();
    }

    // Like readNumber, for counts: a number with a fraction is refused rather than rounded, so
    // "512" passes and "512.5" fails because its floor is 512.
    juce::Result readWholeNumber (const juce::String& option, const juce::String& text, int min, int max, int& result)
    {
        const auto number = parsePlainNumber (text);
        if (!number || *number != std::floor (*number) || *number < min || *number > max)
            return juce::Result::fail (option + " needs a whole number from " + juce::String (min) + " to " +
                                       juce::String (max) + ", not '" + text + "'");
        // The cast is exact: the value is known to be whole and to lie between two ints, so
        // nothing is cut off or overflows.
        result = (int)*number;
        return juce::Result::ok();
    }

    // What the output's name and --bits ask for must be something the tool writes: a
    // mistake here is found before any audio is read.
    juce::Result checkOutputFormat (const juce::File& output, int bitDepth)
    {
        // The extension is compared without regard to case, as AudioFileOut::open does by lowering
        // it, so "OUT.WAV" is accepted in both places. A format added to one must be added to the
        // other.
        const bool wav = output.hasFileExtension ("wav"), flac = output.hasFileExtension ("flac");
        if (!wav && !flac)
            return juce::Result::fail ("'" + output.getFullPathName() + "': the output must be a .wav or .flac file");
        if (flac && bitDepth == 32)
            return juce::Result::fail ("--bits 32 is not available for .flac output (16 or 24)");
        return juce::Result::ok();
    }
} // namespace

// Finds a factory preset by name in any letter case, or by its number counted from 1, and gives
// its index counted from 0: "3" sets `index` to 2. The first match in table order wins, and
// `index` is untouched when nothing matches.
juce::Result findPreset (const juce::String& nameOrNumber, int& index)
{
    const auto& presets = presets::factoryPresets;
    const auto wanted = nameOrNumber.trim();
    // Parsed once, before the loop. Text that is no number leaves this empty and only names can
    // match; 0 or 2.5 equals no position in the table and so ends in the error below.
    const auto number = parsePlainNumber (wanted);
    for (size_t i = 0; i < presets.size(); ++i)
        if (wanted.equalsIgnoreCase (presets[i].name) || (number && *number == (double)(i + 1)))
        {
            index = (int)i;
            return juce::Result::ok();
        }

    // The error lists each factory name; findAnyPreset adds to this same text, so it must read on
    // as a sentence without a closing full stop.
    juce::StringArray names;
    for (const auto& preset : presets)
        names.add (preset.name);
    return juce::Result::fail ("unknown preset '" + nameOrNumber + "': give a number from 1 to " +
                               juce::String (presets.size()) + " or one of " + names.joinIntoString (", "));
}

// Resolves --preset in a fixed order: a path, then a factory preset, then the user's own. A user
// preset that shares a factory preset's name or number is therefore reached by its path. Each
// success sets one kind of preset and clears the other, so the last of several --preset options
// wins.
juce::Result findAnyPreset (const juce::String& argument, Options& options)
{
    // Shared by the path and the user preset cases. `shown` is what the user typed, so the message
    // quotes that and not the resolved file.
    const auto readFile = [&options] (const juce::File& file, const juce::String& shown)
    {
        presets::UserPreset preset;
        if (auto read = presets::readPresetFile (file, preset); read.failed())
            return juce::Result::fail ("--preset '" + shown + "': " + read.getErrorMessage());
        // Reached only after the file was read, so a failed read leaves the options as they were.
        // The factory index goes, because a preset is either an index or a set of values, never
        // both.
        options.preset.reset();
        options.presetValues = std::move (preset.values);
        options.presetFile = file;
        return juce::Result::ok();
    };

    // Trimmed for the tests and the lookup in the store; a path is opened from the argument as
    // given, since spaces can belong to a file name.
    const auto wanted = argument.trim();
    if (wanted.containsChar ('/') || wanted.endsWithIgnoreCase (presets::fileSuffix))
        return readFile (fileFrom (argument), argument);

    // A local index, so that options.preset changes only when the lookup succeeded.
    int index = 0;
    const auto factory = findPreset (argument, index);
    if (factory.wasOk())
    {
        // The mirror of readFile: values and file left by an earlier --preset are dropped, or they
        // would stand beside the factory index.
        options.preset = index;
        options.presetValues.reset();
        options.presetFile = juce::File();
        return factory;
    }
    // The user's folder is consulted only when no factory preset matched. An empty File from
    // find() means that nothing there matched either.
    const presets::UserPresetStore store (presets::UserPresetStore::defaultFolder());
    if (const auto file = store.find (wanted); file != juce::File())
        return readFile (file, argument);
    return juce::Result::fail (factory.getErrorMessage() + ", or a user preset in " +
                               store.getFolder().getFullPathName() + " (--list-presets lists them all)");
}

namespace
{
    /** What the options read, beside what goes straight into the Options. */
    struct Parse
    {
        // A reference, so what the options set lands directly in the caller's object, even when a
        // later argument makes the parse fail.
        Options& options;
        // Noted while reading and acted on after the last argument, so their place on the command
        // line does not matter.
        bool help = false, version = false, listParams = false, listPresets = false, generate = false;
        // Kept apart from the beat itself because 0 is a valid beat: the value alone could not
        // tell "--start-beat 0" from no option, and the check that --bpm is present needs to know.
        bool startBeatGiven = false;
    };

    /** The arguments still to read: an option may take the one after its value too. */
    class Arguments
    {
    public:
        // Keeps a reference and no copy, so the list must outlive this object and stay unchanged
        // while it is read.
        Arguments (const juce::StringArray& argsToRead) : args (argsToRead) {}

        bool atEnd() const { return next >= args.size(); }
        // Looks without moving on. Callers ask atEnd() first here and before take(), which
        // advances the position without checking it.
        const juce::String& peek() const { return args[next]; }
        const juce::String& take() { return args[next++]; }

    private:
        const juce::StringArray& args;
        int next = 0;
    };

    // Decides how parseCommandLine fetches the value: a flag refuses one, and the other form takes
    // it after '=' or from the next argument.
    enum class Form
    {
        flag,  // --name
        value, // --name VALUE or --name=VALUE
    };

    /** Sets what one option says, or fails with its message: the value as given (empty for
        a flag), and the arguments after it. */
    using Apply = juce::Result (*) (Parse&, const juce::String& value, Arguments& rest);

    // One row of the table that drives both parsing and --help, so an option is added in a single
    // place. It holds plain pointers so the table can be constexpr; a lambda in `apply` must
    // capture nothing, or it would not convert to a function pointer.
    struct Option
    {
        // With its leading dashes, since findOption compares it with the whole name as typed.
        const char* name;
        const char* argument; // what --help shows after the name
        Form form;
        Apply apply;
        // --help's description, as its lines show it. "%BPM%" stands for the tempo range.
        const char* help;
    };

    juce::Result ok() { return juce::Result::ok(); }

    // The member is a template argument, so each flag gets a function of its own with Apply's
    // signature and the table needs no lambda for it.
    template <bool Parse::*flag> juce::Result set (Parse& parse, const juce::String&, Arguments&)
    {
        parse.*flag = true;
        return ok();
    }

    // The same for a flag that belongs to the result: it writes to the Options directly and needs
    // no step after the loop.
    template <bool Options::*flag> juce::Result setOption (Parse& parse, const juce::String&, Arguments&)
    {
        parse.options.*flag = true;
        return ok();
    }

    // Not an Apply itself, as it needs the option's name for its message; the table's lambdas pass
    // that in. An empty value, as in "--state=", is refused here.
    template <juce::File Options::*file>
    juce::Result setFile (const juce::String& name, Parse& parse, const juce::String& value)
    {
        if (value.isEmpty())
            return juce::Result::fail (name + " needs a file name");
        parse.options.*file = fileFrom (value);
        return ok();
    }

    // Does what readNumber does with a unit chosen by the caller, so that --bpm speaks "of beats a
    // minute" and --start-beat "of quarter notes". Both limits are allowed.
    juce::Result readTempo (const juce::String& option, const juce::String& value, double min, double max,
                            const char* unit, double& result)
    {
        const auto number = parsePlainNumber (value);
        if (!number || *number < min || *number > max)
            return juce::Result::fail (option + " needs a number " + unit + " from " + ondrel::text::general (min) +
                                       " to " + ondrel::text::general (max) + ", not '" + value + "'");
        result = *number;
        return ok();
    }

    // The options in the order --help lists them.
    constexpr Option optionTable[] = {
        {"--preset", "NAME|NUMBER|FILE", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&) { return findAnyPreset (value, parse.options); },
         "start from a preset: a factory preset by its number as\n"
         "--list-presets shows it or its name in any letter case\n"
         "(\"Vocal Doubler\"), else one of your presets by its name; a\n"
         "value with a '/' or ending in .xml is a preset file's path\n"
         "(\"./Mine.xml\"). Parameters the preset does not name start at\n"
         "their defaults"},
        {"--state", "FILE", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         { return setFile<&Options::stateIn> ("--state", parse, value); },
         "load a saved state, as the plug-in stores it in a project or\n"
         "preset"},
        {"--save-state", "FILE", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         { return setFile<&Options::stateOut> ("--save-state", parse, value); },
         "write the resulting settings as a saved state the plug-in loads"},
        {"--save-preset", "NAME", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // Checked while parsing, so a name that cannot be used stops the run before any work.
             // Only the name is kept; nothing is written here.
             if (const auto check = presets::checkNewName (value); check.failed())
                 return juce::Result::fail ("--save-preset '" + value + "': " + check.getErrorMessage());
             parse.options.savePreset = value;
             return ok();
         },
         "write the resulting settings as one of your presets (the\n"
         "plug-in window's preset menu lists it), replacing one of that\n"
         "name; a name, never a path"},
        {"--editor-png", "FILE", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         { return setFile<&Options::editorPng> ("--editor-png", parse, value); },
         "draw the plug-in window (996 x 570) with the resulting settings\n"
         "as a .png picture, without a display; works alone or beside a\n"
         "render, and never checks for updates"},
        {"--editor-size", "PERCENT", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // The percent sign is optional: "150%" and "150" both give 150. A fraction such as
             // 112.5 is refused, which keeps the later cast to int exact.
             const auto number = parsePlainNumber (value.trimCharactersAtEnd ("%"));
             if (!number || *number < minEditorSize || *number > maxEditorSize || *number != std::floor (*number))
                 return juce::Result::fail ("--editor-size needs a whole percentage from 75 to 200, not '" + value +
                                            "'");
             parse.options.editorSize = (int)*number;
             return ok();
         },
         "draw the window at that size, as a user can make it: 75 to\n"
         "200 (percent of 996 x 570; default 100)"},
        {"--editor-menu", "", Form::flag, setOption<&Options::editorMenu>, "draw the window with its preset menu open"},
        {"--scale", "F", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             const auto number = parsePlainNumber (value);
             if (!number || *number < minEditorScale || *number > maxEditorScale)
                 return juce::Result::fail ("--scale needs a display scale from 0.5 to 4, not '" + value + "'");
             parse.options.editorScale = *number;
             return ok();
         },
         "draw that picture as a display scaled by F shows the window\n"
         "(0.5 to 4, default 1): 996 F x 570 F pixels, 1992 x 1140 at 2"},
        {"--block", "N", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         { return readWholeNumber ("--block", value, 1, maxBlockSize, parse.options.blockSize); },
         "process in blocks of N samples (default 512)"},
        {"--tail", "SECONDS", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         { return readNumber ("--tail", value, 0.0, maxTailSeconds, parse.options.tailSeconds); },
         "keep rendering this long after the input ends so the chorus\n"
         "rings out (default 0: the output is as long as the input)"},
        {"--bypass-at", "SECONDS", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // Read into a local first, so the option is set only from a number that passed.
             double seconds = 0.0;
             auto result = readNumber ("--bypass-at", value, 0.0, maxPositionSeconds, seconds);
             if (result.wasOk())
                 parse.options.bypassAtSeconds = seconds;
             return result;
         },
         "engage the plug-in's bypass from this time on: the output fades\n"
         "to the dry input over 20 ms"},
        {"--change-at", "SECONDS ID=VALUE", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments& rest)
         {
             // The one option that takes two arguments: in "--change-at 1.5 depth=0.7" the time
             // arrives as `value` and the setting is taken from `rest`. "--change-at=1.5
             // depth=0.7" works the same way.
             TimedSetting change;
             if (auto result = readNumber ("--change-at", value, 0.0, maxPositionSeconds, change.seconds);
                 result.failed())
                 return result;
             // atEnd() comes first so that peek() has something to look at. Testing the shape
             // before taking it turns "--change-at 2 out.wav" into an error instead of swallowing
             // the file name.
             if (rest.atEnd() || !isSetting (rest.peek()))
                 return juce::Result::fail ("--change-at needs SECONDS and then ID=VALUE");
             change.setting = settingFrom (rest.take());
             // Appended and not sorted, which keeps the order given for changes at the same time.
             parse.options.changes.push_back (change);
             return ok();
         },
         "set a parameter from this time on, as a host's automation\n"
         "step would: it takes effect on that exact sample and then\n"
         "glides as any change does; may repeat (changes at the same\n"
         "time apply in the order given)"},
        {"--bpm", "N", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // Set only on success, because the checks after the loop take a set bpm to mean that
             // --bpm was given.
             double bpm = 0.0;
             auto result = readTempo ("--bpm", value, minBpm, maxBpm, "of beats a minute", bpm);
             if (result.wasOk())
                 parse.options.bpm = bpm;
             return result;
         },
         "render with the host's transport playing at N beats (quarter\n"
         "notes) a minute (%BPM%), from the song's start, so tempo\n"
         "sync follows it as in a host: sync=on syncnote=1/4 moves once\n"
         "per beat, locked to the song position"},
        {"--start-beat", "B", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // Set before the number is read; that does no harm, since a failed read ends the
             // parse.
             parse.startBeatGiven = true;
             return readTempo ("--start-beat", value, 0.0, maxStartBeat, "of quarter notes", parse.options.startBeat);
         },
         "start the render at beat B of that song (a quarter note from\n"
         "0; needs --bpm), as playback started there would"},
        {"--bpm-at", "BEAT:BPM", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // "16:140" splits into beat 16 and 140 BPM. Without a ':' the first half would be the
             // whole text, so the test below looks for the sign itself as well.
             const auto beat = parsePlainNumber (value.upToFirstOccurrenceOf (":", false, false));
             const auto bpm = parsePlainNumber (value.fromFirstOccurrenceOf (":", false, false));
             if (!value.containsChar (':') || !beat || !bpm || *beat < 0.0 || *beat > maxStartBeat || *bpm < minBpm ||
                 *bpm > maxBpm)
                 return juce::Result::fail ("--bpm-at needs BEAT:BPM, a quarter note from 0 to " +
                                            ondrel::text::general (maxStartBeat) + " and beats a minute from " +
                                            ondrel::text::general (minBpm) + " to " + ondrel::text::general (maxBpm) +
                                            ", not '" + value + "'");
             // Kept in the order given; nothing here sorts the steps by beat or drops two at the
             // same beat.
             parse.options.tempoChanges.push_back ({*beat, *bpm});
             return ok();
         },
         "from beat BEAT of that song on (a quarter note from 0), the\n"
         "tempo is BPM (%BPM%): a tempo map of steps, as a host's\n"
         "tempo changes; may repeat (needs --bpm)"},
        {"--mono", "", Form::flag, setOption<&Options::monoOutput>,
         "mono output through the plug-in's mono layout (a stereo input\n"
         "is mixed to mono first)"},
        {"--bits", "N", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             // The number is compared as a double with each depth, so 24.5 matches none and the
             // cast below loses nothing.
             const auto number = parsePlainNumber (value);
             if (!number || std::find (bitDepths.begin(), bitDepths.end(), *number) == bitDepths.end())
                 return juce::Result::fail ("--bits needs 16, 24 or 32, not '" + value + "'");
             parse.options.bitDepth = (int)*number;
             return ok();
         },
         "16 or 24 (integer PCM), or 32 (floating point, WAV only)"},
        {"--generate", "SECONDS", Form::value,
         [] (Parse& parse, const juce::String& value, Arguments&)
         {
             parse.generate = true;
             if (auto result = readNumber ("--generate", value, 0.0, maxGenerateSeconds, parse.options.generateSeconds);
                 result.failed())
                 return result;
             // The range check above lets 0 through because its limits are inclusive, so an empty
             // length needs this test and a message of its own.
             if (parse.options.generateSeconds <= 0.0)
                 return juce::Result::fail ("--generate needs a length above 0 seconds");
             return ok();
         },
         "write a test signal instead of rendering: a plucked synthesiser\n"
         "arpeggio, mono, 48 kHz"},
        {"--list-params", "", Form::flag, set<&Parse::listParams>, "list the parameters"},
        {"--list-presets", "", Form::flag, set<&Parse::listPresets>,
         "list the factory presets (number, name and description), then\n"
         "your presets, from $XDG_DATA_HOME/quorrel/ondrel-chorus/presets\n"
         "(~/.local/share/... when it is not set; on Windows from\n"
         "%APPDATA%\\Quorrel\\Ondrel Chorus\\Presets), subfolders as\n"
         "FOLDER/NAME, unreadable ones with the reason"},
        {"--help", "", Form::flag, set<&Parse::help>, "show this text"},
        {"--version", "", Form::flag, set<&Parse::version>, "show the version and the licence"},
    };
    // Read before the table: "-h" is --help, and "--" ends the options. Only --help shows it.
    constexpr const char* helpShort = "-h";
    // Must be tested before the options, since it starts with two dashes too and is not in the
    // table.
    constexpr const char* endOfOptions = "--";
    constexpr const char* endOfOptionsHelp = "everything after this is a file name (for names with '=')";

    // An exact comparison, letter case included, with no shortened names. Returns null for an
    // unknown option, and the caller turns that into the error.
    const Option* findOption (const juce::String& name)
    {
        for (const auto& option : optionTable)
            if (name == option.name)
                return &option;
        return nullptr;
    }

    // "  --name ARGUMENT    first line", the rest of the lines below the first; a long
    // name and argument take a line of their own.
    constexpr int helpColumn = 23;

    // Lays out one entry of --help; the same indent serves the first line of a long entry and the
    // lines that follow in any entry.
    juce::String helpEntry (const juce::String& nameAndArgument, const juce::String& help)
    {
        auto entry = "  " + nameAndArgument;
        const auto indent = juce::String::repeatedString (" ", helpColumn);
        // Up to 21 characters fit, which leaves at least two spaces before column 23. "  --block
        // N" has 11 and is padded; "  --preset NAME|NUMBER|FILE" has 27, so its description starts
        // on the next line.
        entry = entry.length() <= helpColumn - 2 ? entry.paddedRight (' ', helpColumn) : entry + "\n" + indent;
        // Taken from the limits that --bpm is checked against, so the help cannot drift from them.
        const auto range = ondrel::text::general (minBpm) + " to " + ondrel::text::general (maxBpm);
        return entry + help.replace ("%BPM%", range).replace ("\n", "\n" + indent) + "\n";
    }
} // namespace

// Works in two stages: one pass over the arguments that stops at the first error, then checks of
// how the options combine, which have to wait because options may come in any order. On failure
// `options` may be partly filled and must not be used.
juce::Result parseCommandLine (const juce::StringArray& args, Options& options)
{
    Parse parse{options};
    juce::StringArray positional;
    // Shared with the options' functions, so an argument that one of them takes is not seen again
    // by the loop.
    Arguments rest (args);
    bool filesOnly = false;

    while (!rest.atEnd())
    {
        const auto& arg = rest.take();

        // Comes before any other test, so after "--" even "--help" or "a=b.wav" is a file name.
        if (filesOnly)
        {
            positional.add (arg);
            continue;
        }
        if (arg == endOfOptions)
        {
            filesOnly = true;
            continue;
        }
        if (arg == helpShort)
        {
            parse.help = true;
            continue;
        }
        if (!arg.startsWith ("--"))
        {
            // A lone "-" passes and counts as a file name; anything longer with a single dash,
            // such as "-x", is an error, since "-h" was handled above.
            if (arg.startsWith ("-") && arg.length() > 1)
                return juce::Result::fail ("unknown option '" + arg + "' (see --help)");
            // Settings are kept in the order read, which is what makes them apply from left to
            // right.
            if (isSetting (arg))
                options.settings.push_back (settingFrom (arg));
            else
                positional.add (arg);
            continue;
        }

        // --name, --name VALUE or --name=VALUE.
        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        // Tells "--state=", an empty value, from "--state", whose value is the next argument. Only
        // the first '=' divides, so "--state=a=b.xml" names the file "a=b.xml".
        const bool hasInlineValue = arg.containsChar ('=');
        const auto* option = findOption (name);
        if (option == nullptr)
            return juce::Result::fail ("unknown option '" + name + "' (see --help)");

        // Stays empty for a flag. A value from the next argument is taken as it stands, even if it
        // begins with a dash.
        juce::String value;
        if (option->form == Form::flag)
        {
            if (hasInlineValue)
                return juce::Result::fail (name + " takes no value");
        }
        else if (hasInlineValue)
            value = arg.fromFirstOccurrenceOf ("=", false, false);
        else if (!rest.atEnd())
            value = rest.take();
        else
            return juce::Result::fail (name + " needs a value (see --help)");

        // The first failure ends the parse, so a command line with several mistakes reports the
        // leftmost one.
        if (auto result = option->apply (parse, value, rest); result.failed())
            return result;
    }

    // These four return before the combinations are checked, so "--help --scale 2" still shows the
    // help. The loop has already finished, though, so an unknown option beside --help is an error.
    // Of several given together, help wins, then version, parameters and presets.
    if (parse.help)
    {
        options.action = Action::help;
        return juce::Result::ok();
    }
    if (parse.version)
    {
        options.action = Action::version;
        return juce::Result::ok();
    }
    if (parse.listParams)
    {
        options.action = Action::listParams;
        return juce::Result::ok();
    }
    if (parse.listPresets)
    {
        options.action = Action::listPresets;
        return juce::Result::ok();
    }
    // An empty File stands for an option that was not given, here and in the checks below.
    if (options.editorPng != juce::File() && !options.editorPng.hasFileExtension ("png"))
        return juce::Result::fail ("'" + options.editorPng.getFullPathName() + "': --editor-png writes a .png file");
    if (parse.startBeatGiven && !options.bpm)
        return juce::Result::fail ("--start-beat places the render in a song playing at --bpm: give --bpm too");
    // With the check before it, this ensures that a start beat or tempo change never remains
    // without a bpm; the settings-only case below relies on that.
    if (!options.tempoChanges.empty() && !options.bpm)
        return juce::Result::fail ("--bpm-at changes the tempo of a song playing at --bpm: give --bpm too");

    if (options.editorScale && options.editorPng == juce::File())
        return juce::Result::fail ("--scale sets the size of the --editor-png picture: give --editor-png too");
    // Only one option is named when both were given. The juce::String on one side gives both
    // branches a common type that can be joined to the rest of the message.
    if ((options.editorSize || options.editorMenu) && options.editorPng == juce::File())
        return juce::Result::fail ((options.editorSize ? juce::String ("--editor-size") : "--editor-menu") +
                                   " draws the --editor-png picture: give --editor-png too");

    // Handled before the input and output files are counted, since here the single file is the
    // output.
    if (parse.generate)
    {
        if (!options.settings.empty() || !options.changes.empty() || options.preset || options.presetValues ||
            options.stateIn != juce::File() || options.stateOut != juce::File() || options.editorPng != juce::File() ||
            options.savePreset.isNotEmpty())
            return juce::Result::fail (
                "--generate writes the dry test signal: it takes no parameters, preset, state or --editor-png");
        // Settings never reach this list, unless they follow "--", so the count is of file names
        // alone.
        if (positional.size() != 1)
            return juce::Result::fail ("--generate needs exactly one OUTPUT file");
        options.action = Action::generate;
        options.output = fileFrom (positional[0]);
        return checkOutputFormat (options.output, options.bitDepth);
    }

    // Without files, something to write is still enough to run. With files the same options are
    // written beside a render, and the code goes on below.
    if (positional.isEmpty() &&
        (options.stateOut != juce::File() || options.editorPng != juce::File() || options.savePreset.isNotEmpty()))
    {
        if (!options.changes.empty())
            return juce::Result::fail ("--change-at changes a render: it needs INPUT and OUTPUT files");
        // Covers --start-beat and --bpm-at too, since both have already been refused without
        // --bpm.
        if (options.bpm)
            return juce::Result::fail ("--bpm plays a render in a song: it needs INPUT and OUTPUT files");
        options.action = Action::settingsOnly;
        return juce::Result::ok();
    }
    // Tested before the lower count so that the message can name the third file, the first one too
    // many.
    if (positional.size() > 2)
        return juce::Result::fail ("unexpected argument '" + positional[2] + "' (see --help)");
    if (positional.size() < 2)
        return juce::Result::fail ("expected INPUT and OUTPUT files (see --help)");

    // Only the names are settled here; whether the input exists and can be read is for openInput
    // to find out.
    options.action = Action::render;
    options.input = fileFrom (positional[0]);
    options.output = fileFrom (positional[1]);
    return checkOutputFormat (options.output, options.bitDepth);
}

namespace
{
    juce::String optionsHelp()
    {
        juce::String text;
        // A flag has an empty argument, and the test on its first character saves it a trailing
        // space that would count towards the column width.
        for (const auto& option : optionTable)
            text << helpEntry (juce::String (option.name) + (*option.argument != 0 ? " " : "") + option.argument,
                               option.help);
        return text + helpEntry (endOfOptions, endOfOptionsHelp);
    }
} // namespace

// The syntax, defaults and exit codes in this text are written by hand; only the options' part
// comes from the table. A change to the defaults in AudioFileOut::open or to the order of settings
// must be made here as well.
juce::String helpText()
{
    // Starting from a juce::String makes each + a join of strings. The raw text opens with a line
    // break, which gives the blank line after the first sentence.
    return juce::String ("ondrel-render ") + build::version + ": renders audio files through " + build::productName +
           ", the same processor the plug-in runs.\n"
           R"(
Usage: ondrel-render [options] INPUT OUTPUT [ID=VALUE ...]
  or:  ondrel-render [--preset P] [--state FILE] [ID=VALUE ...] --save-state FILE
  or:  ondrel-render [--preset P] [--state FILE] [ID=VALUE ...] --save-preset NAME
  or:  ondrel-render [--preset P] [--state FILE] [ID=VALUE ...] --editor-png FILE [--scale F]
  or:  ondrel-render --generate SECONDS [--bits N] OUTPUT
  or:  ondrel-render --list-params
  or:  ondrel-render --list-presets
  or:  ondrel-render --help | --version

INPUT is a WAV, AIFF, FLAC or Ogg Vorbis file, mono or stereo. OUTPUT is a .wav file
(32-bit float unless --bits says otherwise) or a .flac file (24-bit unless --bits 16),
at the input's sample rate, stereo (or mono with --mono). OUTPUT appears only when the
whole render succeeded; an existing file is replaced. No output may be an input file
(OUTPUT the INPUT, --save-state the --state file), by any name or link.

Settings start from the defaults and are applied in this order, wherever they stand
on the command line: first --preset, then --state (a state from an older build that
lacks some parameters keeps the preset's values for those), then each ID=VALUE from
left to right.

Parameters: ID=VALUE. --list-params shows the IDs, ranges and defaults.
  A plain number is in the parameter's own units: a fraction from 0 to 1 for the
  percentage parameters, Hz for rate and the splits, dB for output, 0 or 1 for bloomon
  and sync, the note's number from 0 (8 bars) for syncnote. A number may also carry
  the unit the parameter shows, with or without a space: 70% or "70 %", "1.5 kHz" or
  1.5k, "2 Hz", -3dB. A switch takes on or off (also yes/no, true/false); a list of
  choices takes one of its names (syncnote's as --list-params shows, like 1/8T). The
  whole value must read so and lie inside the parameter's range; anything else is an
  error that says what was read and what was left over. Decimals take a point: 0.5,
  not 0,5.
  Examples: depth=0.7 depth=70% split2="1.5 kHz" output=-3dB bloomon=on

Options:
)" + optionsHelp() +
           R"(
A progress bar appears on stderr for inputs longer than 5 seconds when stderr is a
terminal. An error prints one line on stderr and exits with status 1 (2 for a mistake
on the command line: an unknown option or parameter, a value that does not read or lies
outside its range, an output that is an input), leaving no output file (audio, state or
picture) behind. A warning prints one line on stderr and the status stays 0: samples
beyond full scale (clipped in 16- and 24-bit output), a --change-at or --bypass-at at or
after the end of the render, an input without samples.
)";
}

juce::String versionText()
{
    // The build constants are joined in here, so the version matches the one --help prints in its
    // first line.
    return juce::String ("ondrel-render ") + build::version + "\nCopyright (C) " + build::copyrightYears + " " +
           build::companyName +
           "\nLicense GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
} // namespace ondrel::render
