// SPDX-License-Identifier: GPL-3.0-or-later
// ondrel-lv2-metadata BUNDLE BINARY UI-BINARY: writes the LV2 bundle's manifest.ttl, dsp.ttl and
// ui.ttl from the parameter table and the factory presets. The build runs it after
// linking the plug-in; it never loads the plug-in, so a cross build makes the same files
// (under its emulator).
//
// Every parameter is a control input port whose symbol is its ID, after the nine ports of
// 0.5.2 (see Lv2Ports.h), with its range and default, the unit hosts show beside plain
// values, lv2:toggled for the switches, whole numbers with scale points for a list, and
// a logarithmic scale where the control gives the low end more travel (rate, splits).
// The percentage controls carry no unit: LV2's percent means values 0 to 100, ours are
// fractions 0 to 1. Presets are port values, which every LV2 host applies.
#include "ondrel/BuildInfo.h"
#include "parameters/FactoryPresets.h"
#include "parameters/ParameterTable.h"
#include "plugin/Lv2Ports.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace
{
using namespace ondrel;

juce::String literal (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

/** A Turtle decimal ("200.0", "0.55") that reads back as the same single-precision
    value: the fewest digits after the point that do. */
juce::String number (float v)
{
    char text[64];
    for (int digits = 1; digits <= 12; ++digits)
    {
        std::snprintf (text, sizeof text, "%.*f", digits, (double)v);
        if (std::strtof (text, nullptr) == v)
            break;
    }
    return text;
}

const char* prefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                       "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
                       "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                       "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                       "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                       "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                       "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                       "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                       "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                       "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                       "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                       "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                       "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
                       "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                       "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                       "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                       "\n";

juce::String manifest (const juce::String& binary, const juce::String& uiBinary)
{
    const juce::String uri (lv2::pluginUri);
    juce::String t = prefixes;
    t << "<" << uri << ">\n\ta lv2:Plugin ;\n\tlv2:binary <" << binary << "> ;\n\trdfs:seeAlso <dsp.ttl> .\n\n";
    t << "<" << lv2::uiUri << ">\n\ta ui:X11UI ;\n\tlv2:binary <" << uiBinary << "> ;\n\trdfs:seeAlso <ui.ttl> .\n";

    // The presets keep the URIs of 0.5.2: hosts remember the last one chosen.
    for (size_t i = 0; i < presets::factoryPresets.size(); ++i)
    {
        const auto& preset = presets::factoryPresets[i];
        t << "\n<" << uri << ":preset" << juce::String (i + 1) << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << uri
          << "> ;\n\trdfs:label " << literal (preset.name) << " ;\n\trdfs:comment " << literal (preset.description)
          << " ;\n\tlv2:port";
        for (size_t k = 0; k < preset.settings.size(); ++k)
            t << (k == 0 ? " [\n" : " , [\n") << "\t\tlv2:symbol " << literal (preset.settings[k].id)
              << " ;\n\t\tpset:value " << number (preset.settings[k].value) << "\n\t]";
        t << " .\n";
    }
    return t;
}

const char* unitOf (const params::ParameterInfo& p)
{
    switch (p.unit)
    {
    case params::Unit::hertz:
        return "units:hz";
    case params::Unit::decibels:
        return "units:db";
    case params::Unit::none:
        break;
    }
    return nullptr;
}

/** The default is the table's, in the parameter's own units: what a fresh parameter
    holds as its value (the normalised default, mapped back through a skewed range, may
    land a step beside it). */
juce::String parameterPort (const params::ParameterInfo& p, uint32_t index)
{
    juce::String t;
    t << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << (int)index << " ;\n"
      << "\t\tlv2:symbol " << literal (p.id) << " ;\n"
      << "\t\tlv2:name " << literal (p.name) << " ;\n"
      << "\t\tlv2:default " << number (p.defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << number (p.min) << " ;\n"
      << "\t\tlv2:maximum " << number (p.max) << " ;\n";
    if (const auto* unit = unitOf (p))
        t << "\t\tunits:unit " << unit << " ;\n";

    if (p.kind == params::Kind::toggle)
        t << "\t\tlv2:portProperty lv2:toggled ;\n";
    else if (p.kind == params::Kind::choice)
    {
        t << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n\t\tlv2:scalePoint";
        for (int i = 0; i <= (int)p.max; ++i)
            t << (i == 0 ? " [\n" : " , [\n") << "\t\t\trdfs:label " << literal (params::valueText (p, (float)i))
              << " ;\n\t\t\trdf:value " << number ((float)i) << "\n\t\t]";
        t << " ;\n";
    }
    else if (p.skew < 1.0f && p.min > 0.0f)
        t << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    return t;
}

juce::String dsp()
{
    const juce::String uri (lv2::pluginUri);
    const auto version = juce::StringArray::fromTokens (build::version, ".", "");

    juce::String t = prefixes;
    t << "<" << uri << ":input_group_1>\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:name \"Input\" ;\n"
      << "\tlv2:symbol \"input_group_1\" .\n\n"
      << "<" << uri << ":output_group_1>\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:name \"Output\" ;\n"
      << "\tlv2:symbol \"output_group_1\" .\n\n";

    t << "<" << uri << ">\n"
      << "\ta lv2:ChorusPlugin , doap:Project ;\n"
      << "\tdoap:name " << literal (build::productName) << " ;\n"
      << "\tdoap:description " << literal (build::description) << " ;\n"
      << "\tdoap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "\tlv2:minorVersion " << version[1].getIntValue() << " ;\n"
      << "\tlv2:microVersion " << version[2].getIntValue() << " ;\n"
      << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << literal (build::companyName) << " ;\n"
      << "\t\tfoaf:homepage <" << build::homepage << "> ;\n\t\tfoaf:mbox <mailto:" << build::contact << "> ;\n\t] ;\n"
      << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << literal (build::version) << " ;\n\t] ;\n"
      << "\tui:ui <" << lv2::uiUri << "> ;\n"
      << "\tlv2:requiredFeature urid:map ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
      << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tpg:mainInput <" << uri << ":input_group_1> ;\n"
      << "\tpg:mainOutput <" << uri << ":output_group_1> ;\n"
      << "\tlv2:port [\n";

    const char* sides[] = {"left", "right"};
    for (int io = 0; io < 2; ++io)
        for (int ch = 0; ch < lv2::numChannels; ++ch)
        {
            const bool in = io == 0;
            t << "\t\ta lv2:" << (in ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
              << "\t\tlv2:index " << (int)((in ? lv2::audioIn1 : lv2::audioOut1) + (uint32_t)ch) << " ;\n"
              << "\t\tlv2:symbol \"audio_" << (in ? "in_" : "out_") << ch + 1 << "\" ;\n"
              << "\t\tlv2:name \"Audio " << (in ? "In " : "Out ") << ch + 1 << "\" ;\n"
              << "\t\tpg:group <" << uri << (in ? ":input_group_1" : ":output_group_1") << "> ;\n"
              << "\t\tlv2:designation pg:" << sides[ch] << " ;\n\t] , [\n";
        }

    t << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
      << "\t\tatom:bufferType atom:Sequence ;\n"
      << "\t\tatom:supports time:Position ;\n"
      << "\t\tlv2:designation lv2:control ;\n"
      << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
      << "\t\tlv2:index " << (int)lv2::eventsIn << " ;\n"
      << "\t\tlv2:symbol \"in\" ;\n\t\tlv2:name \"In\" ;\n\t] , [\n"
      << "\t\ta lv2:OutputPort , atom:AtomPort ;\n"
      << "\t\tatom:bufferType atom:Sequence ;\n"
      << "\t\tlv2:portProperty lv2:connectionOptional ;\n"
      << "\t\tlv2:index " << (int)lv2::eventsOut << " ;\n"
      << "\t\tlv2:symbol \"out\" ;\n\t\tlv2:name \"Out\" ;\n\t] , [\n"
      << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:designation lv2:latency ;\n"
      << "\t\tlv2:index " << (int)lv2::latency << " ;\n"
      << "\t\tlv2:symbol \"latency\" ;\n\t\tlv2:name \"Latency\" ;\n"
      << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n"
      << "\t\tunits:unit units:frame ;\n\t] , [\n"
      << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:designation lv2:freeWheeling ;\n"
      << "\t\tlv2:index " << (int)lv2::freeWheeling << " ;\n"
      << "\t\tlv2:symbol \"freeWheeling\" ;\n\t\tlv2:name \"Free Wheeling\" ;\n"
      << "\t\tlv2:default 0.0 ;\n\t\tlv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0 ;\n"
      << "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n\t] , [\n"
      << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:designation lv2:enabled ;\n"
      << "\t\tlv2:index " << (int)lv2::enabled << " ;\n"
      << "\t\tlv2:symbol \"enabled\" ;\n\t\tlv2:name \"Enabled\" ;\n"
      << "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
      // A whole number, not a switch: GStreamer gives every switch the default "off",
      // which here would bypass the plug-in.
      << "\t\tlv2:portProperty lv2:integer , lv2:connectionOptional , pprop:notOnGUI ;\n";

    for (size_t i = 0; i < params::table.size(); ++i)
        t << "\t] , [\n" << parameterPort (params::table[i], lv2::firstParameter + (uint32_t)i);
    t << "\t] .\n";
    return t;
}

juce::String ui()
{
    juce::String t = prefixes;
    t << "<" << lv2::uiUri << ">\n"
      << "\ta ui:X11UI ;\n"
      << "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
      // The window takes any size from 75 % to 200 % at its proportions, by its corner
      // (asked of the host through ui:resize) or the host's (through the interface).
      << "\tlv2:optionalFeature ui:resize , ui:touch , urid:map , opts:options ,\n"
      << "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize , opts:interface ;\n"
      << "\topts:supportedOption ui:scaleFactor .\n";
    return t;
}

/** Writes the whole text, replacing the file; fails unless every byte reached it. */
bool writeWhole (const juce::File& file, const juce::String& text)
{
    const auto temporary = file.getSiblingFile (file.getFileName() + ".new");
    std::FILE* out = std::fopen (temporary.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    const auto bytes = text.toStdString();
    const bool written = std::fwrite (bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush (out) == 0;
    const bool closed = std::fclose (out) == 0;
    if (!(written && closed) || !temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: ondrel-lv2-metadata BUNDLE BINARY UI-BINARY" << std::endl;
        return 2;
    }
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto binary = juce::URL::addEscapeChars (argv[2], false);
    const auto uiBinary = juce::URL::addEscapeChars (argv[3], false);
    const std::pair<const char*, juce::String> files[] = {
        {"manifest.ttl", manifest (binary, uiBinary)},
        {"dsp.ttl", dsp()},
        {"ui.ttl", ui()},
    };
    for (const auto& [name, text] : files)
        if (!writeWhole (bundle.getChildFile (name), text))
        {
            std::cerr << "ondrel-lv2-metadata: cannot write " << bundle.getChildFile (name).getFullPathName() << ": "
                      << std::strerror (errno) << std::endl;
            return 1;
        }
    return 0;
}
