// SPDX-License-Identifier: GPL-3.0-or-later
#include "corvel/Look.h"
#include "corvel/UpdateCheck.h"
#include "corvel/VersionTag.h"
#include "support/Mouse.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own message pump step (its plug-in wrappers declare it the same way); the
// tests drive the message loop with it because modal loops are switched off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using corvel::UpdateCheck;
using corvel::VersionTag;
using Clock = std::chrono::steady_clock;

constexpr juce::uint32 plainArgb = 0xffa0959f;
constexpr juce::uint32 noticeArgb = 0xffe6edf3;
constexpr int tagWidth = 300;
constexpr int tagHeight = 14;
constexpr int tagLeft = 100;
constexpr int tagTop = 13;
constexpr const char* link = "https://example.com/downloads";
constexpr juce::int64 hourMs = 60 * 60 * 1000;

/** Runs the message loop until the condition holds or the time is up; true when it held. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return true;
}

juce::String listWith (const juce::String& version, const std::optional<juce::String>& download)
{
    auto* list = new juce::DynamicObject();
    list->setProperty ("Ondrel Chorus", version);

    if (download.has_value())
        list->setProperty ("download", *download);

    return juce::JSON::toString (juce::var (list), true);
}

juce::Font tagFont() { return corvel::look::font (8.0f, corvel::look::Weight::regular, 0.08f); }

/** No button held, near the tag's right end; a drag was pressed a little further left. */
juce::MouseEvent mouseEventOn (juce::Component& component, bool dragged)
{
    constexpr float dragLength = 10.0f;
    const auto position = component.getLocalBounds().getCentre().toFloat().withX (component.getWidth() - 5.0f);
    const auto downAt = dragged ? position.translated (-dragLength, 0.0f) : position;
    return ondrel::test::mouseEvent (component, position, downAt, 1, {});
}

juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** The text as the tag should show it: right-aligned, vertically centred in the tag's font. */
juce::Image expectedText (const juce::String& text, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, tagWidth, tagHeight, true);
    juce::Graphics g (image);
    g.setFont (tagFont());
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (0.0f, 0.0f, (float)tagWidth, (float)tagHeight),
                juce::Justification::centredRight, true);
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;

    return true;
}

/** Leftmost column with any ink. */
int inkLeft (const juce::Image& image)
{
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return x;

    return image.getWidth();
}

int maxAlphaAbove (const juce::Image& image, int rowLimit)
{
    int alpha = 0;

    for (int y = 0; y < rowLimit; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            alpha = std::max (alpha, (int)image.getPixelAt (x, y).getAlpha());

    return alpha;
}

/** Share of the columns from `from` to the right edge that have ink in the row. */
double inkedShareOfRow (const juce::Image& image, int row, int from)
{
    int inked = 0;

    for (int x = from; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, row).getAlpha() > 0)
            ++inked;

    return (double)inked / (double)std::max (1, image.getWidth() - from);
}

//==============================================================================
/** A window-sized parent with the tag at the bottom right, the way the editor places it, and a
    private settings folder. The shared update check is held here as well, so the tests can hand
    it release lists directly. */
class VersionTagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = ondrel::test::makeFreshFolder ("versiontag");
        environment.set ("HOME", root.getChildFile ("home").getFullPathName());
        environment.set ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName());
        environment.unset (UpdateCheck::environmentVariable);

        parent.setBounds (0, 0, tagLeft + tagWidth, 40);
        parent.setVisible (true);
    }

    void TearDown() override
    {
        tag.reset();
        service.reset();

        environment.restore();
        root.deleteRecursively();
    }

    /** The product as the editor describes it; quiet keeps the service from reading or fetching
        anything, so only what the test applies is known. */
    static UpdateCheck::Product product (bool quiet)
    {
        UpdateCheck::Product p;
        p.name = "Ondrel Chorus";
        p.version = "0.5.2";
        p.maker = "Quorrel Audio";
        p.releaseListUrl = "http://127.0.0.1:1/unused.json";
        p.enabled = !quiet;
        return p;
    }

    void makeTag (bool quiet = true)
    {
        service = std::make_unique<juce::SharedResourcePointer<UpdateCheck>>();
        (*service)->begin (product (quiet));
        tag = std::make_unique<VersionTag> (product (quiet), tagFont(), juce::Colour (plainArgb),
                                            juce::Colour (noticeArgb),
                                            [this] (const juce::String& opened) { openedLinks.add (opened); });
        tag->setBounds (tagLeft, tagTop, tagWidth, tagHeight);
        parent.addAndMakeVisible (*tag);
    }

    UpdateCheck& check() { return (*service).get(); }

    /** The component that gets the mouse at x in the tag's coordinates, halfway down the tag. */
    juce::Component* mouseTargetAt (int x)
    {
        return parent.getComponentAt (juce::Point<int> (tagLeft + x, tagTop + tagHeight / 2));
    }

    void click (bool dragged) { tag->mouseUp (mouseEventOn (*tag, dragged)); }

    juce::File root;
    juce::Component parent;
    std::unique_ptr<juce::SharedResourcePointer<UpdateCheck>> service;
    std::unique_ptr<VersionTag> tag;
    juce::StringArray openedLinks;

    ondrel::test::ScopedEnvironment environment;
};

const juce::Colour restingNotice = juce::Colour (noticeArgb).withAlpha (VersionTag::restingNoticeAlpha);

TEST_F (VersionTagTest, PlainVersionLetsTheMouseThrough)
{
    makeTag();

    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.5.2", juce::Colour (plainArgb))));
    const auto textLeft = inkLeft (snapshotOf (*tag));
    ASSERT_LT (textLeft, tagWidth);

    for (const int x : {textLeft + 3, tagWidth - 2, 10})
        EXPECT_EQ (mouseTargetAt (x), &parent) << x;

    EXPECT_TRUE (tag->getTooltip().isEmpty());
}

TEST_F (VersionTagTest, NoticeWithLinkAppearsWithinASecondAndTakesTheMouseOnlyNearTheText)
{
    makeTag();
    check().apply (listWith ("0.6.0", juce::String (link)));

    const auto applied = Clock::now();
    ASSERT_TRUE (pumpUntil ([&] { return tag->getTooltip().isNotEmpty(); }, 3000));
    EXPECT_LE (std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - applied).count(), 1300);

    const auto shown = snapshotOf (*tag);
    EXPECT_TRUE (samePixels (shown, expectedText ("v0.6.0 available", restingNotice)));
    EXPECT_EQ (tag->getTooltip(), "A newer version is available. Click to open the downloads page.");
    EXPECT_TRUE (tag->getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // Over the text and just left of it the tag answers (and with it its tooltip and cursor);
    // the empty rest of the label does not hide what lies beneath.
    const auto textLeft = inkLeft (shown);
    ASSERT_GT (textLeft, 20);
    EXPECT_EQ (mouseTargetAt (textLeft + 10), tag.get());
    EXPECT_EQ (mouseTargetAt (tagWidth - 1), tag.get());
    EXPECT_EQ (mouseTargetAt (textLeft - 2), tag.get());
    EXPECT_EQ (mouseTargetAt (textLeft - 10), &parent);
    EXPECT_EQ (mouseTargetAt (5), &parent);
}

TEST_F (VersionTagTest, AListTakenOnTheChecksThreadReachesTheTagThroughTheMessageLoop)
{
    // As a fetch does: the list is applied on another thread, and the tag, which does not
    // poll, hears of it from the check's change message alone.
    makeTag();
    std::thread fetch ([this] { check().apply (listWith ("0.6.0", juce::String (link))); });
    fetch.join();
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.5.2", juce::Colour (plainArgb))));

    ASSERT_TRUE (pumpUntil ([&] { return tag->getTooltip().isNotEmpty(); }, 3000));
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.6.0 available", restingNotice)));

    // A tag gone before the message arrives is simply not told.
    check().apply (listWith ("0.7.0", juce::String (link)));
    tag.reset();
    pumpUntil ([] { return false; }, 50);
}

TEST_F (VersionTagTest, HoverBrightensAndUnderlinesTheNotice)
{
    makeTag();
    check().apply (listWith ("0.6.0", juce::String (link)));
    tag->showCheckResult();
    const auto resting = snapshotOf (*tag);
    const auto textLeft = inkLeft (resting);
    const auto underlineRow = (int)(tagHeight * 0.5f + tagFont().getHeight() * 0.5f);
    ASSERT_LT (underlineRow, tagHeight);

    tag->mouseEnter (mouseEventOn (*tag, false));
    const auto hovered = snapshotOf (*tag);

    EXPECT_LE (maxAlphaAbove (resting, underlineRow), 205);
    EXPECT_GT (maxAlphaAbove (hovered, underlineRow), 205);
    EXPECT_GT (inkedShareOfRow (hovered, underlineRow, textLeft + 1), 0.95);
    EXPECT_LT (inkedShareOfRow (resting, underlineRow, textLeft + 1), 0.05);

    tag->mouseExit (mouseEventOn (*tag, false));
    EXPECT_TRUE (samePixels (snapshotOf (*tag), resting));
}

TEST_F (VersionTagTest, ClickOpensTheLinkButADragDoesNot)
{
    makeTag();
    check().apply (listWith ("0.6.0", juce::String (link)));
    tag->showCheckResult();

    click (true);
    EXPECT_TRUE (openedLinks.isEmpty());

    click (false);
    EXPECT_EQ (openedLinks.joinIntoString (" "), link);
}

TEST_F (VersionTagTest, OnlyHttpAndHttpsLinksAreEverOpened)
{
    struct Case
    {
        const char* download;
        bool opens;
    };

    const Case cases[] = {
        {"https://example.com/downloads", true},
        {"HTTP://EXAMPLE.COM/downloads?from=0.5.2&os=linux", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/release.zip", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"https:///etc/passwd", false},
        {"https:example.com", false},
        {"/usr/bin/xterm", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.download);
        openedLinks.clear();
        makeTag();
        check().apply (listWith ("0.6.0", juce::String (c.download)));
        tag->showCheckResult();

        click (false);
        EXPECT_EQ (openedLinks.size(), c.opens ? 1 : 0);
        EXPECT_EQ (VersionTag::isOpenableLink (c.download), c.opens);

        // A link that will not be opened is not offered either: no tooltip, no hand, the
        // mouse passes through, while the notice itself still shows.
        EXPECT_EQ (tag->getTooltip().isNotEmpty(), c.opens);
        EXPECT_EQ (mouseTargetAt (tagWidth - 5), c.opens ? static_cast<juce::Component*> (tag.get()) : &parent);
        EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.6.0 available", restingNotice)));

        tag.reset();
        service.reset();
    }
}

TEST_F (VersionTagTest, TheLinkIsTakenOnlyWithANewVersion)
{
    makeTag();
    check().apply (listWith ("0.6.0", juce::String ("https://example.com/first")));
    tag->showCheckResult();

    check().apply (listWith ("0.6.0", juce::String ("https://example.com/second")));
    pumpUntil ([] { return false; }, 1200); // the check's change message has long arrived
    click (false);

    check().apply (listWith ("0.7.0", juce::String ("https://example.com/second")));
    tag->showCheckResult();
    click (false);

    EXPECT_EQ (openedLinks.joinIntoString (" "), "https://example.com/first https://example.com/second");
}

TEST_F (VersionTagTest, HoveredNoticeFollowsTheCheckToNoLinkAndBackToPlain)
{
    makeTag();
    check().apply (listWith ("0.6.0", juce::String (link)));
    tag->showCheckResult();
    tag->mouseEnter (mouseEventOn (*tag, false));

    // A newer list without a link: shown, but nothing left to hover or click.
    check().apply (listWith ("0.7.0", std::nullopt));
    tag->showCheckResult();
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.7.0 available", restingNotice)));
    EXPECT_TRUE (tag->getTooltip().isEmpty());
    EXPECT_TRUE (tag->getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_EQ (mouseTargetAt (tagWidth - 5), &parent);

    check().apply (listWith ("0.5.2", juce::String (link)));
    tag->showCheckResult();
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.5.2", juce::Colour (plainArgb))));
    EXPECT_TRUE (tag->getTooltip().isEmpty());
    EXPECT_EQ (mouseTargetAt (tagWidth - 5), &parent);

    click (false);
    EXPECT_TRUE (openedLinks.isEmpty());
}

//==============================================================================
class VersionTagWithSettingsTest : public VersionTagTest
{
protected:
    void writeCache (const juce::String& list)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (UpdateCheck::getSettingsFile ("Quorrel Audio"), options);
        settings.setValue ("lastAttempt", juce::String (juce::Time::currentTimeMillis() - hourMs));
        settings.setValue ("list", list);
        ASSERT_TRUE (settings.save());
    }
};

TEST_F (VersionTagWithSettingsTest, CachedNoticeShowsOnTheFirstPaint)
{
    if (!UpdateCheck::isBuiltIn())
        GTEST_SKIP() << "this build has no update check";

    writeCache (listWith ("0.6.0", juce::String (link)));
    makeTag (false);

    EXPECT_FALSE (check().isThreadRunning());
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.6.0 available", restingNotice)));
    EXPECT_FALSE (tag->getTooltip().isEmpty());
}

TEST_F (VersionTagWithSettingsTest, SwitchedOffCheckShowsThePlainVersion)
{
    writeCache (listWith ("0.6.0", juce::String (link)));

    // A build without the check must look the same even when the product asks for it.
    std::vector<bool> quiet{true};

    if (!UpdateCheck::isBuiltIn())
        quiet.push_back (false);

    for (const bool switchedOff : quiet)
    {
        makeTag (switchedOff);

        EXPECT_FALSE (check().isThreadRunning());
        EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.5.2", juce::Colour (plainArgb))));
        EXPECT_EQ (mouseTargetAt (tagWidth - 5), &parent);

        tag.reset();
        service.reset();
    }
}

TEST_F (VersionTagWithSettingsTest, FreshListReachesTheTag)
{
    if (!UpdateCheck::isBuiltIn())
        GTEST_SKIP() << "this build has no update check";

    const auto list = root.getChildFile ("releases.json");
    ASSERT_TRUE (list.replaceWithText (listWith ("0.6.0", juce::String (link))));
    setenv (UpdateCheck::environmentVariable, juce::URL (list).toString (false).toRawUTF8(), 1);

    makeTag (false);
    ASSERT_TRUE (pumpUntil ([&] { return tag->getTooltip().isNotEmpty(); }, 3000));
    EXPECT_TRUE (samePixels (snapshotOf (*tag), expectedText ("v0.6.0 available", restingNotice)));
}

//==============================================================================
TEST_F (VersionTagTest, DefaultOpenerPassesTheLinkAsOneArgumentWithoutAShell)
{
    // A stand-in for the desktop's opener that records what it was given.
    const auto bin = root.getChildFile ("bin");
    const auto record = root.getChildFile ("opened");
    const auto injected = root.getChildFile ("injected");
    ASSERT_TRUE (bin.createDirectory());
    const auto opener = bin.getChildFile ("xdg-open");
    const auto script = "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + record.getFullPathName() + "'\n";
    ASSERT_TRUE (opener.replaceWithText (script, false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    environment.set ("PATH", bin.getFullPathName() + ":/usr/bin:/bin");

    // Shell syntax in downloaded text must stay text.
    const auto target = injected.getFullPathName();
    juce::StringArray hostile{"https://example.com/$(touch${IFS}" + target + ")",
                              "https://example.com/`touch${IFS}" + target + "`",
                              "https://example.com/\"$(touch${IFS}" + target + ")\";'x"};
    VersionTag::openInBrowser ("file:///etc/passwd");

    for (const auto& text : hostile)
    {
        ASSERT_TRUE (VersionTag::isOpenableLink (text));
        VersionTag::openInBrowser (text);
    }

    const auto recorded = [&]
    {
        juce::StringArray lines;
        lines.addLines (record.loadFileAsString());
        lines.removeEmptyStrings();
        lines.sort (false);
        return lines;
    };

    ASSERT_TRUE (pumpUntil ([&] { return recorded().size() >= hostile.size(); }, 5000));
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    juce::StringArray expected;

    for (const auto& text : hostile)
        expected.add ("1|" + text);

    expected.sort (false);
    EXPECT_EQ (recorded().joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_FALSE (injected.exists());
}
} // namespace
