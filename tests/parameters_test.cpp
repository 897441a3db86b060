/*
 * Pins the processor's parameter list as a host enumerates it: seventeen entries in a fixed order,
 * each with its ID, version hint and automation flags.
 */
#include "parameters/Parameters.h"
#include "processor/OndrelChorusProcessor.h"

#include <gtest/gtest.h>

namespace
{
TEST (Parameters, HostSeesSeventeenInTableOrder)
{
    OndrelChorusProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 17);
    const char* ids[] = { "rate", "depth", "spread", "swirl", "lush", "width", "mix", "output", "bloom",
                          "bloomon", "split1", "split2", "split3", "amtlow", "amtbody", "amtmids", "amtair" };
    for (int i = 0; i < 17; ++i)
    {
        auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        // A failed cast gives null, so the test has to stop here before the ID is read through it.
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), ids[i]);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_TRUE (params[i]->isAutomatable());
        EXPECT_FALSE (params[i]->isMetaParameter());
    }
}
} // namespace
