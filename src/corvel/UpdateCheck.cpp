// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/UpdateCheck.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

// Build settings of the product this code ships in. Without them the check is left out and
// there is no address to fetch from.
#ifndef CORVEL_UPDATE_CHECK_ENABLED
#define CORVEL_UPDATE_CHECK_ENABLED 0
#endif
#ifndef CORVEL_DEFAULT_UPDATE_URL
#define CORVEL_DEFAULT_UPDATE_URL ""
#endif

// On Linux the framework's web stream waits in select() for up to a second between checks of
// its cancel flag, so closing the last window could stall the host that long. Talking to
// libcurl directly lets a cancel wake the transfer at once. Elsewhere the framework's
// stream cancels promptly by itself.
#ifndef CORVEL_UPDATE_USE_CURL
#if (JUCE_LINUX || JUCE_BSD) && JUCE_USE_CURL
#define CORVEL_UPDATE_USE_CURL 1
#else
#define CORVEL_UPDATE_USE_CURL 0
#endif
#endif

#if CORVEL_UPDATE_USE_CURL
#include <curl/curl.h>
#endif

namespace corvel
{
namespace
{
    constexpr const char* defaultReleaseListUrl = CORVEL_DEFAULT_UPDATE_URL;
    constexpr int maxRedirects = 5;
    constexpr int settingsSaveDelayMs = 3000;
    constexpr const char* macSettingsSubfolder = "Application Support";
    constexpr const char* linuxConfigFallback = "~/.config";

    juce::PropertiesFile::Options settingsOptions (const juce::String& maker)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = UpdateCheck::settingsName;
        options.filenameSuffix = UpdateCheck::settingsSuffix;
        options.folderName = juce::File::createLegalFileName (maker);
        options.osxLibrarySubFolder = macSettingsSubfolder;
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        options.millisecondsBeforeSaving = settingsSaveDelayMs;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        return options;
    }

    /** The version text's components as numbers: each from its leading digits after optional
        spaces and a sign, 0 when there are none. Saturates instead of wrapping on absurdly
        long digit runs, so a huge component still compares as huge. */
    juce::int64 leadingNumber (const juce::String& component)
    {
        constexpr auto largest = std::numeric_limits<juce::int64>::max();
        auto p = component.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        juce::int64 value = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
        {
            const auto digit = static_cast<juce::int64> (*p - '0');
            value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
        }

        return negative ? -value : value;
    }

    std::vector<juce::int64> versionComponents (const juce::String& version)
    {
        juce::StringArray parts;
        parts.addTokens (version.trim(), ".", "");

        std::vector<juce::int64> numbers;
        numbers.reserve (static_cast<size_t> (parts.size()));

        for (const auto& part : parts)
            numbers.push_back (leadingNumber (part));

        return numbers;
    }

    /** True when brackets outside strings nest deeper than the limit. */
    bool nestsDeeperThan (const juce::String& json, int limit)
    {
        int depth = 0;
        bool inString = false;
        bool escaped = false;

        for (auto p = json.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > limit)
                    return true;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return false;
    }

    /** The parsed list when the text is a JSON object or array, else a void var. */
    juce::var parseReleaseList (const juce::String& json)
    {
        if (json.getNumBytesAsUTF8() > static_cast<size_t> (UpdateCheck::maxReleaseListBytes) ||
            nestsDeeperThan (json, UpdateCheck::maxReleaseListNesting))
            return {};

        auto parsed = juce::JSON::parse (json);
        return parsed.isObject() || parsed.isArray() ? parsed : juce::var();
    }

    /** A member read as text: strings as they are, numbers in their text form, anything else
        (missing, objects, arrays, booleans) as empty. */
    juce::String memberText (const juce::var& list, const juce::String& name)
    {
        if (name.isEmpty())
            return {};

        const auto value = list.getProperty (juce::Identifier (name), {});

        if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
            return value.toString();

        return {};
    }
} // namespace

//==============================================================================
/** One GET of the release list that another thread can cut short. */
class UpdateCheck::Transfer
{
public:
    /** The whole body, or nothing when no response arrived, it was too large or the
        transfer was cancelled. The HTTP status is not looked at. Service thread. */
    std::optional<juce::MemoryBlock> get (const juce::URL& address)
    {
        if (address.isLocalFile())
            return readLocalFile (address.getLocalFile());

#if CORVEL_UPDATE_USE_CURL
        return getWithCurl (address);
#else
        return getWithFrameworkStream (address);
#endif
    }

    /** Wakes the transfer in progress so it gives up at once, and refuses any later one.
        Any thread. */
    void cancel()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        cancelled = true;

#if CORVEL_UPDATE_USE_CURL
        if (multi != nullptr)
            curl_multi_wakeup (multi);
#else
        if (stream != nullptr)
            stream->cancel();
#endif
    }

private:
    static std::optional<juce::MemoryBlock> readLocalFile (const juce::File& file)
    {
        if (!file.existsAsFile() || file.getSize() > maxReleaseListBytes)
            return {};

        juce::MemoryBlock body;

        if (!file.loadFileAsData (body))
            return {};

        return body;
    }

#if CORVEL_UPDATE_USE_CURL
    // libcurl gives up on a stalled transfer below this rate, after the connection
    // time-out; the same rule the framework's stream applies.
    static constexpr long stallBytesPerSecond = 100;
    static constexpr long stallSeconds = connectionTimeoutMs / 1000;
    // Upper bound of one wait; a cancel wakes the wait earlier.
    static constexpr int pollTimeoutMs = 1000;
    static constexpr const char* allowedProtocols = "http,https";

    static size_t appendToBody (char* data, size_t size, size_t count, void* userData)
    {
        auto& body = *static_cast<juce::MemoryBlock*> (userData);
        const auto bytes = size * count;

        // Returning less than was delivered makes libcurl abort the transfer.
        if (body.getSize() + bytes > static_cast<size_t> (maxReleaseListBytes))
            return 0;

        body.append (data, bytes);
        return bytes;
    }

    static bool configure (CURL* easy, const juce::String& address, juce::MemoryBlock& body)
    {
        const auto* info = curl_version_info (CURLVERSION_NOW);
        const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : LIBCURL_VERSION);

        return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_MAXREDIRS, static_cast<long> (maxRedirects)) == CURLE_OK
#if LIBCURL_VERSION_NUM >= 0x075500
               && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, allowedProtocols) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols) == CURLE_OK
#else
               && curl_easy_setopt (easy, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS) == CURLE_OK
#endif
               && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (connectionTimeoutMs)) ==
                      CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, stallBytesPerSecond) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_WRITEDATA, &body) == CURLE_OK;
    }

    std::optional<juce::MemoryBlock> getWithCurl (const juce::URL& address)
    {
        juce::MemoryBlock body;
        const auto addressText = address.toString (true);
        std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), curl_easy_cleanup);

        if (easy == nullptr || !configure (easy.get(), addressText, body))
            return {};

        CURLM* const transfers = curl_multi_init();

        if (transfers == nullptr)
            return {};

        {
            const std::lock_guard<std::mutex> hold (mutex);

            if (cancelled)
            {
                curl_multi_cleanup (transfers);
                return {};
            }

            multi = transfers;
        }

        auto result = CURLE_FAILED_INIT;

        if (curl_multi_add_handle (transfers, easy.get()) == CURLM_OK)
        {
            for (;;)
            {
                int running = 0;

                if (curl_multi_perform (transfers, &running) != CURLM_OK)
                    break;

                if (running == 0)
                {
                    int queued = 0;

                    while (auto* message = curl_multi_info_read (transfers, &queued))
                        if (message->msg == CURLMSG_DONE)
                            result = message->data.result;

                    break;
                }

                if (isCancelled())
                    break;

                if (curl_multi_poll (transfers, nullptr, 0, pollTimeoutMs, nullptr) != CURLM_OK)
                    break;
            }

            curl_multi_remove_handle (transfers, easy.get());
        }

        {
            // After this no cancel can reach the handle we are about to free.
            const std::lock_guard<std::mutex> hold (mutex);
            multi = nullptr;
        }

        curl_multi_cleanup (transfers);

        if (result != CURLE_OK || isCancelled())
            return {};

        return body;
    }

    bool isCancelled()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        return cancelled;
    }

    CURLM* multi = nullptr;
#else
    std::optional<juce::MemoryBlock> getWithFrameworkStream (const juce::URL& address)
    {
        auto request = std::make_unique<juce::WebInputStream> (address, false);
        request->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);

        {
            const std::lock_guard<std::mutex> hold (mutex);

            if (cancelled)
                return {};

            stream = request.get();
        }

        std::optional<juce::MemoryBlock> body;

        if (request->connect (nullptr))
        {
            juce::MemoryBlock received;
            char buffer[4096];
            bool complete = true;

            for (;;)
            {
                const auto bytes = request->read (buffer, static_cast<int> (sizeof (buffer)));

                if (bytes <= 0)
                    break;

                if (received.getSize() + static_cast<size_t> (bytes) > static_cast<size_t> (maxReleaseListBytes))
                {
                    complete = false;
                    break;
                }

                received.append (buffer, static_cast<size_t> (bytes));
            }

            if (complete)
                body = std::move (received);
        }

        {
            const std::lock_guard<std::mutex> hold (mutex);
            stream = nullptr;

            if (cancelled)
                return {};
        }

        return body;
    }

    juce::WebInputStream* stream = nullptr;
#endif

    std::mutex mutex;
    bool cancelled = false;
};

//==============================================================================
UpdateCheck::UpdateCheck() : juce::Thread (threadName), transfer (std::make_unique<Transfer>()) {}

UpdateCheck::~UpdateCheck()
{
    // Closing the last window must not stall the host on a slow or silent server: cancel
    // the request first; the long wait is only the last resort for a thread that still
    // does not finish.
    signalThreadShouldExit();
    transfer->cancel();
    stopThread (stopTimeoutMs);
}

void UpdateCheck::begin (const Product& product)
{
    if (std::exchange (begun, true))
        return;

    productName = product.name;
    productVersion = product.version;

    if (!isBuiltIn() || !product.enabled)
        return;

    properties =
        std::make_unique<juce::PropertiesFile> (getSettingsFile (product.maker), settingsOptions (product.maker));

    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (environmentVariable, {});
    urlFromEnvironment = fromEnvironment.isNotEmpty();

    if (urlFromEnvironment)
        url = fromEnvironment;
    else if (product.releaseListUrl.isNotEmpty())
        url = product.releaseListUrl;
    else
        url = defaultReleaseListUrl;

    // Someone testing a release list wants to see it now, whatever was cached or when.
    if (urlFromEnvironment)
    {
        startFetch();
        return;
    }

    apply (properties->getValue (listKey));

    // A last attempt in the future means the clock went back: better to check again than
    // to wait out an interval of unknown length.
    const auto lastAttempt = properties->getValue (lastAttemptKey).getLargeIntValue();
    const auto now = juce::Time::currentTimeMillis();

    if (lastAttempt > now || now - attemptIntervalMs > lastAttempt)
        startFetch();
}

void UpdateCheck::startFetch()
{
    if (url.isNotEmpty())
        startThread (juce::Thread::Priority::low);
}

void UpdateCheck::run()
{
    // Recorded before the request, so a failing server is also asked only once per interval.
    if (!urlFromEnvironment)
    {
        properties->setValue (lastAttemptKey, juce::String (juce::Time::currentTimeMillis()));
        properties->saveIfNeeded();
    }

    const auto body = transfer->get (juce::URL (url));

    if (!body.has_value() || threadShouldExit())
        return;

    const auto text = juce::String::createStringFromData (body->getData(), static_cast<int> (body->getSize()));
    const auto list = parseReleaseList (text);

    if (list.isVoid())
        return;

    if (!urlFromEnvironment)
    {
        properties->setValue (listKey, text);
        properties->saveIfNeeded();
    }

    applyList (list);
}

void UpdateCheck::apply (const juce::String& json)
{
    const auto list = parseReleaseList (json);

    if (!list.isVoid())
        applyList (list);
}

void UpdateCheck::applyList (const juce::var& list)
{
    const auto latest = memberText (list, productName);
    const auto link = memberText (list, downloadKey);
    const bool newer = isNewerVersion (latest, productVersion);

    const juce::ScopedLock hold (lock);
    availableVersion = newer ? latest : juce::String();
    downloadUrl = link;
}

juce::String UpdateCheck::getAvailableVersion() const
{
    const juce::ScopedLock hold (lock);
    return availableVersion;
}

juce::String UpdateCheck::getDownloadUrl() const
{
    const juce::ScopedLock hold (lock);
    return downloadUrl;
}

bool UpdateCheck::isNewerVersion (const juce::String& candidate, const juce::String& running)
{
    const auto published = versionComponents (candidate);
    const auto current = versionComponents (running);
    const auto length = std::max (published.size(), current.size());

    for (size_t i = 0; i < length; ++i)
    {
        const auto a = i < published.size() ? published[i] : 0;
        const auto b = i < current.size() ? current[i] : 0;

        if (a != b)
            return a > b;
    }

    return false;
}

juce::File UpdateCheck::getSettingsFile (const juce::String& maker)
{
#if JUCE_LINUX || JUCE_BSD
    // Where Linux users look for settings, rather than a new folder in their home.
    return getUserSettingsFolder()
        .getChildFile (juce::File::createLegalFileName (maker))
        .getChildFile (juce::String (settingsName) + settingsSuffix);
#else
    return settingsOptions (maker).getDefaultFile();
#endif
}

juce::File UpdateCheck::getUserSettingsFolder()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    return configHome.startsWithChar ('/') ? juce::File (configHome) : juce::File (linuxConfigFallback);
}

bool UpdateCheck::isBuiltIn() { return CORVEL_UPDATE_CHECK_ENABLED != 0; }
} // namespace corvel
