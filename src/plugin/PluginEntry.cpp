#include "processor/OndrelChorusProcessor.h"

// The framework's format wrappers call this to create one instance per plug-in slot.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndrelChorusProcessor();
}
