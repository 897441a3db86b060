// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OndrelChorusProcessor.h"
#include "support/Signals.h"

#include <vector>

namespace ondrel::test
{
/** Sets a parameter to a value in its own units and notifies the host side, as
    automation would. */
inline void setParam (OndrelChorusProcessor& p, const char* id, float value)
{
    // The id must exist in the processor's layout, because the pointer is used unchecked on the
    // next line.
    auto* param = p.apvts.getParameter (id);
    // The host side works in 0 to 1, so the parameter's own range, skew included, converts the
    // value first.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

inline void setLayout (OndrelChorusProcessor& p, int in, int out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (in));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (out));
    p.setBusesLayout (layout);
}

} // namespace ondrel::test
