// SPDX-License-Identifier: GPL-3.0-or-later
// The threads a host runs at once: the audio thread processing without pause, automation
// from other threads, and on the message thread saves and restores, the parameter tree's
// timer and the editor opening, ticking, painting and closing; meanwhile another reader
// polls the published values. Built with ThreadSanitizer this is the race check; in every
// build it checks that nothing breaks and that the parameters and the saved state agree
// afterwards.
#include "corvel/UpdateCheck.h"
#include "support/Environment.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The framework's message pump step (its plug-in wrappers declare it the same way): modal
// loops are switched off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using ondrel::test::noise;
using ondrel::test::setLayout;
using Clock = std::chrono::steady_clock;

constexpr auto runTime = std::chrono::seconds (3);
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int noiseBlocks = 16;
constexpr int bypassPeriodBlocks = 50; // a host bypass switch every this many blocks
constexpr int automationThreads = 2;
constexpr float restoreTolerance = 1.0e-6f;                      // normalised
constexpr auto editorOpenTime = std::chrono::milliseconds (120); // a few of its 40 Hz ticks
constexpr auto editorClosedTime = std::chrono::milliseconds (30);

// A port where nothing listens: the editor's update check fails at once, on this machine.
constexpr const char* deadReleaseList = "http://127.0.0.1:9/";

/** While it lives, the update check writes its settings into a temporary folder and asks a
    dead local address, so the test touches neither the user's files nor the network. */
class QuietUpdateCheck
{
public:
    QuietUpdateCheck()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", corvel::UpdateCheck::environmentVariable})
        {
            const char* value = std::getenv (name);
            saved.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }
        ondrel::test::setEnvironmentVariable ("HOME",
                                              folder.getFile().getChildFile ("home").getFullPathName().toRawUTF8());
        ondrel::test::setEnvironmentVariable ("XDG_CONFIG_HOME",
                                              folder.getFile().getChildFile ("config").getFullPathName().toRawUTF8());
        ondrel::test::setEnvironmentVariable (corvel::UpdateCheck::environmentVariable, deadReleaseList);
    }

    ~QuietUpdateCheck()
    {
        for (const auto& [name, value] : saved)
            if (value.has_value())
                ondrel::test::setEnvironmentVariable (name.c_str(), value->c_str());
            else
                ondrel::test::removeEnvironmentVariable (name.c_str());
    }

private:
    juce::TemporaryFile folder{juce::String(), juce::TemporaryFile::useHiddenFile};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

juce::MemoryBlock save (OndrelChorusProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Every parameter inside its range, and the value the audio thread reads the same as the
    one the host sees. */
void expectConsistent (OndrelChorusProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
        const float normalised = ranged.getValue();
        EXPECT_GE (normalised, 0.0f) << ranged.paramID;
        EXPECT_LE (normalised, 1.0f) << ranged.paramID;
        EXPECT_EQ (p.apvts.getRawParameterValue (ranged.paramID)->load(), ranged.convertFrom0to1 (normalised))
            << ranged.paramID;
    }
}

TEST (Concurrency, HostThreadsLeaveParametersAndStateConsistent)
{
    QuietUpdateCheck quiet;
    OndrelChorusProcessor p;
    setLayout (p, 2, 2);
    p.prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0}, automationRounds{0}, readings{0};
    std::atomic<long> nonFiniteSamples{0}, publishedOutOfRange{0};

    std::thread audio (
        [&]
        {
            const auto input = noise (2, blockSize * noiseBlocks);
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (long n = 0; !stop; ++n)
            {
                const int offset = (int)(n % noiseBlocks) * blockSize;
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, offset, blockSize);

                if ((n / bypassPeriodBlocks) % 2 == 0)
                    p.processBlock (buffer, midi);
                else
                    p.processBlockBypassed (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite (buffer.getSample (ch, i)))
                            ++nonFiniteSamples;
                ++blocks;
            }
        });

    // Host automation: each thread moves every parameter, gestures included, to values of
    // its own.
    std::vector<std::thread> automation;
    for (int t = 0; t < automationThreads; ++t)
        automation.emplace_back (
            [&, t]
            {
                juce::Random random (t + 1);
                const auto params = p.getParameters();
                while (!stop)
                {
                    for (auto* param : params)
                    {
                        param->beginChangeGesture();
                        param->setValueNotifyingHost (random.nextFloat());
                        param->endChangeGesture();
                    }
                    ++automationRounds;
                }
            });

    // The display: it reads the published values at its own pace, from any thread.
    std::thread display (
        [&]
        {
            const auto inUnitRange = [] (float x) { return x >= 0.0f && x <= 1.0f; };
            while (!stop)
            {
                bool ok = inUnitRange (p.lfoPhase.load()) && inUnitRange (p.chorusLevel.load());
                for (int b = 0; b < ondrel::numBands; ++b)
                    ok = ok && inUnitRange (p.bandPhase[(size_t)b].load()) &&
                         inUnitRange (p.bloomLevel[(size_t)b].load());
                if (!ok)
                    ++publishedOutOfRange;
                ++readings;
            }
        });

    // This thread is the message thread: saves, restores, the tree's own timer, and the
    // editor, which the user opens and closes while everything else goes on.
    long restores = 0, editorsOpened = 0;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    auto editorSince = Clock::now();
    for (const auto deadline = Clock::now() + runTime; Clock::now() < deadline; ++restores)
    {
        const auto block = save (p);
        p.setStateInformation (block.getData(), (int)block.getSize());
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        const auto now = Clock::now();
        if (editor == nullptr && now - editorSince >= editorClosedTime)
        {
            editor.reset (p.createEditor());
            editorSince = now;
            ++editorsOpened;
        }
        else if (editor != nullptr && now - editorSince >= editorOpenTime)
        {
            // What the window would show now, painted from the current values.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            EXPECT_TRUE (image.isValid());
            editor.reset();
            editorSince = now;
        }
    }
    editor.reset();

    stop = true;
    audio.join();
    for (auto& t : automation)
        t.join();
    display.join();

    RecordProperty ("blocks", (int)blocks.load());
    RecordProperty ("automation_rounds", (int)automationRounds.load());
    RecordProperty ("restores", (int)restores);
    RecordProperty ("editors_opened", (int)editorsOpened);

    // Every thread got its turns while the others ran.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_GT (readings.load(), 0);
    EXPECT_GT (restores, 0);
    EXPECT_GT (editorsOpened, 0);
    EXPECT_EQ (nonFiniteSamples.load(), 0);
    EXPECT_EQ (publishedOutOfRange.load(), 0);

    expectConsistent (p);

    // The saved state names every parameter with the value the host sees, and restores
    // to the same values in a fresh instance (skewed ranges may round on the way through
    // the normalised value).
    const auto block = save (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
    ASSERT_NE (xml, nullptr);
    for (auto* param : p.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
        const auto* child = xml->getChildByAttribute ("id", ranged.paramID);
        ASSERT_NE (child, nullptr) << ranged.paramID;
        EXPECT_EQ ((float)child->getDoubleAttribute ("value"), ranged.convertFrom0to1 (ranged.getValue()))
            << ranged.paramID;
    }

    // A switch keeps whatever normalised value it was last sent (0.49 means "Off"), so
    // compare positions: the normalised value of the value each parameter stands for.
    const auto position = [] (juce::AudioProcessorParameter* param)
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*param);
        return ranged.convertTo0to1 (ranged.convertFrom0to1 (ranged.getValue()));
    };
    OndrelChorusProcessor fresh;
    fresh.setStateInformation (block.getData(), (int)block.getSize());
    for (int i = 0; i < p.getParameters().size(); ++i)
        EXPECT_NEAR (position (fresh.getParameters()[i]), position (p.getParameters()[i]), restoreTolerance) << i;
}
} // namespace
