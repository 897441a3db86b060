// SPDX-License-Identifier: GPL-3.0-or-later
// What a restore costs the thread that calls it (normally the host's message thread), for
// our own block and for hostile blocks of about 1 MB, each of which the restore refuses:
// an entity hiding deep nesting, attribute runs, element runs, deep nesting, one long
// comment. Reports milliseconds per restore; and what a save costs (it reads its block
// back before handing it over).
#include "parameters/ParameterStore.h"
#include "state/SavedState.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr size_t megabyte = 1 << 20;

std::string repeated (const std::string& piece, size_t bytes)
{
    std::string text;
    text.reserve (bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

std::string attributeRun (size_t bytes)
{
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "a" + std::to_string (i) + "=\"\" ";
    return text;
}

juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int)text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock hostile (int kind)
{
    const std::string root = "<OndrelChorus>", end = "</OndrelChorus>";
    switch (kind)
    {
    case 1:
        return blockAround (root + "&" + repeated ("<a>", megabyte) + ";" + end);
    case 2:
        return blockAround (root + "<PARAM id=\"mix\" value=\"0.1\" " + attributeRun (megabyte) + "/>" + end);
    case 3:
        return blockAround (root + repeated ("<a/>", megabyte) + end);
    case 4:
        return blockAround (root + repeated ("<a>", megabyte) + end);
    case 5:
        return blockAround (root + "<!--" + repeated ("<a>", megabyte) + "-->" + end);
    default:
    {
        ondrel::params::ParameterStore store;
        ondrel::state::StoreState saved;
        juce::MemoryBlock own;
        saved.save (store, own);
        return own;
    }
    }
}

void restoreState (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto block = hostile ((int)state.range (0));
    ondrel::params::ParameterStore store;
    ondrel::state::StoreState restored;
    for (auto _ : state)
        restored.restore (store, block.getData(), (int)block.getSize());
    state.counters["bytes"] = (double)block.getSize();
}

void saveState (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ondrel::params::ParameterStore store;
    ondrel::state::StoreState saved;
    juce::MemoryBlock block;
    for (auto _ : state)
        saved.save (store, block);
    state.counters["bytes"] = (double)block.getSize();
}
} // namespace

BENCHMARK (saveState)->Unit (benchmark::kMicrosecond);
BENCHMARK (restoreState)
    ->ArgName ("block")
    ->Arg (0) // our own
    ->Arg (1) // entity hiding nesting
    ->Arg (2) // attribute run
    ->Arg (3) // element run
    ->Arg (4) // deep nesting
    ->Arg (5) // one long comment
    ->Unit (benchmark::kMillisecond);
