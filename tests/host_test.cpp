// Loads the built plug-ins the way hosts do, through the framework's VST3 and LV2
// hosting, and checks what a host sees: name, parameters, audio and saved state.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace
{
// Checks one plug-in through two hosts: the test parameter, "VST3" or "LV2", selects the framework
// host and what it searches for. The fixture's load() scans, notes the description and returns a
// live instance, while the fixture keeps the host object until the test ends. Tests reach
// parameters by displayed name, because their order differs between formats. The temporary HOME is
// a fixture member, so it is in place before a test body can scan for the LV2.
struct Format
{
    const char* name;
};

/** A temporary HOME whose .lv2 folder holds the built bundle: the framework's LV2 host
    looks only in the standard folders. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (auto* home = std::getenv ("HOME"))
            previous = home;
        const auto bundle = juce::File (ONDREL_LV2_BUNDLE);
        auto lv2 = folder.getFile().getChildFile (".lv2");
        lv2.createDirectory();
        bundle.createSymbolicLink (lv2.getChildFile (bundle.getFileName()), true);
        // HOME belongs to the whole process, so the old value must be read before this line
        // replaces it.
        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome() { setenv ("HOME", previous.toRawUTF8(), 1); }

private:
    // Only the unique path is used. Nothing exists there until the constructor creates .lv2
    // beneath it, which makes the path a folder.
    juce::TemporaryFile folder { juce::String(), juce::TemporaryFile::useHiddenFile };
    juce::String previous;
};

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    // Returns null after recording a failure, so callers must assert on the result before using
    // it. Each call overwrites description and adds another host to formats.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        const juce::String format = GetParam();
        std::unique_ptr<juce::AudioPluginFormat> host;
        juce::String identifier;
        if (format == "VST3")
        {
            host = std::make_unique<juce::VST3PluginFormat>();
            identifier = ONDREL_VST3_BUNDLE;
        }
        else
        {
            host = std::make_unique<juce::LV2PluginFormat>();
            identifier = ONDREL_LV2_URI;
        }

        juce::OwnedArray<juce::PluginDescription> found;
        host->findAllTypesForFile (found, identifier);
        if (found.isEmpty())
        {
            // The ASSERT macros return without a value and cannot be used in a function that
            // returns one, hence a recorded failure and an explicit return.
            ADD_FAILURE() << format << ": no plug-in found at " << identifier;
            return nullptr;
        }
        EXPECT_EQ (found.size(), 1);
        // Copied, because found deletes its entries when load() returns.
        description = *found[0];

        juce::String error;
        auto instance = host->createInstanceFromDescription (description, 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        // The instance is a local of the test body and is destroyed before the fixture's members,
        // so its host outlives it.
        formats.push_back (std::move (host));
        return instance;
    }

    // LV2 exchanges parameter changes with the plug-in during a run: hosts save and
    // compare values only after one.
    static void runOneBlock (juce::AudioPluginInstance& plugin)
    {
        plugin.prepareToPlay (48000.0, 64);
        // Processing is in place, so the block needs as many channels as the larger of the two
        // sides.
        juce::AudioBuffer<float> block (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
        block.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
        plugin.releaseResources();
    }

    // The pointers belong to the plug-in, so the map must not be used after it is gone. Parameters
    // sharing a name collapse into one entry, the last one listed.
    static std::map<juce::String, juce::AudioProcessorParameter*> byName (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, juce::AudioProcessorParameter*> result;
        for (auto* param : plugin.getParameters())
            result[param->getName (100)] = param;
        return result;
    }

    // Declared first and so destroyed last: HOME is put back only after the hosts in formats are
    // gone.
    TemporaryHome home;
    juce::PluginDescription description;
    std::vector<std::unique_ptr<juce::AudioPluginFormat>> formats;
};

TEST_P (HostedPlugin, DescribesItselfAndItsParameters)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (description.name, "Ondrel Chorus");
    EXPECT_EQ (description.manufacturerName, "Quorrel Audio");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Ondrel Chorus");

    struct Expected
    {
        const char* name;
        const char* defaultText; // as our own text functions give it
        float defaultValue;      // in the parameter's own units
    };
    // Percentages are held as fractions ("75%" is 0.75) and frequencies in Hz ("1 kHz" is 1000).
    const Expected expected[] = {
        { "Rate", "0.50 Hz", 0.5f },           { "Depth", "50%", 0.5f },
        { "Spread", "40%", 0.4f },             { "Swirl", "50%", 0.5f },
        { "Lush", "60%", 0.6f },               { "Width", "80%", 0.8f },
        { "Mix", "50%", 0.5f },                { "Output", "0.0 dB", 0.0f },
        { "Bloom", "50%", 0.5f },              { "Bloom On", "Off", 0.0f },
        { "Split Low/Body", "200 Hz", 200.0f }, { "Split Body/Mids", "1 kHz", 1000.0f },
        { "Split Mids/Air", "4 kHz", 4000.0f }, { "Low Amount", "0%", 0.0f },
        { "Body Amount", "75%", 0.75f },       { "Mids Amount", "100%", 1.0f },
        { "Air Amount", "80%", 0.8f },
    };

    // Hosts may add a bypass parameter of their own; the LV2 host also lists parameters
    // in its own order and shows plain values, since LV2 carries no value texts.
    const auto params = byName (*plugin);
    // The 17 parameters listed above and the bypass.
    EXPECT_EQ (params.size(), 18u);
    EXPECT_EQ (params.count ("Bypass"), 1u);
    for (const auto& e : expected)
    {
        ASSERT_EQ (params.count (e.name), 1u) << e.name;
        auto* param = params.at (e.name);
        // getDefaultValue() is normalised from 0 to 1, and getText() turns it into the displayed
        // value.
        const auto text = param->getText (param->getDefaultValue(), 100);
        if (juce::String (GetParam()) == "VST3")
            EXPECT_EQ (text, e.defaultText) << e.name;
        else
            EXPECT_NEAR (text.getFloatValue(), e.defaultValue, 1e-3f) << e.name << ": " << text;
    }
}

TEST_P (HostedPlugin, PassesAudioAndChoruses)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 512);

    juce::Random random (3);
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    double inEnergy = 0.0, diffEnergy = 0.0, outEnergy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        for (int i = 0; i < 512; ++i)
        {
            // The phase counts samples across blocks (block 1 starts at sample 512), so the tone
            // has no jump at block edges.
            const float x = 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) (block * 512 + i) / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        // A copy, since processBlock overwrites the buffer with its output.
        const auto input = buffer;
        plugin->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            inEnergy += input.getSample (0, i) * input.getSample (0, i);
            outEnergy += buffer.getSample (0, i) * buffer.getSample (0, i);
            const float d = buffer.getSample (0, i) - input.getSample (0, i);
            diffEnergy += d * d;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    plugin->releaseResources();

    // The signal passes (comparable energy) and the chorus changes it.
    EXPECT_GT (outEnergy, 0.25 * inEnergy);
    // A full-run sine of amplitude 0.25 has a mean square of 0.03125, so 20480 samples give an
    // inEnergy near 640. The output must then lie between about 160 and 2560, and the difference
    // above 0.64.
    EXPECT_LT (outEnergy, 4.0 * inEnergy);
    EXPECT_GT (diffEnergy, 1e-3 * inEnergy);
}

TEST_P (HostedPlugin, StateRestoresInAFreshInstance)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    // Normalised values, not units: 0.3 for Rate is a position in its range, not 0.3 Hz.
    const std::pair<const char*, float> changed[] = {
        { "Rate", 0.3f }, { "Output", 0.9f }, { "Bloom On", 1.0f }, { "Split Body/Mids", 0.2f }, { "Low Amount", 0.65f },
    };
    auto firstParams = byName (*first);
    for (const auto& [name, value] : changed)
        firstParams.at (name)->setValueNotifyingHost (value);
    runOneBlock (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto second = load();
    ASSERT_NE (second, nullptr);
    const auto secondParams = byName (*second);
    // Shows that the new instance does not already hold the changed rate, so the match below must
    // come from the restored state.
    EXPECT_NE (secondParams.at ("Rate")->getValue(), firstParams.at ("Rate")->getValue());
    second->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*second);
    // Covers every parameter of the first instance, so untouched ones must survive the restore as
    // well.
    for (const auto& [name, param] : firstParams)
        EXPECT_NEAR (secondParams.at (name)->getValue(), param->getValue(), 1e-6f) << name;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));
} // namespace
