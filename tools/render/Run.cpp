// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/Run.h"

#include "render/AudioFiles.h"
#include "render/OutputFiles.h"
#include "render/ParameterValues.h"
#include "render/Render.h"
#include "render/StateFiles.h"
#include "render/TestSignal.h"

#include <optional>
#include <ostream>

namespace ondrel::render
{
namespace
{
    // Runs one parsed command line from start to exit status. Help, the lists and the test signal
    // return from the switch, while rendering and settings-only share the long path below it. That
    // path checks the options, fills one parameter store from preset, state and settings, and then
    // hands the same store to the picture, the render, the saved state and the preset. Each output
    // is first written to a pending file, and the commits come last, so a failure while producing
    // one output returns before anything is committed.
    constexpr const char* toolName = "ondrel-render";

    juce::Result writeTestSignal (const Options& options, const juce::File& destination)
    {
        // Length and rate must agree with the file header: 2 seconds at the default 48000 Hz gives
        // 96000 mono samples, and open() below is told the same testSignalSampleRate.
        const auto signal = pluckedArpeggio (options.generateSeconds);
        AudioFileOut out;
        auto result =
            out.open (options.output, destination, options.bitDepth, testSignalSampleRate, signal.getNumChannels());
        if (result.wasOk())
            result = out.write (signal, signal.getNumSamples());
        // Closing has its own result, so an error that shows only when the file is finished still
        // reaches the caller.
        if (result.wasOk())
            result = out.close();
        return result;
    }

    // Error texts come from us and from the system; a command-line error stays one line.
    std::string oneLine (const juce::String& message) { return message.replaceCharacters ("\r\n", "  ").toStdString(); }

} // namespace

int execute (const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal,
             const EditorPictureWriter& drawEditor)
{
    // Prints the error and hands back the status, so callers can return it directly. Mistakes in
    // the options pass exitUsage; everything else keeps exitFailure.
    const auto fail = [&err] (const juce::Result& result, int status = exitFailure)
    {
        err << toolName << ": " << oneLine (result.getErrorMessage()) << std::endl;
        return status;
    };

    switch (options.action)
    {
    case Action::help:
        out << helpText();
        return 0;

    case Action::version:
        out << versionText();
        return 0;

    case Action::listParams:
    {
        // A fresh store that no option has touched, so the table does not depend on the rest of
        // the command line.
        const params::ParameterStore store;
        out << parameterTable (parametersOf (store));
        return 0;
    }

    case Action::listPresets:
        out << presetTable() << userPresetTable (presets::UserPresetStore (presets::UserPresetStore::defaultFolder()));
        return 0;

    case Action::generate:
    {
        // The signal goes to pending.file(), and only commit() gives it the name in
        // options.output; a failed write skips the commit.
        PendingFile pending (options.output);
        auto result = writeTestSignal (options, pending.file());
        if (result.wasOk())
            result = pending.commit();
        return result.wasOk() ? 0 : fail (result);
    }

    // Both actions go on below the switch; settingsOnly differs only in skipping the audio block.
    case Action::render:
    case Action::settingsOnly:
        break;
    }

    // Mistakes on the command line first, before any file is read.
    params::ParameterStore store;
    // Filled by loadState, then passed to the editor picture and to saveState. Without a state
    // file it stays as constructed.
    state::StoreState saved;
    if (auto result = checkOutputsAreNotInputs (options); result.failed())
        return fail (result, exitUsage);
    const auto parameters = parametersOf (store);
    // A trial pass: param and normalised are thrown away and only the verdict counts. The store is
    // set further down, because a preset or state applied later would overwrite the settings.
    for (const auto& setting : options.settings)
    {
        int param = -1;
        float normalised = 0.0f;
        if (auto result = resolveSetting (parameters, setting, param, normalised); result.failed())
            return fail (result, exitUsage);
    }
    // Timed changes are checked here but not applied; renderAudio makes them while it runs. The
    // prefix tells the user which option held the bad setting.
    for (const auto& change : options.changes)
    {
        int param = -1;
        float normalised = 0.0f;
        if (auto result = resolveSetting (parameters, change.setting, param, normalised); result.failed())
            return fail (juce::Result::fail ("--change-at: " + result.getErrorMessage()), exitUsage);
    }

    // The order --help promises: preset, then state, then the settings.
    if (options.preset)
        store.applyFactoryPreset (*options.preset);
    if (options.presetValues)
        presets::applyValues (store, *options.presetValues);
    if (options.stateIn != juce::File())
        if (auto result = loadState (store, saved, options.stateIn); result.failed())
            return fail (result);
    if (auto result = applySettings (store, options.settings); result.failed())
        return fail (result, exitUsage);

    // Every file is complete before any of them takes its real name. The picture comes
    // first: it shows the settings at rest, whatever a render then does to the meters.
    std::optional<PendingFile> picture, audio, state;
    if (options.editorPng != juce::File())
    {
        if (!drawEditor)
            return fail (juce::Result::fail ("this build draws no window: --editor-png is not available"));
        picture.emplace (options.editorPng);
        if (auto result = drawEditor (store, saved, options, picture->file()); result.failed())
            return fail (result);
    }
    // Stays empty when no audio is rendered, so the warning loop at the end then prints nothing.
    RenderReport report;
    if (options.action == Action::render)
    {
        audio.emplace (options.output);
        // Declared outside the inner block so that it outlives the progress bar and can be
        // reported after the bar is gone.
        auto result = juce::Result::ok();
        {
            ProgressBar bar (err, errIsTerminal); // gone before an error is printed
            result = renderAudio (
                store, options, audio->file(),
                [&bar] (juce::int64 done, juce::int64 total, double sampleRate)
                { bar.update (done, total, sampleRate); },
                &report);
        }
        if (result.failed())
            return fail (result);
        addSampleWarnings (options, report);
    }
    if (options.stateOut != juce::File())
    {
        state.emplace (options.stateOut);
        if (auto result = saveState (store, saved, state->file(), options.stateOut); result.failed())
            return fail (result);
    }

    // The preset too is complete under a hidden name before anything takes its real one,
    // so a preset folder that cannot take it leaves no other file behind either.
    std::optional<PendingFile> preset;
    if (options.savePreset.isNotEmpty())
    {
        const presets::UserPresetStore folder (presets::UserPresetStore::defaultFolder());
        juce::File target;
        if (auto result = folder.placeFor (options.savePreset, {}, true, target); result.failed())
            return fail (result);
        preset.emplace (target);
        // Plain UTF-8 without a byte order mark and with "\n" line ends on every platform. The
        // error names the target, not the pending file the user never asked for.
        if (!preset->file().replaceWithText (presets::presetXml (options.savePreset, presets::currentValues (store)),
                                             false, false, "\n"))
            return fail (juce::Result::fail ("cannot write " + quoted (target)));
    }

    // Outputs that were not asked for are null and skipped. The loop stops at the first failed
    // commit, so the warnings below appear only once all commits have succeeded.
    for (auto* pending : {picture ? &*picture : nullptr, audio ? &*audio : nullptr, state ? &*state : nullptr,
                          preset ? &*preset : nullptr})
        if (pending != nullptr)
            if (auto result = pending->commit(); result.failed())
                return fail (result);
    for (const auto& warning : report.warnings)
        err << toolName << ": warning: " << oneLine (warning) << std::endl;
    return 0;
}
} // namespace ondrel::render
