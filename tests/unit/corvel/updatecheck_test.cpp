// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/UpdateCheck.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using corvel::UpdateCheck;
using Clock = std::chrono::steady_clock;

// The release lists in these tests use this text as the JSON key for the version, so changing it
// here means changing every list literal too.
constexpr const char* productName = "Ondrel Chorus";
// Whether a list counts as newer is measured against this. Both 0.5.9 in cachedList and 0.6.0 in
// newerList lie above it.
constexpr const char* runningVersion = "0.5.2";
constexpr const char* maker = "Quorrel Audio";
constexpr juce::int64 hourMs = 60 * 60 * 1000;
// An upper bound only: a wait ends as soon as its condition holds, so a large value slows down
// failing runs and not passing ones.
constexpr int fetchWaitMs = 15000;

// Polls on the calling thread about every 5 ms. The condition is tested before the deadline, so it
// runs at least once even with a timeout of zero. False means the time ran out.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = fetchWaitMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return true;
}

//==============================================================================
/** A one-page HTTP server on 127.0.0.1 that answers every request the same way, or accepts
    connections and never answers. */
class LoopbackServer
{
public:
    // Leaves the socket listening before it returns, so a client may connect at once: the kernel
    // queues the connection until serve() accepts it.
    LoopbackServer()
    {
        listener = socket (AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so tests running side by side don't compete for
        // a fixed one. getsockname() below reads back the choice, which exists only after bind().
        address.sin_port = 0;
        bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        listen (listener, 8);

        socklen_t length = sizeof (address);
        getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);

        // Started last, in the constructor body, because serve() uses members declared after the
        // thread. By now all of them are initialised and the listener is ready.
        server = std::thread ([this] { serve(); });
    }

    // The order matters. The flag is set before accept() is woken, so serve() sees it and returns
    // instead of retrying. The listener is closed only after the join, so its descriptor number
    // can't be reused while the thread still calls accept() on it.
    ~LoopbackServer()
    {
        stopping = true;
        shutdown (listener, SHUT_RDWR); // wakes accept()
        server.join();
        close (listener);

        // No lock is needed here: the only thread that adds to this list has been joined.
        for (const int held : heldConnections)
            close (held);
    }

    // Applies to the next response that is built, so a test can change the answer between two
    // fetches. It also ends an earlier stayQuiet().
    void answer (int status, std::string body)
    {
        const std::lock_guard<std::mutex> hold (mutex);
        silent = false;
        responseStatus = status;
        responseBody = std::move (body);
    }

    // Leaves the status and body as they are; only answer() switches replies back on.
    void stayQuiet()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        silent = true;
    }

    // Counts accepted connections, not finished answers. A value of 1 can be seen before the
    // request has been read.
    int requests() const { return accepted.load(); }

    // The path is only there to look realistic: the server doesn't look at what was requested.
    juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/releases.json"; }

private:
    // Runs on the server thread and handles one connection at a time: accept, count, read the
    // request, then answer it or hold it open.
    void serve()
    {
        for (;;)
        {
            const int connection = accept (listener, nullptr, nullptr);

            if (connection < 0)
            {
                // A failed accept() ends the loop only during destruction; after other failures
                // the server keeps accepting.
                if (stopping)
                    return;

                continue;
            }

            // Counted before the request is read, so a test can wait for the client's arrival even
            // when no answer will follow.
            ++accepted;
            readRequest (connection);

            // Held for the rest of the iteration, sending included, so a response can't mix an old
            // status with a new body. A call to answer() in the meantime waits until the response
            // is out.
            const std::lock_guard<std::mutex> hold (mutex);

            if (silent)
            {
                // The connection stays open so that the client sees neither data nor an end of
                // stream, which would finish its request. The destructor closes it.
                heldConnections.push_back (connection);
                continue;
            }

            // The length is the body's size in bytes, 2 for the default "{}". Each connection
            // carries one response and is then closed, as the header announces.
            const auto response =
                "HTTP/1.1 " + std::to_string (responseStatus) + " Whatever\r\n" +
                "Content-Type: text/plain\r\nContent-Length: " + std::to_string (responseBody.size()) +
                "\r\nConnection: close\r\n\r\n" + responseBody;
            size_t sent = 0;

            // send() may take only part of the data, which is likely with the oversized body, so
            // the loop continues from the first unsent byte. An error abandons this response only.
            while (sent < response.size())
            {
                // Without MSG_NOSIGNAL, a client that hangs up early would raise SIGPIPE, whose
                // default action ends the whole test process.
                const auto n = send (connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);

                if (n <= 0)
                    break;

                sent += static_cast<size_t> (n);
            }

            close (connection);
        }
    }

    // Reads up to the blank line that ends the HTTP headers. The search covers everything received
    // so far because the four-byte terminator can be split across two recv() calls. It returns
    // early if the client closes or the read fails.
    static void readRequest (int connection)
    {
        std::string request;
        char buffer[1024];

        while (request.find ("\r\n\r\n") == std::string::npos)
        {
            const auto n = recv (connection, buffer, sizeof (buffer), 0);

            if (n <= 0)
                return;

            request.append (buffer, static_cast<size_t> (n));
        }
    }

    int listener = -1;
    int port = 0;
    std::thread server;
    // Atomic because the test thread sets it while the server thread reads it without the mutex.
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    // Guards silent, responseStatus and responseBody, which the test thread writes and the server
    // thread reads.
    std::mutex mutex;
    bool silent = false;
    int responseStatus = 200;
    std::string responseBody = "{}";
    std::vector<int> heldConnections;
};

/** A loopback port where nothing listens: bound but not listening, so connecting is refused
    and no other process can take the port meanwhile. */
class RefusingPort
{
public:
    // listen() is left out on purpose, since that is what makes connections fail. The port stays
    // zero from the initialiser, so the kernel picks a free one.
    RefusingPort()
    {
        socketHandle = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t length = sizeof (address);
        getsockname (socketHandle, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
    }

    ~RefusingPort() { close (socketHandle); }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/releases.json"; }

private:
    int socketHandle = -1;
    int port = 0;
};

//==============================================================================
/** Every test gets its own HOME and XDG_CONFIG_HOME and starts without the override. */
class UpdateCheckTest : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from this function, so isolate() doesn't run for a skipped test and root
    // stays an empty File.
    void SetUp() override
    {
        if (!UpdateCheck::isBuiltIn())
            GTEST_SKIP() << "this build has no update check";

        isolate();
    }

    // Kept apart from SetUp() so that a derived fixture can have the private folders without the
    // skip. It has to run before a service looks up its settings, or the user's real folders would
    // be used.
    void isolate()
    {
        root = ondrel::test::makeFreshFolder ("updatecheck");
        environment.set ("HOME", root.getChildFile ("home").getFullPathName());
        environment.set ("XDG_CONFIG_HOME", configHome().getFullPathName());
        environment.unset (UpdateCheck::environmentVariable);
    }

    void TearDown() override
    {
        environment.restore();

        // root is still empty when SetUp() skipped the test, and then there is nothing to delete.
        if (root != juce::File())
            root.deleteRecursively();
    }

    // Lies beside the home folder, not inside it, so a test can tell settings written to the
    // config folder from files dropped into the home.
    juce::File configHome() const { return root.getChildFile ("config"); }

    // Spelled out here instead of asking UpdateCheck::getSettingsFile(), so a service that writes
    // elsewhere fails the tests.
    juce::File settingsFile() const { return configHome().getChildFile (maker).getChildFile ("UpdateCheck.settings"); }

    // Leaves enabled at its default; a test that needs another value sets it on the returned copy.
    static UpdateCheck::Product product (const juce::String& url)
    {
        UpdateCheck::Product p;
        p.name = productName;
        p.version = runningVersion;
        p.maker = maker;
        p.releaseListUrl = url;
        return p;
    }

    /** Writes the settings file as an earlier service would have left it. */
    static juce::String hoursFromNow (juce::int64 hours)
    {
        // Milliseconds since the epoch as text, the form lastAttempt is stored in. Negative hours
        // lie in the past: -19 gives the current time minus 68,400,000 ms.
        return juce::String (juce::Time::currentTimeMillis() + hours * hourMs);
    }

    // Uses the PROPERTIES and VALUE layout of a JUCE properties file. An empty argument leaves its
    // entry out altogether, which is how a test expresses "no attempt yet". A failed assertion
    // here leaves only this helper, not the calling test.
    void writeSettings (const juce::String& lastAttempt, const juce::String& list)
    {
        auto xml = std::make_unique<juce::XmlElement> ("PROPERTIES");

        if (lastAttempt.isNotEmpty())
        {
            auto* value = xml->createNewChildElement ("VALUE");
            value->setAttribute ("name", "lastAttempt");
            value->setAttribute ("val", lastAttempt);
        }

        if (list.isNotEmpty())
        {
            auto* value = xml->createNewChildElement ("VALUE");
            value->setAttribute ("name", "list");
            value->setAttribute ("val", list);
        }

        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (xml->writeTo (settingsFile()));
    }

    // Parses the file afresh on each call, so it shows what reached the disk and not what a
    // service holds in memory. A missing file, unreadable XML and an absent key all give an empty
    // string.
    juce::String storedValue (const juce::String& key) const
    {
        if (auto xml = juce::parseXML (settingsFile()))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == key)
                    return value->getStringAttribute ("val");

        return {};
    }

    // Also true at once when begin() started no thread, so success doesn't prove that a fetch took
    // place. Tests check the request count for that.
    static bool finishes (UpdateCheck& service)
    {
        return waitFor ([&] { return !service.isThreadRunning(); });
    }

    juce::File root;

private:
    ondrel::test::ScopedEnvironment environment;
};

// This list and cachedList differ in both version and link, so the values a service shows reveal
// which of the two was applied.
constexpr const char* newerList = R"({"Ondrel Chorus": "0.6.0", "download": "https://example.com/downloads"})";
constexpr const char* cachedList = R"({"Ondrel Chorus": "0.5.9", "download": "https://example.com/old"})";

//==============================================================================
TEST (UpdateCheckVersions, ComparedComponentByComponentAsWholeNumbers)
{
    struct Case
    {
        const char* published;
        bool newer;
    };

    const Case cases[] = {
        {"0.5.10", true}, {"0.6", true},      {"0.5.2.1", true},  {"1.0-beta", true},
        {"0.5.3", true},  {"0.5.2.0", false}, {" 0.5.2 ", false}, {"v1.0", false},
        {"0.5.2", false}, {"0.5.1", false},   {"0.4.99", false},  {"", false},
        {"0.5", false},   {"+0.6", true},     {"-1.0", false},    {"99999999999999999999999.0", true},
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateCheck::isNewerVersion (c.published, runningVersion), c.newer) << '"' << c.published << '"';
}

TEST (UpdateCheckVersions, ListsAreReadByProductNameAndDownloadMember)
{
    struct Case
    {
        const char* list;
        const char* version;
        const char* link;
    };

    // Each case starts from the results of this list, so the ones that change nothing show it.
    constexpr const char* before = R"({"Ondrel Chorus": "9.0", "download": "https://example.com/before"})";
    // A named variable because the case table stores only a pointer to its characters.
    const std::string deeplyNested = std::string (100000, '[') + std::string (100000, ']');

    // Any JSON object or array replaces the earlier result, even when that leaves both values
    // empty. HTML, empty text, a bare string and excessive nesting aren't lists and change
    // nothing. The link is reported independently of the version, so it appears even when no newer
    // release does.
    const Case cases[] = {
        {newerList, "0.6.0", "https://example.com/downloads"},
        {R"({"Ondrel Chorus": 0.6})", "0.6", ""},
        {R"({"Ondrel Chorus": 1, "download": "https://example.com/d"})", "1", "https://example.com/d"},
        {R"({"Ondrel Chorus": " 0.7 "})", " 0.7 ", ""},
        {R"({"Ondrel Chorus": "0.5.2", "download": "https://example.com/d"})", "", "https://example.com/d"},
        {R"({"Other Product": "3.0", "download": "https://example.com/d"})", "", "https://example.com/d"},
        {R"({"Ondrel Chorus": true, "download": ["https://example.com/d"]})", "", ""},
        {R"(["Ondrel Chorus", "0.6.0"])", "", ""},
        {"{}", "", ""},
        {"<html><body>Internal error</body></html>", "9.0", "https://example.com/before"},
        {"", "9.0", "https://example.com/before"},
        {"\"0.6.0\"", "9.0", "https://example.com/before"},
        {deeplyNested.c_str(), "9.0", "https://example.com/before"},
    };

    UpdateCheck service;
    UpdateCheck::Product quiet;
    quiet.name = productName;
    quiet.version = runningVersion;
    // Switched off so that begin() supplies the name and version for the comparison without
    // starting a fetch. apply() is then called directly.
    quiet.enabled = false;
    service.begin (quiet);

    for (const auto& c : cases)
    {
        service.apply (before);
        service.apply (c.list);
        EXPECT_EQ (service.getAvailableVersion(), c.version) << juce::String (c.list).substring (0, 80);
        EXPECT_EQ (service.getDownloadUrl(), c.link) << juce::String (c.list).substring (0, 80);
    }
}

//==============================================================================
TEST_F (UpdateCheckTest, FirstHolderFetchesAndLaterHoldersShareTheResult)
{
    // Declared before the service so that it is destroyed after it, and the service doesn't
    // outlive the server it talks to.
    LoopbackServer server;
    server.answer (200, newerList);
    const auto started = juce::Time::currentTimeMillis();

    // SharedResourcePointer creates the object with its first holder and deletes it with its last,
    // so this one must stay alive for the second holder below to get the same service.
    juce::SharedResourcePointer<UpdateCheck> first;
    first->begin (product (server.url()));
    ASSERT_TRUE (finishes (*first));

    EXPECT_EQ (server.requests(), 1);
    EXPECT_EQ (first->getAvailableVersion(), "0.6.0");
    EXPECT_EQ (first->getDownloadUrl(), "https://example.com/downloads");

    // Kept where Linux users look for settings, not in a new folder in their home.
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_FALSE (root.getChildFile ("home").getChildFile (maker).exists());
    EXPECT_EQ (storedValue ("list"), newerList);
    // The stamp must lie between a time taken before begin() and the present, which rules out one
    // left over or made up.
    const auto lastAttempt = storedValue ("lastAttempt").getLargeIntValue();
    EXPECT_GE (lastAttempt, started);
    EXPECT_LE (lastAttempt, juce::Time::currentTimeMillis());

    {
        juce::SharedResourcePointer<UpdateCheck> second;
        second->begin (product (server.url()));
        EXPECT_EQ (&second.get(), &first.get());
        EXPECT_FALSE (second->isThreadRunning());
        EXPECT_EQ (second->getAvailableVersion(), "0.6.0");
    }

    // Gives an unwanted second fetch time to arrive; checked immediately, the count could pass too
    // early.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (server.requests(), 1);
}

TEST_F (UpdateCheckTest, NewServiceWithinTheIntervalShowsTheCacheWithoutFetching)
{
    LoopbackServer server;
    server.answer (200, newerList);

    {
        juce::SharedResourcePointer<UpdateCheck> service;
        service->begin (product (server.url()));
        ASSERT_TRUE (finishes (*service));
    }

    // The last holder is gone; a new window creates a new service.
    server.answer (200, R"({"Ondrel Chorus": "0.7.0"})");
    // The server now offers 0.7.0, so 0.6.0 below can only come from the settings file.
    juce::SharedResourcePointer<UpdateCheck> service;
    service->begin (product (server.url()));

    EXPECT_FALSE (service->isThreadRunning());
    EXPECT_EQ (service->getAvailableVersion(), "0.6.0");
    EXPECT_EQ (service->getDownloadUrl(), "https://example.com/downloads");
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (server.requests(), 1);
}

TEST_F (UpdateCheckTest, FetchIsDueAfterTheIntervalOrWhenTheClockWentBack)
{
    struct Case
    {
        const char* what;
        juce::String lastAttempt;
        bool fetches;
    };

    // The first two cases place the interval between 19 and 21 hours. A stamp in the future makes
    // a fetch due; otherwise a clock that was set back could hold off checks until it caught up.
    const Case cases[] = {
        {"19 hours ago", hoursFromNow (-19), false},
        {"21 hours ago", hoursFromNow (-21), true},
        {"one hour in the future", hoursFromNow (1), true},
        {"never", {}, true},
        {"not a number", "yesterday", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server;
        server.answer (200, newerList);
        writeSettings (c.lastAttempt, cachedList);
        const auto started = juce::Time::currentTimeMillis();

        // Destroyed at the end of each pass, so the next case starts with a new service that reads
        // the newly written settings.
        juce::SharedResourcePointer<UpdateCheck> service;
        service->begin (product (server.url()));
        ASSERT_TRUE (finishes (*service));

        EXPECT_EQ (server.requests(), c.fetches ? 1 : 0);
        EXPECT_EQ (service->getAvailableVersion(), c.fetches ? "0.6.0" : "0.5.9");

        // Without a fetch the stamp must stay exactly as written. If merely opening a window
        // renewed it, frequent use would keep postponing the next fetch.
        if (c.fetches)
            EXPECT_GE (storedValue ("lastAttempt").getLargeIntValue(), started);
        else
            EXPECT_EQ (storedValue ("lastAttempt"), c.lastAttempt);
    }
}

TEST_F (UpdateCheckTest, WhatTheServerSendsDecidesWhatIsCachedAndShown)
{
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        const char* version;
        const char* link;
        bool cached;
    };

    // The body decides, not the status: a valid list under 404 is taken, while HTML under 500 is
    // not. The oversized document would be valid JSON offering 0.6.0, but its padding alone
    // reaches maxReleaseListBytes and the text around it goes past the limit.
    const Case cases[] = {
        {"a newer release", 200, newerList, "0.6.0", "https://example.com/downloads", true},
        {"an error page", 500, "<html><body>Internal Server Error</body></html>", "0.5.9", "https://example.com/old",
         false},
        {"a top-level array", 200, "[]", "", "", true},
        {"a newer release without a link, under an error status", 404, R"({"Ondrel Chorus": "0.6.0"})", "0.6.0", "",
         true},
        {"the running version", 200, R"({"Ondrel Chorus": "0.5.2", "download": "https://example.com/d"})", "",
         "https://example.com/d", true},
        {"an oversized document", 200,
         R"({"Ondrel Chorus": "0.6.0", "pad": ")" + std::string (UpdateCheck::maxReleaseListBytes, 'x') + "\"}",
         "0.5.9", "https://example.com/old", false},
        {"a document nested too deep", 200, std::string (5000, '[') + std::string (5000, ']'), "0.5.9",
         "https://example.com/old", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackServer server;
        server.answer (c.status, c.body);
        // 21 hours makes a fetch due, and the cached list provides a known result to fall back on
        // when the answer is rejected.
        writeSettings (hoursFromNow (-21), cachedList);
        const auto started = juce::Time::currentTimeMillis();

        juce::SharedResourcePointer<UpdateCheck> service;
        service->begin (product (server.url()));
        ASSERT_TRUE (finishes (*service));

        EXPECT_EQ (server.requests(), 1);
        EXPECT_EQ (service->getAvailableVersion(), c.version);
        EXPECT_EQ (service->getDownloadUrl(), c.link);
        EXPECT_EQ (storedValue ("list"), c.cached ? juce::String (c.body) : juce::String (cachedList));
        // The attempt counts whatever came back.
        EXPECT_GE (storedValue ("lastAttempt").getLargeIntValue(), started);
    }
}

TEST_F (UpdateCheckTest, UnreachableServerLeavesTheCachedResult)
{
    RefusingPort refusing;
    writeSettings (hoursFromNow (-21), cachedList);
    const auto started = juce::Time::currentTimeMillis();

    juce::SharedResourcePointer<UpdateCheck> service;
    service->begin (product (refusing.url()));
    ASSERT_TRUE (finishes (*service));

    EXPECT_EQ (service->getAvailableVersion(), "0.5.9");
    EXPECT_EQ (service->getDownloadUrl(), "https://example.com/old");
    EXPECT_EQ (storedValue ("list"), cachedList);
    // A refused connection also counts as an attempt, so an offline machine doesn't try again with
    // each new window.
    EXPECT_GE (storedValue ("lastAttempt").getLargeIntValue(), started);
}

TEST_F (UpdateCheckTest, ClosingWhileTheServerStaysSilentReturnsPromptly)
{
    LoopbackServer server;
    server.stayQuiet();
    writeSettings (hoursFromNow (-21), cachedList);

    // Held through a unique_ptr so the test can drop the only holder, and with it the service, at
    // a moment it can time. The reference taken below dangles after that reset.
    auto holder = std::make_unique<juce::SharedResourcePointer<UpdateCheck>>();
    auto& service = holder->get();
    service.begin (product (server.url()));
    ASSERT_TRUE (waitFor ([&] { return server.requests() == 1; }));
    // Let the request settle into waiting for an answer.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    ASSERT_TRUE (service.isThreadRunning());
    // The cached result is already on show while the fetch is still pending.
    EXPECT_EQ (service.getAvailableVersion(), "0.5.9");
    EXPECT_EQ (service.getDownloadUrl(), "https://example.com/old");

    const auto closing = Clock::now();
    holder.reset();
    const auto closed = Clock::now();

    // Well under a second: the host's message thread is waiting.
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (closed - closing).count(), 500);
    EXPECT_EQ (storedValue ("list"), cachedList);
}

TEST_F (UpdateCheckTest, EnvironmentOverrideFetchesEveryTimeAndLeavesTheSettingsAlone)
{
    LoopbackServer server;
    server.answer (500, "<html>maintenance</html>");
    // One hour is well within the interval, so the fetches below happen only because of the
    // override.
    writeSettings (hoursFromNow (-1), cachedList);
    const auto settingsBefore = settingsFile().loadFileAsString();
    setenv (UpdateCheck::environmentVariable, server.url().toRawUTF8(), 1);

    // Each pass creates a new service and must add exactly one request, so the expected total
    // equals the pass number.
    for (int window = 1; window <= 2; ++window)
    {
        SCOPED_TRACE (window);
        juce::SharedResourcePointer<UpdateCheck> service;
        // The product's own address is never used while the override is set.
        service->begin (product ("http://127.0.0.1:1/never"));
        ASSERT_TRUE (finishes (*service));

        EXPECT_EQ (server.requests(), window);
        // The cached list is not applied, and the answer was no list.
        EXPECT_EQ (service->getAvailableVersion(), "");
        EXPECT_EQ (service->getDownloadUrl(), "");
    }

    server.answer (200, newerList);
    {
        juce::SharedResourcePointer<UpdateCheck> service;
        // The product gives no address at all here, which shows that the override is enough by
        // itself.
        service->begin (product ({}));
        ASSERT_TRUE (finishes (*service));
        EXPECT_EQ (service->getAvailableVersion(), "0.6.0");
    }

    EXPECT_EQ (server.requests(), 3);
    EXPECT_EQ (settingsFile().loadFileAsString(), settingsBefore);
}

TEST_F (UpdateCheckTest, EmptyEnvironmentOverrideCountsAsUnset)
{
    LoopbackServer server;
    server.answer (200, newerList);
    writeSettings (hoursFromNow (-1), cachedList);
    // Set, but empty. If this counted as an override, the cached list would be ignored and a fetch
    // would start despite the recent attempt.
    setenv (UpdateCheck::environmentVariable, "", 1);

    juce::SharedResourcePointer<UpdateCheck> service;
    service->begin (product (server.url()));

    EXPECT_FALSE (service->isThreadRunning());
    EXPECT_EQ (service->getAvailableVersion(), "0.5.9");
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (server.requests(), 0);
}

/** Runs in every build: a build made without the check must behave like a switched-off one
    even when the product asks for the check. */
class SwitchedOffUpdateCheckTest : public UpdateCheckTest
{
protected:
    // Omits the skip of the base fixture, so these tests also run where the check isn't built in.
    void SetUp() override { isolate(); }
};

TEST_F (SwitchedOffUpdateCheckTest, NeitherReadsNorFetchesNorShows)
{
    // A build with the check tests only the disabled product. A build without it adds the enabled
    // one, which must behave the same.
    std::vector<bool> requested{false};

    if (!UpdateCheck::isBuiltIn())
        requested.push_back (true);

    for (const bool enabled : requested)
    {
        SCOPED_TRACE (enabled ? "asked for by the product" : "switched off by the product");
        LoopbackServer server;
        server.answer (200, newerList);
        // With no attempt stored, a fetch would be due, and the cached list would show 0.6.0 if it
        // were read. The override set next would also call for a fetch, so each way of becoming
        // active would be noticed.
        writeSettings ({}, newerList);
        setenv (UpdateCheck::environmentVariable, server.url().toRawUTF8(), 1);
        const auto settingsBefore = settingsFile().loadFileAsString();

        auto description = product (server.url());
        description.enabled = enabled;
        juce::SharedResourcePointer<UpdateCheck> service;
        service->begin (description);

        EXPECT_FALSE (service->isThreadRunning());
        EXPECT_EQ (service->getAvailableVersion(), "");
        EXPECT_EQ (service->getDownloadUrl(), "");
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_EQ (server.requests(), 0);
        EXPECT_EQ (settingsFile().loadFileAsString(), settingsBefore);
    }
}

TEST_F (SwitchedOffUpdateCheckTest, SettingsLiveInTheUsersConfigFolder)
{
    const auto home = root.getChildFile ("home");
    const auto expected = [] (const juce::File& base)
    { return base.getChildFile (maker).getChildFile ("UpdateCheck.settings"); };

    EXPECT_EQ (UpdateCheck::getSettingsFile (maker), expected (configHome()));

    // Without the variable, the folder falls back to .config inside HOME, which isolate() pointed
    // at the test's own folder.
    unsetenv ("XDG_CONFIG_HOME");
    EXPECT_EQ (UpdateCheck::getSettingsFile (maker), expected (home.getChildFile (".config")));

    // A relative value is invalid and ignored.
    setenv ("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ (UpdateCheck::getSettingsFile (maker), expected (home.getChildFile (".config")));
}
} // namespace
