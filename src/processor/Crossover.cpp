#include "processor/Crossover.h"

#include <cmath>

namespace ondrel
{
namespace
{
    constexpr float glideTimeSeconds = 0.03f;
    constexpr float snapHz = 0.01f;
    constexpr float lowestSplitHz = 20.0f;
    constexpr float topFraction = 0.45f; // of the sample rate
} // namespace

std::array<float, 3> Crossover::clampSplits (const std::array<float, 3>& u, float fs) noexcept
{
    const float top = topFraction * fs;
    std::array<float, 3> f {};
    f[0] = u[0] < lowestSplitHz ? lowestSplitHz : std::min (u[0], 0.25f * top);
    f[1] = u[1] < minRatio * f[0] ? minRatio * f[0] : std::min (u[1], 0.5f * top);
    f[2] = u[2] < minRatio * f[1] ? minRatio * f[1] : std::min (u[2], top);
    return f;
}

void Crossover::prepare (double fs, const std::array<float, 3>& splitsHz)
{
    sampleRate = (float) fs;
    const juce::dsp::ProcessSpec spec { fs, 512, 2 };

    for (auto* f : { &split1Filter, &split2Filter, &split3Filter, &lowAllpass2, &lowAllpass3, &bodyAllpass3 })
    {
        f->prepare (spec);
        f->reset();
    }
    for (auto* f : { &split1Filter, &split2Filter, &split3Filter })
        f->setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    for (auto* f : { &lowAllpass2, &lowAllpass3, &bodyAllpass3 })
        f->setType (juce::dsp::LinkwitzRileyFilterType::allpass);

    const auto coeff = (float) (1.0 - std::exp (-(double) glideInterval / (glideTimeSeconds * fs)));
    for (size_t k = 0; k < splitGlide.size(); ++k)
        splitGlide[k] = { splitsHz[k], splitsHz[k], coeff, snapHz };

    splitTick = 0;
    updates = 0;
    applyCutoffs();
}

void Crossover::setTargets (const std::array<float, 3>& splitsHz) noexcept
{
    for (size_t k = 0; k < splitGlide.size(); ++k)
        splitGlide[k].target = splitsHz[k];
}

void Crossover::glide() noexcept
{
    bool moved = false;
    for (auto& g : splitGlide)
    {
        if (g.current != g.target)
        {
            moved = true;
            g.current += (g.target - g.current) * g.coeff;
            if (std::abs (g.target - g.current) < g.snap)
                g.current = g.target;
        }
    }
    if (moved)
        applyCutoffs();
}

void Crossover::applyCutoffs() noexcept
{
    applied = clampSplits ({ splitGlide[0].current, splitGlide[1].current, splitGlide[2].current }, sampleRate);
    split1Filter.setCutoffFrequency (applied[0]);
    split2Filter.setCutoffFrequency (applied[1]);
    lowAllpass2.setCutoffFrequency (applied[1]);
    split3Filter.setCutoffFrequency (applied[2]);
    lowAllpass3.setCutoffFrequency (applied[2]);
    bodyAllpass3.setCutoffFrequency (applied[2]);
    ++updates;
}
} // namespace ondrel
