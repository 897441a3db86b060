// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/HttpTransfer.h"

#include <mutex>
#include <utility>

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
// The thread in get() and the one in cancel() share only the cancelled flag and a pointer to the
// running transfer, both under the mutex. A transfer checks the flag and publishes its pointer in
// one locked step, and withdraws the pointer under the lock before freeing what it points to. So a
// cancel either comes first and stops the start, or finds a live object to wake.
class HttpTransfer::Impl
{
public:
    explicit Impl (const Limits& l) : limits (l) {}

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

    void cancel()
    {
        // Held through the wake-up as well, so the transfer can't be freed between the null check
        // and the call. Nothing sets the flag back to false, which is why one cancel also refuses
        // later web transfers.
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
    std::optional<juce::MemoryBlock> readLocalFile (const juce::File& file) const
    {
        // The size is checked before loading, so an oversized file is never read into memory. One
        // of exactly maxBytes is accepted.
        if (!file.existsAsFile() || file.getSize() > limits.maxBytes)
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
    static constexpr int millisecondsPerSecond = 1000;
    // Upper bound of one wait; a cancel wakes the wait earlier.
    static constexpr int pollTimeoutMs = 1000;
    static constexpr const char* allowedProtocols = "http,https";

    /** Where libcurl writes the body. */
    struct Sink
    {
        juce::MemoryBlock body;
        size_t maxBytes;
    };

    // With a limit of 1000 and 900 bytes held, a piece of 100 is kept, while one of 101 returns 0.
    // The transfer then ends with an error and getWithCurl drops what had arrived.
    static size_t appendToBody (char* data, size_t size, size_t count, void* userData)
    {
        auto& sink = *static_cast<Sink*> (userData);
        const auto bytes = size * count;

        // Returning less than was delivered makes libcurl abort the transfer.
        if (sink.body.getSize() + bytes > sink.maxBytes)
            return 0;

        sink.body.append (data, bytes);
        return bytes;
    }

    bool configure (CURL* easy, const juce::String& address, Sink& sink) const
    {
        // Whole seconds, rounded down: 2500 ms gives 2.
        const auto stallSeconds = static_cast<long> (limits.connectionTimeoutMs / millisecondsPerSecond);
        const auto* info = curl_version_info (CURLVERSION_NOW);
        const auto userAgent = juce::String ("curl/") + (info != nullptr ? info->version : LIBCURL_VERSION);

        // The chain stops at the first option refused, so a transfer never starts with some of its
        // limits missing. NOSIGNAL keeps libcurl from using signals, which would act on the whole
        // host process. The protocol list is set twice because redirects have their own. libcurl
        // copies the strings but keeps only the address of the sink, which must outlive the
        // transfer.
        return curl_easy_setopt (easy, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_MAXREDIRS, static_cast<long> (limits.maxRedirects)) == CURLE_OK
#if LIBCURL_VERSION_NUM >= 0x075500
               && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, allowedProtocols) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols) == CURLE_OK
#else
               && curl_easy_setopt (easy, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_REDIR_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS) == CURLE_OK
#endif
               && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (limits.connectionTimeoutMs)) ==
                      CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, stallBytesPerSecond) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK &&
               curl_easy_setopt (easy, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    }

    std::optional<juce::MemoryBlock> getWithCurl (const juce::URL& address)
    {
        // Declared before the easy handle, so it is destroyed after the handle that points to it.
        Sink sink{{}, static_cast<size_t> (limits.maxBytes)};
        const auto addressText = address.toString (true);
        std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), curl_easy_cleanup);

        if (easy == nullptr || !configure (easy.get(), addressText, sink))
            return {};

        CURLM* const transfers = curl_multi_init();

        if (transfers == nullptr)
            return {};

        {
            const std::lock_guard<std::mutex> hold (mutex);

            if (cancelled)
            {
                // A plain pointer with no owner object, so each way out after its creation has to
                // free it.
                curl_multi_cleanup (transfers);
                return {};
            }

            multi = transfers;
        }

        // Starts as a failure: leaving the loop by any break before a completion message is read
        // returns nothing.
        auto result = CURLE_FAILED_INIT;

        if (curl_multi_add_handle (transfers, easy.get()) == CURLM_OK)
        {
            for (;;)
            {
                int running = 0;

                if (curl_multi_perform (transfers, &running) != CURLM_OK)
                    break;

                // No transfer running means ours has ended, well or badly; only the queued message
                // tells which.
                if (running == 0)
                {
                    int queued = 0;

                    while (auto* message = curl_multi_info_read (transfers, &queued))
                        if (message->msg == CURLMSG_DONE)
                            result = message->data.result;

                    break;
                }

                // A cancel landing between this check and the poll isn't lost, because libcurl
                // makes the next poll return at once after a wake-up.
                if (isCancelled())
                    break;

                if (curl_multi_poll (transfers, nullptr, 0, pollTimeoutMs, nullptr) != CURLM_OK)
                    break;
            }

            // The easy handle must leave the multi handle before either is cleaned up.
            curl_multi_remove_handle (transfers, easy.get());
        }

        {
            // After this no cancel can reach the handle we are about to free.
            const std::lock_guard<std::mutex> hold (mutex);
            multi = nullptr;
        }

        curl_multi_cleanup (transfers);

        // A cancel that comes after the last byte still discards the body.
        if (result != CURLE_OK || isCancelled())
            return {};

        return std::move (sink.body);
    }

    // Takes the mutex, which isn't recursive, so never call it with the lock held.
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
        request->withConnectionTimeout (limits.connectionTimeoutMs).withNumRedirectsToFollow (limits.maxRedirects);

        {
            const std::lock_guard<std::mutex> hold (mutex);

            if (cancelled)
                return {};

            // Published before connecting, so a cancel can reach the connection phase too.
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

                // Checked before appending, so the body never grows past the limit; complete then
                // stays false and no part of it is returned.
                if (received.getSize() + static_cast<size_t> (bytes) > static_cast<size_t> (limits.maxBytes))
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
            // Reached whether or not the connection succeeded, and before request is destroyed. A
            // cancel can end the read loop early, so the flag is checked again to avoid returning
            // a partial body.
            const std::lock_guard<std::mutex> hold (mutex);
            stream = nullptr;

            if (cancelled)
                return {};
        }

        return body;
    }

    juce::WebInputStream* stream = nullptr;
#endif

    const Limits limits;
    std::mutex mutex;
    // A plain bool is enough because each access holds the mutex.
    bool cancelled = false;
};

HttpTransfer::HttpTransfer (const Limits& limits) : impl (std::make_unique<Impl> (limits)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
HttpTransfer::~HttpTransfer() = default;

std::optional<juce::MemoryBlock> HttpTransfer::get (const juce::URL& address) { return impl->get (address); }

void HttpTransfer::cancel() { impl->cancel(); }

} // namespace corvel
