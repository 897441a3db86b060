// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ondrel::test
{
/** What a drawing call asked for: every filled shape with its colour and bounds (strokes
    arrive as filled outlines, rectangles as rectangles) and every glyph with its font,
    colour and baseline position. */
struct Recording
{
    struct Shape
    {
        juce::Colour colour; // transparent black for a gradient
        bool gradient = false;
        juce::Rectangle<float> bounds;
        bool isRect = false;
    };

    struct Glyph
    {
        int number; // glyph index in the font
        juce::Colour colour;
        juce::Font font;
        juce::Point<float> position; // baseline origin
    };

    std::vector<Shape> shapes;
    std::vector<Glyph> glyphs;

    /** The shapes filled in exactly this colour. */
    std::vector<Shape> shapesIn (juce::Colour c) const
    {
        std::vector<Shape> found;
        for (const auto& s : shapes)
            if (!s.gradient && s.colour == c)
                found.push_back (s);
        return found;
    }
};

/** A software renderer that also writes down what was drawn, so drawing code can be
    checked for what it asked for rather than for anti-aliased pixels. It still draws into
    its image. */
class RecordingGraphics : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit RecordingGraphics (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    Recording recording;

    void setFill (const juce::FillType& fill) override
    {
        current = fill;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void saveState() override
    {
        saved.push_back (current);
        juce::LowLevelGraphicsSoftwareRenderer::saveState();
    }

    void restoreState() override
    {
        if (!saved.empty())
        {
            current = saved.back();
            saved.pop_back();
        }
        juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        recording.shapes.push_back ({colour(), current.isGradient(), path.getBoundsTransformed (t), false});
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        recording.shapes.push_back ({colour(), current.isGradient(), r, true});
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        recording.shapes.push_back ({colour(), current.isGradient(), r.toFloat(), true});
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        recording.glyphs.push_back ({glyphNumber, colour(), getFont(), {t.getTranslationX(), t.getTranslationY()}});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }

private:
    juce::Colour colour() const { return current.isColour() ? current.colour : juce::Colour(); }

    juce::FillType current;
    std::vector<juce::FillType> saved;
};
} // namespace ondrel::test
