// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OndrelChorusEditor.h"
#include "processor/OndrelChorusProcessor.h"

// The processor's window lives with the editor code, so the signal path builds without it.

bool OndrelChorusProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OndrelChorusProcessor::createEditor()
{
    // The plug-in wrapper owns the editor and deletes it before the processor.
    return new OndrelChorusEditor (*this);
}
