// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/VersionTag.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace corvel
{
namespace
{
    constexpr const char* httpScheme = "http";
    constexpr const char* httpsScheme = "https";
    constexpr const char* schemeSeparator = "://";
    constexpr juce::juce_wchar deleteCharacter = 0x7f;

#if JUCE_LINUX || JUCE_BSD
    constexpr const char* linuxOpenCommand = "xdg-open";
    constexpr int firstInheritedDescriptor = 3;
    constexpr int execFailedStatus = 127;
    // Bounds the close loop when the descriptor limit is huge or unknown; hosts stay far below.
    constexpr long maxDescriptorsToClose = 65536;

    /** Hands the link to xdg-open as a single argument, without a shell in between, and
        without leaving a zombie: an intermediate child starts the opener and exits at once,
        so the opener is adopted by init. The framework's own launcher goes through
        "/bin/sh -c" with the link in double quotes, where "$(...)" in downloaded text would
        run as a command. */
    void launchOpener (const juce::String& link)
    {
        // Everything the children need is prepared before forking: after fork() in a
        // threaded process only async-signal-safe calls are allowed.
        std::string command = linuxOpenCommand;
        std::string target = link.toStdString();
        char* const arguments[] = {command.data(), target.data(), nullptr};
        const auto openFiles = sysconf (_SC_OPEN_MAX);
        const auto lastDescriptor =
            static_cast<int> (openFiles > 0 && openFiles < maxDescriptorsToClose ? openFiles : maxDescriptorsToClose);

        const pid_t child = fork();

        if (child == 0)
        {
            setsid();

            if (fork() == 0)
            {
                // The browser must not inherit the host's files, sockets and devices.
                for (int fd = firstInheritedDescriptor; fd < lastDescriptor; ++fd)
                    close (fd);

                execvp (command.c_str(), arguments);
                _exit (execFailedStatus);
            }

            _exit (0);
        }

        if (child > 0)
            while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
    }
#endif
} // namespace

VersionTag::VersionTag (const UpdateCheck::Product& product, juce::Font tagFont, juce::Colour plainColour,
                        juce::Colour highlightColour, LinkOpener opener)
    : textColour (plainColour), noticeColour (highlightColour), font (std::move (tagFont)),
      plainText (versionPrefix + product.version), openLink (std::move (opener))
{
    updateCheck->begin (product);

    // Until there is a notice with a link the label is only text: clicks and hovering reach
    // whatever lies beneath.
    setInterceptsMouseClicks (false, false);
    // A result is announced when the check takes a list, from its cache or its fetch; a
    // one-second poll would wake the message thread for as long as the window is open.
    updateCheck->addChangeListener (this);

    // A result the check already has from its cache shows on the first paint.
    showCheckResult();
}

VersionTag::~VersionTag() { updateCheck->removeChangeListener (this); }

void VersionTag::showCheckResult()
{
    auto version = updateCheck->getAvailableVersion();
    auto link = updateCheck->getDownloadUrl();

    // The link is copied only with a new version, so a list that changes only its link
    // leaves the notice alone.
    if (version == availableVersion)
        return;

    availableVersion = std::move (version);
    downloadUrl = std::move (link);

    const bool clickable = hasLink();
    setInterceptsMouseClicks (clickable, false);
    setMouseCursor (clickable ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setTooltip (clickable ? linkTooltip : "");

    if (!clickable)
        hovered = false;

    repaint();
}

void VersionTag::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setFont (font);

    if (availableVersion.isEmpty())
    {
        g.setColour (textColour);
        g.drawText (plainText, area, juce::Justification::centredRight, true);
        return;
    }

    g.setColour (noticeColour.withAlpha (hovered ? hoveredNoticeAlpha : restingNoticeAlpha));
    g.drawText (noticeText(), area, juce::Justification::centredRight, true);

    if (hovered)
    {
        // Along the bottom of the vertically centred line of text.
        const auto width = noticeTextWidth();
        g.fillRect (juce::Rectangle<float> (area.getWidth() - width, area.getHeight() * 0.5f + font.getHeight() * 0.5f,
                                            width, underlineThickness));
    }
}

bool VersionTag::hitTest (int x, int /*y*/)
{
    // Overriding hitTest bypasses the intercept flags, so the states without a usable link
    // have to let the mouse through here.
    if (!hasLink())
        return false;

    return static_cast<float> (x) >= static_cast<float> (getWidth()) - noticeTextWidth() - hitMargin;
}

void VersionTag::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void VersionTag::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void VersionTag::mouseUp (const juce::MouseEvent& event)
{
    // A drag that happens to end on the notice is not a click.
    if (event.mouseWasDraggedSinceMouseDown() || !hasLink())
        return;

    if (openLink != nullptr)
        openLink (downloadUrl);
}

juce::String VersionTag::noticeText() const { return versionPrefix + availableVersion + noticeSuffix; }

float VersionTag::noticeTextWidth() const { return font.getStringWidthFloat (noticeText()); }

bool VersionTag::hasLink() const { return availableVersion.isNotEmpty() && isOpenableLink (downloadUrl); }

bool VersionTag::isOpenableLink (const juce::String& link)
{
    for (const auto c : link)
        if (c <= ' ' || c == deleteCharacter)
            return false;

    const auto separator = link.indexOf (schemeSeparator);

    if (separator < 0)
        return false;

    const auto scheme = link.substring (0, separator);

    if (!(scheme.equalsIgnoreCase (httpScheme) || scheme.equalsIgnoreCase (httpsScheme)))
        return false;

    // A host must follow: "https:///etc/passwd" names none.
    const auto rest = link.substring (separator + juce::String (schemeSeparator).length());
    const auto hostEnd = rest.indexOfAnyOf ("/?#");
    return (hostEnd < 0 ? rest : rest.substring (0, hostEnd)).isNotEmpty();
}

void VersionTag::openInBrowser (const juce::String& link)
{
    if (!isOpenableLink (link))
        return;

#if JUCE_LINUX || JUCE_BSD
    launchOpener (link);
#else
    juce::URL (link).launchInDefaultBrowser();
#endif
}
} // namespace corvel
