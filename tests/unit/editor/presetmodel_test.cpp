// SPDX-License-Identifier: GPL-3.0-or-later
// The preset bar's model without a window: the order previous and next walk through the
// factory presets and the user's folders, and an A/B switch undone after the model is gone.
// What a user sees of it through the bar is in editor_test.

#include "editor/PresetModel.h"

#include "parameters/FactoryPresets.h"
#include "processor/OndrelChorusProcessor.h"
#include "state/UserPresets.h"
#include "support/ProcessorHarness.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace presets = ondrel::presets;

struct PresetModelTest : public ::testing::Test
{
    OndrelChorusProcessor processor;
    EditHistory history{processor};
    juce::File folder = ondrel::test::makeFreshFolder ("presetmodel");
    presets::UserPresetStore store{folder};

    ~PresetModelTest() override { folder.deleteRecursively(); }

    std::unique_ptr<PresetModel> makeModel()
    {
        return std::make_unique<PresetModel> (ondrel::EditorModel::of (processor), history, store);
    }

    void set (const char* id, float value) { ondrel::test::setParam (processor, id, value); }
    float valueOf (const char* id)
    {
        auto& p = *processor.apvts.getParameter (id);
        return p.convertFrom0to1 (p.getValue());
    }
    presets::Values values() { return presets::currentValues (processor.apvts); }
};

TEST_F (PresetModelTest, StepsThroughFactoryPresetsThenTheUsersFolderByFolderSkippingUnreadableFiles)
{
    // Each of the user's presets told apart by its depth, which no factory preset has.
    struct Saved
    {
        const char* name;
        const char* subfolder;
        float depth;
    };
    constexpr Saved saved[] = {{"Beta", "", 0.12f}, {"Alpha", "", 0.11f}, {"Deep", "Pads", 0.22f}};
    for (const auto& s : saved)
    {
        set ("depth", s.depth);
        const auto sub = juce::String (s.subfolder).isEmpty() ? juce::File() : folder.getChildFile (s.subfolder);
        ASSERT_TRUE (store.save (s.name, values(), sub).wasOk()) << s.name;
    }
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("<OndrelChorusPreset"));

    const auto lastFactory = presets::factoryPresets.back().name;
    const auto firstFactory = presets::factoryPresets.front().name;
    constexpr float ownDepth = 0.77f; // a setting no preset holds
    struct Case
    {
        const char* from; // a factory preset's name, a user's file, or empty for an own setting
        int delta;
        const char* expected;
        float depth; // the loaded depth, for a user's preset
    };
    const Case cases[] = {
        {"", 1, firstFactory, 0.0f},              // an own setting starts at either end
        {"", -1, "Deep", 0.22f},                  //
        {lastFactory, 1, "Alpha", 0.11f},         // the user's after the factory's, in name order
        {"Alpha.xml", 1, "Beta", 0.12f},          //
        {"Beta.xml", 1, "Deep", 0.22f},           // an unreadable file is passed over, then subfolders
        {"Pads/Deep.xml", 1, firstFactory, 0.0f}, // wrapping both ways
        {firstFactory, -1, "Deep", 0.22f},        //
        {"Alpha.xml", -1, lastFactory, 0.0f},     //
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " by " + juce::String (c.delta));
        set ("depth", ownDepth);
        auto model = makeModel();
        const juce::String from (c.from);
        if (from.endsWith (presets::fileSuffix))
            ASSERT_TRUE (model->loadFile (folder.getChildFile (from)).wasOk());
        else if (from.isNotEmpty())
            for (size_t i = 0; i < presets::factoryPresets.size(); ++i)
                if (from == presets::factoryPresets[i].name)
                    model->loadFactory (i);
        ASSERT_EQ (model->shownName(), from.isEmpty() ? juce::String (PresetModel::ownSettingText)
                                                      : from.fromLastOccurrenceOf ("/", false, false)
                                                            .upToLastOccurrenceOf (presets::fileSuffix, false, false));

        model->step (c.delta);
        EXPECT_EQ (model->shownName(), c.expected);
        EXPECT_FALSE (model->isChanged());
        if (model->isUserPreset())
        {
            EXPECT_FLOAT_EQ (valueOf ("depth"), c.depth);
        }
    }
}

TEST_F (PresetModelTest, TheChangedMarkFollowsTheValuesAndThePresetTheyAreComparedWith)
{
    set ("depth", 0.11f);
    ASSERT_TRUE (store.save ("Alpha", values()).wasOk());
    auto model = makeModel();
    ASSERT_TRUE (model->loadFile (folder.getChildFile ("Alpha.xml")).wasOk());
    ASSERT_FALSE (model->refresh());
    ASSERT_FALSE (model->isChanged());

    // A value moved: the mark, once; moved back, the mark goes.
    set ("depth", 0.5f);
    EXPECT_TRUE (model->refresh());
    EXPECT_TRUE (model->isChanged());
    EXPECT_FALSE (model->refresh());
    set ("depth", 0.11f);
    EXPECT_TRUE (model->refresh());
    EXPECT_FALSE (model->isChanged());

    // Renamed while changed, the preset is still not what the setting holds, though no value
    // moved since the last look.
    set ("depth", 0.5f);
    ASSERT_TRUE (model->refresh());
    ASSERT_TRUE (model->rename (folder.getChildFile ("Alpha.xml"), "Beta").wasOk());
    EXPECT_EQ (model->shownName(), "Beta");
    model->refresh();
    EXPECT_TRUE (model->isChanged());
}

TEST_F (PresetModelTest, AnABSwitchUndoneAfterTheModelIsGoneSetsTheParametersBackWithoutIt)
{
    auto model = makeModel();
    model->loadFactory (9);
    const auto a = values();
    model->switchSlot(); // B: the setting the model started with
    const auto b = values();
    ASSERT_NE (a, b);
    ASSERT_EQ (model->activeSlot(), 1);

    model.reset();
    ASSERT_TRUE (history.canUndo());
    history.undo();
    EXPECT_EQ (values(), a);
    history.redo();
    EXPECT_EQ (values(), b);
}
} // namespace
