// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace corvel
{
class HttpTransfer;

/** Finds out in the background whether a newer release of the product has been published.

    One service per process: every holder reaches it through
    juce::SharedResourcePointer<UpdateCheck>, the first holder creates it, the last one destroys it.
    The service shows the last good release list at once and fetches a fresh one at most once per
    attemptIntervalMs per user account, on its own low-priority thread. It only informs: it never
    downloads or installs anything, and a failed check is silently ignored.

    The shared pointer can only build the service without arguments, so the product it checks
    for is handed over afterwards with begin(); corvel itself knows nothing about the product it
    ships in.
*/
class UpdateCheck : public juce::Thread, public juce::ChangeBroadcaster
{
public:
    /** What the check is for. The first holder's description is the one used. */
    struct Product
    {
        /** Key of the product's entry in the release list, e.g. "Ondrel Chorus". */
        juce::String name;
        /** The running version, dot-separated whole numbers. */
        juce::String version;
        /** The maker's name: the settings folder shared by all of the maker's products. */
        juce::String maker;
        /** Where the release list lives; empty means the address this build was made with. */
        juce::String releaseListUrl;
        /** False keeps the service idle: nothing is read, fetched or shown. A build made
            without the check behaves as if this were false. */
        bool enabled = true;
    };

    /** Environment variable that points the check at another release list (testing, staging). */
    static constexpr const char* environmentVariable = "CORVEL_UPDATE_URL";
    /** At most one fetch per user account in this period (20 hours), to keep the network quiet. */
    static constexpr juce::int64 attemptIntervalMs = 72000000;
    static constexpr int connectionTimeoutMs = 5000;
    /** How long the destructor waits for the thread once the request has been cancelled. */
    static constexpr int stopTimeoutMs = 8000;
    /** A release list is a few hundred bytes; anything far larger is not one. */
    static constexpr int maxReleaseListBytes = 256 * 1024;
    /** The list is two levels deep. Deeper documents are refused before parsing, since the
        framework's JSON parser recurses once per level and would run out of stack. */
    static constexpr int maxReleaseListNesting = 32;

    static constexpr const char* threadName = "Update check";
    static constexpr const char* settingsName = "UpdateCheck";
    static constexpr const char* settingsSuffix = ".settings";
    static constexpr const char* lastAttemptKey = "lastAttempt";
    static constexpr const char* listKey = "list";
    static constexpr const char* downloadKey = "download";

    /** Creates an idle service; nothing happens until begin(). Message thread. */
    UpdateCheck();

    /** Cancels a request in flight, then waits for the thread (stopTimeoutMs at most) and
        releases the settings file. Message thread. */
    ~UpdateCheck() override;

    /** Opens the settings file, chooses the release-list address, shows the cached list and
        starts the fetch when one is due. Only the first call does anything, so every holder
        may call it. Message thread. */
    void begin (const Product& product);

    /** The thread body: one fetch. Service thread only. */
    void run() override;

    /** Takes the results from a release list; a text that is not a JSON object or array
        changes nothing. A list taken is broadcast as a change, so whoever shows the result
        hears of it on the message thread without asking again and again. Any thread. */
    void apply (const juce::String& json);

    /** The published version when it is newer than the running one, else empty. Any thread. */
    juce::String getAvailableVersion() const;
    /** The downloads-page link of the last applied list, empty when it had none. Any thread. */
    juce::String getDownloadUrl() const;

    /** True when candidate is a later version than running: dot-separated components compared
        as whole numbers from their leading digits, a missing component counting as 0. Any thread. */
    static bool isNewerVersion (const juce::String& candidate, const juce::String& running);

    /** Where the settings live for this maker on this system. Any thread. */
    static juce::File getSettingsFile (const juce::String& maker);

    /** The folder of the user's settings on Linux: $XDG_CONFIG_HOME when it is an absolute
        path, else ~/.config. Any thread. */
    static juce::File getUserSettingsFolder();

    /** False for builds made without the check. Any thread. */
    static bool isBuiltIn();

private:
    void startFetch();
    void applyList (const juce::var& list);

    std::unique_ptr<juce::PropertiesFile> properties;
    juce::String url;
    bool urlFromEnvironment = false;
    juce::CriticalSection lock;
    juce::String availableVersion;
    juce::String downloadUrl;

    // Written by begin() before the thread starts, read-only afterwards.
    bool begun = false;
    juce::String productName;
    juce::String productVersion;

    // Lives as long as the service, so the destructor can always reach it to cancel.
    std::unique_ptr<HttpTransfer> transfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateCheck)
};
} // namespace corvel
