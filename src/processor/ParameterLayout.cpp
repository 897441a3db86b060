// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ParameterLayout.h"

#include "parameters/FactoryPresets.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <memory>

namespace ondrel::params
{
namespace
{
    // Text typed in the window or in a host's field goes through getValueForText: text
    // that names no value (the table's readers give NaN) changes nothing.

    /** The normalised value now (the framework keeps getValue private in its parameters). */
    float asItIs (const juce::AudioProcessorParameter& p) { return p.getValue(); }

    // The text function and `info` both refer to the table row passed in, so that row must outlive
    // the parameter.
    class FloatParameter final : public juce::AudioParameterFloat
    {
    public:
        explicit FloatParameter (const ParameterInfo& p)
            : juce::AudioParameterFloat (
                  juce::ParameterID{p.id, versionHint}, p.name, rangeOf (p), p.defaultValue,
                  juce::AudioParameterFloatAttributes().withLabel (p.label).withStringFromValueFunction (
                      [&p] (float v, int) { return valueText (p, v); })),
              info (p)
        {
        }

    private:
        float getValueForText (const juce::String& text) const override
        {
            // plainForText gives a plain value but the framework expects a normalised one, hence
            // the conversion. NaN or an infinity gives back the present value, so setting the
            // result moves nothing.
            const float plain = plainForText (info, text);
            return std::isfinite (plain) ? convertTo0to1 (plain) : asItIs (*this);
        }

        const ParameterInfo& info;
    };

    class ChoiceParameter final : public juce::AudioParameterChoice
    {
    public:
        // The default is a position in syncNotes held as a float: 2.0 selects the third name.
        explicit ChoiceParameter (const ParameterInfo& p)
            : juce::AudioParameterChoice (juce::ParameterID{p.id, versionHint}, p.name, noteNames(),
                                          (int)p.defaultValue),
              info (p)
        {
        }

    private:
        static juce::StringArray noteNames()
        {
            juce::StringArray names;
            // A choice is held as its position here, so reordering syncNotes changes what a given
            // index selects.
            for (const auto& note : syncNotes)
                names.add (note.name);
            return names;
        }

        float getValueForText (const juce::String& text) const override
        {
            // With five names, index 2 would be normalised to 2 / 4 = 0.5.
            const float index = plainForText (info, text);
            return std::isfinite (index) ? convertTo0to1 (index) : asItIs (*this);
        }

        const ParameterInfo& info;
    };

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterInfo& p)
    {
        switch (p.kind)
        {
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (juce::ParameterID{p.id, versionHint}, p.name,
                                                               p.defaultValue >= 0.5f);
        case Kind::choice:
            return std::make_unique<ChoiceParameter> (p);
        case Kind::continuous:
            break;
        }
        return std::make_unique<FloatParameter> (p);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Taken by reference because the parameters keep referring to their row; a copy made for the
    // loop would be gone after each pass.
    for (const auto& p : table)
        layout.add (makeParameter (p));
    return layout;
}

bool applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, int index)
{
    // Checked before the cast to size_t, which would turn -1 into a huge index.
    if (!juce::isPositiveAndBelow (index, (int)presets::factoryPresets.size()))
        return false;
    // Presets hold plain values, so each is normalised through its own parameter's range; an id
    // the tree lacks is skipped, and the result is still true.
    for (const auto& setting : presets::factoryPresets[(size_t)index].settings)
        if (auto* param = tree.getParameter (setting.id))
            param->setValueNotifyingHost (param->convertTo0to1 (setting.value));
    return true;
}
} // namespace ondrel::params
