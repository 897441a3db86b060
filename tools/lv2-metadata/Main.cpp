// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-lv2-metadata BUNDLE URI: completes the description the framework writes into the
// LV2 bundle. The build runs it right after the framework's own step has written
// manifest.ttl, dsp.ttl and ui.ttl, every time the plug-in is linked.
//
// What the framework writes loads in every host, but it says some things the LV2
// vocabulary does not allow (lv2_validate reports them) and leaves out what hosts use to
// present the plug-in:
//   manifest.ttl  each factory preset gets its description as rdfs:comment, and the state
//                 property the presets carry (the program number) is declared.
//   dsp.ttl       the plug-in is also a doap:Project, which its doap:maintainer and
//                 doap:release require; the maintainer's mailbox is a mailto: address
//                 (written bare, hosts resolve it to a file inside the bundle); "bloomon"
//                 and "sync" are switches through their range atom:Bool, and "syncnote"
//                 a whole number with its note names as scale points,
//                 in place of port properties, which belong to ports only; the frequencies
//                 (Hz) and the output level (dB) carry their units.
//   ui.ttl        ui:noUserResize is a feature, not extension data, and opts:interface the
//                 other way round: each stays only in the list it belongs to (hosts read
//                 ui:noUserResize among the optional features).
// The parameters and presets come from the plug-in's own tables. Every edit expects the
// framework's text exactly: should a framework update write something else, the build
// stops here rather than ship a bundle mended halfway.
#include "parameters/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
using ondrel::presets::factoryPresets;

// Marks a file this step has completed, so running it twice changes nothing.
constexpr const char* doneMarker = "# Completed by ondrel-lv2-metadata.\n";

struct Unit
{
    const char* id;
    const char* unit;
};

// Units hosts show beside plain values. The percentage controls hold fractions from 0 to
// 1, which LV2's percent unit (values from 0 to 100) would misstate, so they carry none.
constexpr Unit units[] = {
    {ParamIDs::rate, "units:hz"},     {ParamIDs::split[0], "units:hz"}, {ParamIDs::split[1], "units:hz"},
    {ParamIDs::split[2], "units:hz"}, {ParamIDs::output, "units:db"},
};

struct Switch
{
    const char* id;
    const char* name;
};

// The on/off parameters.
constexpr Switch switches[] = {
    {ParamIDs::bloomOn, "Bloom On"},
    {ParamIDs::sync, "Sync"},
};

/** A Turtle string literal. */
juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

class TurtleFile
{
public:
    explicit TurtleFile (juce::File f) : file (std::move (f)), text (file.loadFileAsString()) {}

    bool alreadyDone() const { return text.startsWith (doneMarker); }

    /** Replaces the one place `from` occurs; fails when it occurs never or more often. */
    void replaceOnce (const juce::String& from, const juce::String& to) { replaceEach (from, to, 1); }

    /** Replaces `from` where it occurs, which must be exactly `count` times. */
    void replaceEach (const juce::String& from, const juce::String& to, int count)
    {
        int found = 0;
        for (int at = text.indexOf (from); at >= 0; at = text.indexOf (at + 1, from))
            ++found;
        if (found != count)
            problems.add ("expected " + juce::String (count) + " of: " +
                          from.replace ("\n", "\\n").replace ("\t", "\\t") + " (found " + juce::String (found) + ")");
        else
            text = text.replace (from, to);
    }

    void append (const juce::String& more) { text << more; }

    /** The completed text, marked as done; fails when an expected piece was missing. */
    juce::Result completedText (juce::String& result) const
    {
        if (!problems.isEmpty())
            return juce::Result::fail (file.getFileName() + ": " + problems.joinIntoString ("; "));
        result = doneMarker + text;
        return juce::Result::ok();
    }

    const juce::File& getFile() const { return file; }

private:
    juce::File file;
    juce::String text;
    juce::StringArray problems;
};

void completeManifest (TurtleFile& manifest, const juce::String& uri)
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
    {
        const auto label = "<" + uri + ":preset" + juce::String (i + 1) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" +
                           uri + "> ;\n\trdfs:label " + literal (factoryPresets[i].name) + " ;\n";
        manifest.replaceOnce (label, label + "\trdfs:comment " + literal (factoryPresets[i].description) + " ;\n");
    }

    manifest.append ("<" + uri +
                     ":Program>\n"
                     "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                     "\trdfs:label \"program\" ;\n"
                     "\trdfs:comment \"The factory program a preset selects, counted from 0.\" ;\n"
                     "\trdfs:range xsd:int .\n");
}

void completeDsp (TurtleFile& dsp)
{
    dsp.replaceOnce ("\ta lv2:Plugin ;\n", "\ta lv2:Plugin , doap:Project ;\n");
    dsp.replaceOnce ("\t\tfoaf:mbox <", "\t\tfoaf:mbox <mailto:");

    for (const auto& [id, name] : switches)
    {
        const auto head =
            juce::String ("plug:") + id + "\n\ta lv2:Parameter ;\n\trdfs:label " + literal (name) + " ;\n";
        dsp.replaceOnce (head + "\trdfs:range atom:Float ;\n", head + "\trdfs:range atom:Bool ;\n");
    }
    dsp.replaceEach ("\tlv2:portProperty lv2:enumeration , lv2:toggled ;\n", {}, (int)std::size (switches));

    // The note is one of a list: whole numbers, each with its label as a scale point.
    const auto note =
        juce::String ("plug:") + ParamIDs::syncNote + "\n\ta lv2:Parameter ;\n\trdfs:label \"Sync Note\" ;\n";
    dsp.replaceOnce (note + "\trdfs:range atom:Float ;\n", note + "\trdfs:range atom:Int ;\n");
    dsp.replaceOnce ("\tlv2:portProperty lv2:enumeration ;\n", {});

    for (const auto& [id, unit] : units)
    {
        const auto head = juce::String ("plug:") + id + "\n\ta lv2:Parameter ;\n";
        dsp.replaceOnce (head, head + "\tunits:unit " + unit + " ;\n");
    }
}

void completeUi (TurtleFile& ui)
{
    ui.replaceOnce ("\t\tui:noUserResize ,\n\t\tui:resize ;\n", "\t\tui:resize ;\n");
    ui.replaceOnce ("\t\topts:interface ,\n\t\topts:options ;\n", "\t\topts:options ;\n");
}
/** Writes the text to the file, replacing it, and fails unless every byte reached it. The
    framework's file stream reports a short write (a full disk) as success. */
juce::Result writeWhole (const juce::File& file, const juce::String& text)
{
    const auto fail = [&file] { return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + juce::String (std::strerror (errno))); };
    std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return fail();
    const auto bytes = text.toStdString();
    errno = 0;
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush (out) == 0;
    const int savedErrno = errno;
    const bool closed = std::fclose (out) == 0;
    errno = written ? errno : savedErrno;
    return written && closed ? juce::Result::ok() : fail();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: ondrel-lv2-metadata BUNDLE URI" << std::endl;
        return 2;
    }
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String uri (argv[2]);

    struct Step
    {
        const char* name;
        void (*complete) (TurtleFile&, const juce::String&);
    };
    const Step steps[] = {
        {"manifest.ttl", completeManifest},
        {"dsp.ttl", [] (TurtleFile& f, const juce::String&) { completeDsp (f); }},
        {"ui.ttl", [] (TurtleFile& f, const juce::String&) { completeUi (f); }},
    };

    // Every file's new text first, then each written beside its original and checked,
    // and only then all of them moved into place: a failure anywhere (a missing piece, a
    // full disk) exits non-zero and leaves the bundle as the framework wrote it, so the
    // next build runs this step again instead of skipping a half-mended bundle.
    struct Pending
    {
        juce::File file, written;
        juce::String text;
    };
    std::vector<Pending> pending;
    const auto fail = [&pending] (const juce::String& message)
    {
        for (const auto& p : pending)
            p.written.deleteFile();
        std::cerr << "ondrel-lv2-metadata: " << message << std::endl;
        return 1;
    };

    for (const auto& step : steps)
    {
        TurtleFile file (bundle.getChildFile (step.name));
        if (file.alreadyDone())
            continue;
        step.complete (file, uri);
        Pending p { file.getFile(), file.getFile().getSiblingFile (file.getFile().getFileName() + ".completed"), {} };
        if (const auto result = file.completedText (p.text); result.failed())
            return fail (result.getErrorMessage());
        pending.push_back (p);
    }

    for (const auto& p : pending)
        if (const auto result = writeWhole (p.written, p.text); result.failed())
            return fail (result.getErrorMessage());
    for (const auto& p : pending)
        if (!p.written.moveFileTo (p.file))
            return fail ("cannot replace " + p.file.getFullPathName());
    return 0;
}
