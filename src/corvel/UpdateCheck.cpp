// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/UpdateCheck.h"

#include "corvel/HttpTransfer.h"

#include <limits>
#include <utility>

// Build settings of the product this code ships in. Without them the check is left out and
// there is no address to fetch from.
#ifndef CORVEL_UPDATE_CHECK_ENABLED
#define CORVEL_UPDATE_CHECK_ENABLED 0
#endif
#ifndef CORVEL_DEFAULT_UPDATE_URL
#define CORVEL_DEFAULT_UPDATE_URL ""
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

UpdateCheck::UpdateCheck()
    : juce::Thread (threadName), transfer (std::make_unique<HttpTransfer> (
                                     HttpTransfer::Limits{maxReleaseListBytes, connectionTimeoutMs, maxRedirects}))
{
}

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

    {
        const juce::ScopedLock hold (lock);
        availableVersion = newer ? latest : juce::String();
        downloadUrl = link;
    }
    sendChangeMessage();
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
