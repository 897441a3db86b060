#include "processor/OndrelChorusProcessor.h"

// The processor's window lives with the editor code, so the signal path builds without it.

// The custom editor is not built yet: until then hosts show their generic controls.
bool OndrelChorusProcessor::hasEditor() const
{
    return false;
}

juce::AudioProcessorEditor* OndrelChorusProcessor::createEditor()
{
    return nullptr;
}
