// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/CommandLine.h"

#include <iosfwd>

namespace ondrel::render
{
/** Runs a parsed command line: help, list, generate, render or state only. Returns the
    exit status; output goes to `out`, and an error is one line on `err`. Message thread. */
int execute (const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal = false);
} // namespace ondrel::render
