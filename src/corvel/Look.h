// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

/** The drawing vocabulary every editor surface shares: one embedded typeface family in four
    weights, text placed by its baseline, and the rounded card panels. Keeping all text and
    panels on these few calls is what keeps the whole window in one style. */
namespace corvel::look
{
/** The four embedded Readex Pro weights; the value is the index of the face in the
    embedded resource table. */
enum class Weight
{
    extraLight = 0,
    light = 1,
    regular = 2,
    medium = 3
};

/** The shared typeface for a weight. The first call (from any thread) creates all four
    faces at once; every later call returns the same objects. A face that cannot be
    read from its embedded bytes falls back to the default sans-serif face. Any thread. */
juce::Typeface::Ptr face (Weight weight);

/** How many typefaces `face` has created in this process: 0 before its first call, 4 once
    that call has returned, and never more. For checks that the faces are made once.
    Any thread. */
int typefacesCreated() noexcept;

/** A font of the given weight whose point height (em size) is `size` pixels, with
    `tracking` extra space after every glyph as a fraction of `size` (0 for none; a
    non-finite value counts as none). Cheap: the typeface is shared. Any thread. */
juce::Font font (float size, Weight weight, float tracking);

/** Draws `text` as one line with its baseline at `y`, anchored at `x` by the horizontal
    part of `justification`: left (the text starts at x), right (the last glyph ends at
    x; the letter space after it is not counted) or horizontally centred. Uses the
    context's current colour. Message thread. */
void drawTextAt (juce::Graphics& g, const juce::String& text, const juce::Font& font, float x, float y,
                 juce::Justification justification);

/** Colours handed to `drawPanel`; only `text` (the body text colour) is read there. */
struct Theme
{
    juce::Colour text{0xffeee7e3};
};

/** The card: soft drop shadow, faint vertical sheen, hairline border, top highlight and,
    when `label` is not empty, a caption in the theme's text colour. The last argument is
    unused; it keeps call sites that pass a scale unchanged. Leaves the context's colour
    changed. Message thread. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const Theme& theme, const juce::String& label,
                float = 1.0f);

/** The house teal. */
extern const juce::Colour quorrelTeal;
} // namespace corvel::look
