// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "corvel/UpdateCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace corvel
{
/** One-line label with the running version, or with the newer version the update check
    found. With a downloads link, the notice underlines on hover and opens the link on a click.

    Each tag holds the shared update check, so the first tag in a process starts it and the
    last one stops it. The text is right-aligned and grows to the left; only the text and a
    few pixels left of it take the mouse, so the rest of the label never hides what lies
    beneath. Everything here runs on the message thread.
*/
class VersionTag : public juce::Component, public juce::SettableTooltipClient, private juce::ChangeListener
{
public:
    /** Opens a link that has already been checked to be http or https. */
    using LinkOpener = std::function<void (const juce::String& link)>;

    /** The notice takes the mouse this far left of its text as well. */
    static constexpr float hitMargin = 4.0f;
    static constexpr float underlineThickness = 0.8f;
    static constexpr float restingNoticeAlpha = 0.8f;
    static constexpr float hoveredNoticeAlpha = 1.0f;
    static constexpr const char* versionPrefix = "v";
    static constexpr const char* noticeSuffix = " available";
    static constexpr const char* linkTooltip = "A newer version is available. Click to open the downloads page.";

    /** Acquires the shared update check (creating and starting it for the first tag) and shows
        whatever it already knows. openLink is how a click reaches the browser; the default
        hands the link to the desktop's browser. Message thread. */
    VersionTag (const UpdateCheck::Product& product, juce::Font font, juce::Colour textColour,
                juce::Colour noticeColour, LinkOpener openLink = openInBrowser);

    /** Stops listening and releases the update check; the last tag's release stops the check's
        thread, cancelling a request in flight. Message thread. */
    ~VersionTag() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    /** Shows the update check's result as it is now; the check's change messages call it,
        so the tag never polls. Message thread. */
    void showCheckResult();

    /** True only for an absolute http or https link with a host and no spaces or control
        characters: the release list is downloaded data, and nothing else may reach the
        desktop's "open" handler. Any thread. */
    static bool isOpenableLink (const juce::String& link);

    /** Opens an http or https link in the desktop's default browser and returns at once.
        Any thread. */
    static void openInBrowser (const juce::String& link);

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { showCheckResult(); }
    juce::String noticeText() const;
    float noticeTextWidth() const;
    bool hasLink() const;

    juce::SharedResourcePointer<UpdateCheck> updateCheck;
    juce::Colour textColour;
    juce::Colour noticeColour;
    juce::Font font;
    juce::String availableVersion;
    juce::String downloadUrl;
    bool hovered = false;

    juce::String plainText;
    LinkOpener openLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionTag)
};
} // namespace corvel
