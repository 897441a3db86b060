// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorModel.h"

#include "processor/OndrelChorusProcessor.h"

namespace ondrel
{
EditorModel EditorModel::of (OndrelChorusProcessor& processor)
{
    // Filled in member order; the lambda keeps a reference to the processor, so each call reads
    // the current count.
    return {processor.apvts, processor.publishedValues(), [&processor] { return processor.settingReplacements(); }};
}
} // namespace ondrel
