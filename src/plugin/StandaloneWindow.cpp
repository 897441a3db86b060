// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/StandaloneWindow.h"

#include "corvel/UpdateCheck.h"
#include "ondrel/BuildInfo.h"
#include "processor/OndrelChorusProcessor.h"
#include "state/StateFile.h"

namespace ondrel::standalone
{
namespace
{
    // Builds the Standalone program's window around the framework's StandalonePluginHolder, which
    // holds the processor, the audio device manager and the settings. MainWindow makes the holder
    // first, then a Content with the processor's editor, then finds its place on the screen; its
    // Options menu leads to the audio settings, the state files and the reset. The input mute is
    // one shared juce::Value: the toggle in AudioSettings changes it, and Content listens to it to
    // show or hide the notice. The editor has to go before its processor, so the destructor and
    // the reset both clear the content before they let go of the plug-in. The free functions after
    // the classes create these windows for callers that see only framework types, and choose files
    // and folders for the dialogs.
    constexpr int notificationHeight = 30;
    // The settings panel keeps this width; its height follows the device selector.
    constexpr int settingsWidth = 500;

    /** The line across the top while the input is muted, with the way to unmute it. */
    class MutedInputNotice : public juce::Component
    {
    public:
        // The button only runs the callback it is given. Whether the notice shows at all is
        // decided in Content::update.
        explicit MutedInputNotice (std::function<void()> openSettings)
        {
            text.setText ("Audio input is muted so that a microphone near the speakers cannot howl",
                          juce::dontSendNotification);
            text.setColour (juce::Label::textColourId, juce::Colours::black);
            settings.onClick = std::move (openSettings);
            addAndMakeVisible (text);
            addAndMakeVisible (settings);
            // An opaque component must cover its whole area, because nothing behind it is drawn.
            // paint does so with two fills that leave no gap.
            setOpaque (true);
        }

        void paint (juce::Graphics& g) override
        {
            auto r = getLocalBounds();
            g.setColour (juce::Colours::darkgoldenrod);
            // removeFromBottom also shortens r, so this fills the dark bottom row and the fill
            // below takes the rest. Of 30 rows, 1 is the border and 29 are background.
            g.fillRect (r.removeFromBottom (1));
            g.setColour (juce::Colours::lightgoldenrodyellow);
            g.fillRect (r);
        }

        void resized() override
        {
            // A notice 500 wide and 30 high leaves 490 by 20 inside the margin: the button takes
            // the right 80, the text the other 410. The button has to be cut off first, since the
            // text gets what remains.
            auto r = getLocalBounds().reduced (5);
            settings.setBounds (r.removeFromRight (80));
            text.setBounds (r);
        }

    private:
        juce::Label text;
        juce::TextButton settings{"Settings..."};
    };

    /** Audio device, rates, buffer size and channels, the input mute, and a word on what
        to do when the chosen system has no device. No MIDI: the chorus takes none. */
    class AudioSettings : public juce::Component, private juce::ChangeListener
    {
    public:
        // The selector's arguments are minimum and maximum inputs, then outputs, followed by four
        // switches: no MIDI inputs, no MIDI output, channels listed as stereo pairs, and the
        // advanced options shown without a button to reveal them. The panel keeps a reference to
        // the holder, which must outlive it.
        AudioSettings (juce::StandalonePluginHolder& holderToUse, int maxInputs, int maxOutputs)
            : holder (holderToUse),
              selector (holder.deviceManager, 0, maxInputs, 0, maxOutputs, false, false, true, false)
        {
            mute.setClickingTogglesState (true);
            // referTo makes the toggle and the holder share one value, so a click takes effect
            // without a handler here, and a change made elsewhere shows in the toggle.
            mute.getToggleStateValue().referTo (holder.getMuteInputValue());
            noDevice.setJustificationType (juce::Justification::topLeft);
            addAndMakeVisible (mute);
            addAndMakeVisible (selector);
            // Added hidden; updateNoDeviceText shows it when it has something to say.
            addChildComponent (noDevice);
            holder.deviceManager.addChangeListener (this);
            // The size comes before updateNoDeviceText, because fitToSelector keeps the current
            // width and would otherwise keep a width of 0.
            setSize (settingsWidth, 400);
            updateNoDeviceText();
        }

        // The device manager belongs to the holder and lives on after the panel, so it must not be
        // left with a pointer to a deleted listener.
        ~AudioSettings() override { holder.deviceManager.removeChangeListener (this); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        }

        void resized() override
        {
            // Placing the selector below reports back through childBoundsChanged. The flag stops
            // that from resizing the panel in the middle of its own layout, which would call
            // resized again.
            const juce::ScopedValueSetter<bool> scope (resizing, true);
            auto r = getLocalBounds();
            const int itemHeight = selector.getItemHeight();
            // The strip is one and a half rows high with the upper half row left empty. With rows
            // of 24 and a width of 500, it takes 36, and the toggle is 24 high and starts 175 from
            // the left.
            mute.setBounds (r.removeFromTop (itemHeight + itemHeight / 2)
                                .withTrimmedTop (itemHeight / 2)
                                .withTrimmedLeft (r.proportionOfWidth (0.35f)));
            // The three rows reserved here and the row and a half above must match the sum in
            // fitToSelector, or the selector gets a height other than its own.
            if (noDevice.isVisible())
                noDevice.setBounds (r.removeFromBottom (3 * itemHeight).reduced (10, 0));
            selector.setBounds (r);
        }

        void childBoundsChanged (juce::Component* child) override
        {
            // Reached when the selector changes its own height, for instance because another audio
            // system needs more rows; the panel then grows or shrinks with it.
            if (!resizing && child == &selector)
                fitToSelector();
        }

    private:
        void fitToSelector()
        {
            const int itemHeight = selector.getItemHeight();
            // This is the layout of resized added up. With rows of 24 and a selector 300 high the
            // panel is 36 + 300 = 336 high, or 408 with the 72 for the advice.
            setSize (getWidth(),
                     itemHeight + itemHeight / 2 + selector.getHeight() + (noDevice.isVisible() ? 3 * itemHeight : 0));
        }

        // The device manager broadcasts when its set-up changes, so the advice follows a switch
        // from one audio system to another while the panel is open.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { updateNoDeviceText(); }

        // With no sound card and no JACK server the device lists are empty and the selector
        // shows only "<< none >>".
        void updateNoDeviceText()
        {
            auto* type = holder.deviceManager.getCurrentDeviceTypeObject();
            // The first list holds the outputs and the second the inputs. Both must be empty for
            // the advice to appear: a system with just a microphone counts as having a device.
            const bool none =
                type == nullptr || (type->getDeviceNames (false).isEmpty() && type->getDeviceNames (true).isEmpty());
            // Without a current audio system the general word stands in for its name, and the
            // advice begins "No audio device found."
            const auto typeName = type != nullptr ? type->getTypeName() : juce::String ("audio");
            const auto advice = typeName == "JACK"
                                    ? juce::String ("No JACK server is running. Start one (QjackCtl, say) and open "
                                                    "these settings again, or choose ALSA for the sound card.")
                                    : "No " + typeName +
                                          " device found. Connect a sound card, or start a JACK server and "
                                          "choose JACK as the audio system.";
            // Set on each change, not just when the label appears: going from ALSA to JACK with
            // neither available keeps the label visible but needs the other advice.
            noDevice.setText (none ? advice : juce::String(), juce::dontSendNotification);
            // isVisible answers the label's own flag, whether or not the panel is on the screen
            // yet, so this also works from the constructor.
            if (noDevice.isVisible() != none)
            {
                noDevice.setVisible (none);
                fitToSelector();
                // setSize lays the children out only when the size really changes; this call
                // places the label in the other case as well.
                resized();
            }
        }

        juce::StandalonePluginHolder& holder;
        juce::ToggleButton mute{"Mute audio input"};
        juce::AudioDeviceSelectorComponent selector;
        juce::Label noDevice;
        // True while resized runs; see childBoundsChanged.
        bool resizing = false;
    };

    class MainWindow;

    /** The plug-in's editor, with the muted-input notice above it while the input is muted. */
    class Content : public juce::Component, private juce::Value::Listener
    {
    public:
        Content (juce::StandalonePluginHolder& holderToUse, std::function<void()> openSettings)
            : holder (holderToUse), notice (std::move (openSettings))
        {
            // The processor remembers its active editor, while this object owns and deletes it.
            // The destructor therefore has to tell the processor.
            editor.reset (holder.processor->createEditorIfNeeded());
            addAndMakeVisible (editor.get());
            addChildComponent (notice);
            muted.referTo (holder.getMuteInputValue());
            muted.addListener (this);
            // Comes last, as it needs the editor's size and the mute value. It gives the content
            // its first size, which the window then takes over in showContent.
            update();
        }

        ~Content() override
        {
            // The processor must drop its pointer before the editor is deleted, and must itself
            // still exist here. This is why the content is cleared before the holder or its
            // plug-in goes.
            holder.processor->editorBeingDeleted (editor.get());
            editor = nullptr;
        }

        void resized() override
        {
            auto r = getLocalBounds();
            if (notice.isVisible())
                notice.setBounds (r.removeFromTop (notificationHeight));
            // Only the position is set. The editor chooses its own size, and the content is fitted
            // around it in update.
            editor->setTopLeftPosition (r.getTopLeft());
        }

        /** The window follows the editor's size when its corner resizes it. */
        void childBoundsChanged (juce::Component* child) override
        {
            // update moves the editor itself when the notice comes or goes; without the flag that
            // move would lead straight back into update.
            if (child == editor.get() && !updating)
                update();
        }

    private:
        void valueChanged (juce::Value&) override { update(); }

        void update()
        {
            const juce::ScopedValueSetter<bool> scope (updating, true);
            // The mute alone is not enough: a processor the holder sees no feedback risk in gets
            // no notice, whatever the value says.
            notice.setVisible (holder.getProcessorHasPotentialFeedbackLoop() && (bool)muted.getValue());
            // The notice adds to the height instead of covering the editor: an editor 600 by 400
            // gives a content of 600 by 430 while it shows, and 600 by 400 without it.
            setSize (editor->getWidth(), editor->getHeight() + (notice.isVisible() ? notificationHeight : 0));
            // Needed because setSize skips the layout when the total size is the same as before.
            resized();
        }

        juce::StandalonePluginHolder& holder;
        MutedInputNotice notice;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        // A Value of its own that refers to the holder's. The listener is registered on this
        // object and goes with it, so the destructor need not remove it.
        juce::Value muted;
        bool updating = false;
    };

    // The program's window. It owns the holder, and through its content the editor, while the
    // settings stay with the caller and must outlive it, since the destructor still writes to
    // them.
    class MainWindow : public juce::DocumentWindow
    {
    public:
        MainWindow (const juce::String& title, juce::PropertySet* settings)
            : DocumentWindow (
                  title,
                  juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                  DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            // The false puts the buttons on the right, which leaves the left end of the title bar
            // to the Options button.
            setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);
            // The button goes on the window itself, beside the content component, so replacing the
            // content leaves it in place. The framework expects other children inside the content,
            // hence the explicit Component call.
            Component::addAndMakeVisible (optionsButton);
            optionsButton.setTriggeredOnMouseDown (true);
            optionsButton.onClick = [this] { showOptionsMenu(); };

            // The false leaves the settings in the caller's ownership. The holder must exist
            // before showContent, which uses its processor, and showContent before the placing
            // below, which needs the window's final size.
            holder = std::make_unique<juce::StandalonePluginHolder> (settings, false);
            showContent();

            // Where it was last time, kept inside the display that holds that place now.
            const int x = settings != nullptr ? settings->getIntValue ("windowX", unplaced) : unplaced;
            const int y = settings != nullptr ? settings->getIntValue ("windowY", unplaced) : unplaced;
            const auto* display =
                juce::Desktop::getInstance().getDisplays().getDisplayForRect ({x, y, getWidth(), getHeight()});
            // With either coordinate not stored, or no display to be found, the window is centred
            // instead.
            if (x != unplaced && y != unplaced && display != nullptr)
            {
                const auto area = display->userArea;
                // On an area from 0 to 1920, a window 800 wide stored at 1500 moves to 1120. One
                // 2500 wide would get an upper limit of -580; jmax raises it to 0, so the limits
                // stay in order and the left edge stays visible. The height works the same way.
                setTopLeftPosition (
                    juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - getWidth()), x),
                    juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - getHeight()), y));
            }
            else
                centreWithSize (getWidth(), getHeight());
        }

        ~MainWindow() override
        {
            // The settings may be null, and then the place is simply not kept. The plug-in's own
            // state is not stored here: savePluginState has to be called before the window is
            // deleted.
            if (auto* settings = holder->settings.get())
            {
                settings->setValue ("windowX", getX());
                settings->setValue ("windowY", getY());
            }
            // The order matters: first the audio stops using the processor, then the editor goes
            // while its processor still exists, and the holder with the processor goes last.
            holder->stopPlaying();
            clearContentComponent();
            holder = nullptr;
        }

        void closeButtonPressed() override
        {
            holder->savePluginState();
            // quit only asks the message loop to end. The window is still there when this returns
            // and is deleted in the application's shutdown.
            juce::JUCEApplicationBase::quit();
        }

        void resized() override
        {
            // The base class lays out the title bar and the content first; the button is then
            // placed over the title bar.
            DocumentWindow::resized();
            // A title bar 26 high gives a button 18 high, with 6 free above it and 2 below.
            optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
        }

        juce::StandalonePluginHolder& pluginHolder() { return *holder; }

    private:
        // Marks a coordinate that has not been stored. It is also the default when there are no
        // settings.
        static constexpr int unplaced = -100;

        enum MenuItem
        {
            // The numbers start at 1 because a menu closed without a choice reports 0.
            audioSettings = 1,
            saveState,
            loadState,
            resetState
        };

        void showContent()
        {
            // The window takes ownership, deletes any content it had, and with the true resizes
            // itself to the new one.
            setContentOwned (new Content (*holder, [this] { showAudioSettings(); }), true);
        }

        void showOptionsMenu()
        {
            juce::PopupMenu menu;
            menu.addItem (audioSettings, "Audio Settings...");
            menu.addSeparator();
            menu.addItem (saveState, "Save current state...");
            menu.addItem (loadState, "Load a saved state...");
            menu.addSeparator();
            menu.addItem (resetState, "Reset to default state");
            // The menu returns at once and answers later, when the window may be gone. The safe
            // pointer turns null in that case, where a plain this would dangle.
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton),
                                [safe = juce::Component::SafePointer<MainWindow> (this)] (int result)
                                {
                                    if (safe != nullptr)
                                        safe->handleMenu (result);
                                });
        }

        void handleMenu (int result)
        {
            switch (result)
            {
            case audioSettings:
                showAudioSettings();
                break;
            case saveState:
                askToSaveState();
                break;
            case loadState:
                askToLoadState();
                break;
            case resetState:
                resetToDefaultState();
                break;
            // Also the way out for 0, the menu closed without a choice.
            default:
                break;
            }
        }

        void showAudioSettings()
        {
            const auto channels = [this] (bool isInput)
            {
                // The default layout counts, not the one in use now, so a device with few channels
                // does not lower what the panel offers. A processor without such a bus gives 0,
                // and the selector then offers no channels in that direction.
                auto* bus = holder->processor->getBus (isInput, 0);
                return bus != nullptr ? bus->getDefaultLayout().size() : 0;
            };
            juce::DialogWindow::LaunchOptions o;
            // release hands the panel over to the options, and the launched dialog deletes it. The
            // background colour below is read from the panel, so this has to come first.
            o.content.setOwned (createAudioSettings (*holder, channels (true), channels (false)).release());
            o.dialogTitle = "Audio Settings";
            o.dialogBackgroundColour =
                o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
            o.escapeKeyTriggersCloseButton = true;
            // The framework's own title bar, as the main window has: its close button is
            // there with or without a window manager. A native one has none where no
            // window manager runs, and the dialog, modal, then blocks the window for good.
            o.useNativeTitleBar = false;
            o.resizable = false;
            o.launchAsync();
        }

        void askToSaveState()
        {
            // Held in a member because the dialog runs on after this method has returned.
            // Assigning a new chooser also ends one that is still open.
            chooser = std::make_unique<juce::FileChooser> (
                "Save current state", saveDialogStart (holder->getLastFile(), holder->processor->getName()),
                stateFilePattern());
            chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                      juce::FileBrowserComponent::warnAboutOverwriting,
                                  [this] (const juce::FileChooser& fc)
                                  {
                                      const auto chosen = fc.getResult();
                                      // A cancelled dialog gives an empty file.
                                      if (chosen == juce::File())
                                          return;
                                      holder->setLastFile (fc);
                                      // "warm" becomes "warm.state" here, so the file to be
                                      // written may differ from the one the dialog warned about.
                                      const auto file = stateFileFor (chosen);
                                      // The dialog asked about the name as typed; with the
                                      // ending added it may name another file that exists.
                                      if (file == chosen || !file.exists())
                                          return saveStateTo (file);
                                      // The message box is not tied to the chooser's life as this
                                      // callback is, so its answer needs a safe pointer to the
                                      // window.
                                      juce::Component::SafePointer<MainWindow> safe (this);
                                      juce::AlertWindow::showOkCancelBox (
                                          juce::MessageBoxIconType::WarningIcon, "Replace the saved state?",
                                          "\"" + file.getFileName() + "\" exists already. Replace it?", "Replace",
                                          "Cancel", nullptr,
                                          juce::ModalCallbackFunction::create (
                                              [safe, file] (int result)
                                              {
                                                  // 0 is Cancel, or the box closed without an answer;
                                                  // the existing file then stays as it is.
                                                  if (result != 0 && safe != nullptr)
                                                      safe->saveStateTo (file);
                                              }));
                                  });
        }

        void saveStateTo (const juce::File& file)
        {
            juce::MemoryBlock data;
            holder->processor->getStateInformation (data);
            // replaceWithData writes a temporary file and swaps it in, so a write that fails part
            // of the way does not leave half a state in place of the old one.
            if (!file.replaceWithData (data.getData(), data.getSize()))
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error whilst saving",
                                                        "Couldn't write " + file.getFullPathName());
        }

        void askToLoadState()
        {
            chooser = std::make_unique<juce::FileChooser> ("Load a saved state",
                                                           loadDialogStart (holder->getLastFile()), stateFilePattern());
            chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [this] (const juce::FileChooser& fc)
                                  {
                                      const auto file = fc.getResult();
                                      if (file == juce::File())
                                          return;
                                      holder->setLastFile (fc);
                                      // Success is silent; a failure shows the reason given by
                                      // loadStateFile below.
                                      if (const auto loaded = loadStateFile (*holder->processor, file); loaded.failed())
                                          juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                                                  "Error whilst loading",
                                                                                  loaded.getErrorMessage());
                                  });
        }

        // Replaces the processor with a new one instead of setting values back, so whatever the
        // old instance held goes with it.
        void resetToDefaultState()
        {
            holder->stopPlaying();
            // The editor refers to the processor that is deleted next, and its removal still calls
            // into it.
            clearContentComponent();
            holder->deletePlugin();
            // The holder keeps the plug-in's state under this key. Removing it keeps the old state
            // from outliving the reset.
            if (auto* settings = holder->settings.get())
                settings->removeValue ("filterState");
            holder->createPlugin();
            // The new processor needs a new editor, which has to be created before the audio
            // starts again.
            showContent();
            holder->startPlaying();
        }

        juce::TextButton optionsButton{"Options"};
        std::unique_ptr<juce::StandalonePluginHolder> holder;
        std::unique_ptr<juce::FileChooser> chooser;
    };

} // namespace

juce::String stateFilePattern() { return juce::String ("*") + stateSuffix; }

#if JUCE_WINDOWS
namespace
{
    // Beside the user presets in %APPDATA%.
    constexpr const char* windowsSettingsMaker = ondrel::build::makerFolder;
    constexpr const char* windowsSettingsProduct = ondrel::build::productName;
} // namespace
#endif

juce::PropertiesFile::Options settingsOptions (const juce::String& applicationName)
{
    // Only describes the file; opening and saving it is up to whoever uses these options.
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    // A full path, since the framework would look for a relative one under the home folder.
    options.folderName = corvel::UpdateCheck::getUserSettingsFolder().getFullPathName();
#elif JUCE_WINDOWS
    // The framework puts the file in the user's AppData folder, under this subfolder.
    options.folderName = juce::String (windowsSettingsMaker) + "\\" + windowsSettingsProduct;
#else
    options.folderName = "~/.config"; // where earlier versions kept it
#endif
    return options;
}

namespace
{
    // The framework's last file is the documents folder until a file is chosen, and that
    // folder need not exist: a dialog given a missing folder takes its name for a file's.
    juce::File existingFolder (const juce::File& lastFile)
    {
        // Tried in order: the last file as a folder, the folder of a last state file, the
        // documents folder, the home folder. After "/home/u/sets/pad.state" has been deleted,
        // "/home/u/sets" is still used while it exists.
        if (lastFile.isDirectory())
            return lastFile;
        // The folder of the state file used last, even when that file has gone.
        if (lastFile.hasFileExtension (stateSuffix) && lastFile.getParentDirectory().isDirectory())
            return lastFile.getParentDirectory();
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }
} // namespace

juce::File saveDialogStart (const juce::File& lastFile, const juce::String& name)
{
    // Returning the file itself and not its folder lets the dialog start with that name filled in.
    if (lastFile.existsAsFile() && lastFile.hasFileExtension (stateSuffix))
        return lastFile;
    // The name may hold characters a file name cannot: "A/B" becomes "AB.state", where the slash
    // would otherwise have meant a subfolder.
    return existingFolder (lastFile).getChildFile (juce::File::createLegalFileName (name) + stateSuffix);
}

juce::File loadDialogStart (const juce::File& lastFile) { return existingFolder (lastFile); }

juce::File stateFileFor (const juce::File& chosen)
{
    // The comparison ignores case, so "PAD.STATE" stays as it is. Another ending is replaced, not
    // extended: "pad.wav" becomes "pad.state".
    return chosen.hasFileExtension (stateSuffix) ? chosen : chosen.withFileExtension (stateSuffix);
}

juce::Result loadStateFile (juce::AudioProcessor& processor, const juce::File& file)
{
    // Gives null for a processor of another class. The callback below then answers false for
    // whatever data it is handed, and nothing is restored.
    auto* plugin = dynamic_cast<OndrelChorusProcessor*> (&processor);
    const auto read = state::loadStateFile (file, [plugin] (const void* data, int size)
                                            { return plugin != nullptr && plugin->restoreState (data, size); });
    // There is no default, so a compiler that warns about unhandled enum values points here when a
    // result is added.
    switch (read)
    {
    case state::StateFileRead::loaded:
        return juce::Result::ok();
    case state::StateFileRead::missing:
    // These three say the file could not be read, and so share a message that names its full path.
    case state::StateFileRead::notPlain:
    case state::StateFileRead::unreadable:
        return juce::Result::fail ("Couldn't read " + file.getFullPathName());
    case state::StateFileRead::tooLarge:
    // Here the file itself is the trouble, so these leave the switch for the message that it is no
    // saved state.
    case state::StateFileRead::refused:
        break;
    }
    return juce::Result::fail ("\"" + file.getFileName() + "\" is not a saved state of " + processor.getName() +
                               "; nothing changed.");
}

std::unique_ptr<juce::Component> createAudioSettings (juce::StandalonePluginHolder& holder, int maxInputs,
                                                      int maxOutputs)
{
    return std::make_unique<AudioSettings> (holder, maxInputs, maxOutputs);
}

std::unique_ptr<juce::DocumentWindow> createMainWindow (const juce::String& title, juce::PropertySet* settings)
{
    return std::make_unique<MainWindow> (title, settings);
}

void savePluginState (juce::DocumentWindow& mainWindow)
{
    // A window of another class gives null, and the call then does nothing.
    if (auto* window = dynamic_cast<MainWindow*> (&mainWindow))
        window->pluginHolder().savePluginState();
}
} // namespace ondrel::standalone
