// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace corvel
{
/** One GET of a small document (over HTTP or HTTPS, or a local file) that another thread
    can cut short at once. It follows a few redirects, gives up on a stalled connection and
    refuses a body larger than its limit.

    The service that uses it runs get() on its own thread and calls cancel() from the
    thread that ends it. */
class HttpTransfer
{
public:
    struct Limits
    {
        /** A larger body is no answer. */
        int maxBytes;
        /** For the connection, and for a transfer that stalls once connected. */
        int connectionTimeoutMs;
        int maxRedirects;
    };

    explicit HttpTransfer (const Limits& limits);
    ~HttpTransfer();

    /** The whole body, or nothing when no response arrived, it was too large or the
        transfer was cancelled. The HTTP status is not looked at. Blocks; one thread at a
        time. */
    std::optional<juce::MemoryBlock> get (const juce::URL& address);

    /** Wakes the transfer in progress so it gives up at once, and refuses any later one.
        Any thread. */
    void cancel();

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (HttpTransfer)
};
} // namespace corvel
