// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parameters/Parameters.h"
#include "plugin/Lv2Ports.h"
#include "processor/ChorusEngine.h"

#include <lv2/core/lv2.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

// What the LV2's two binaries share in one process. The plug-in (DSP) binary and the
// window's binary are built apart and share no code at run time, only this plain layout:
// the plug-in's handle starts with it, and a window given the handle (instance access)
// reads it, never calls into the plug-in.
namespace ondrel::lv2
{
/** The running plug-in as a window in the same process sees it. The plug-in writes it
    (the published values from the audio thread, the parameter values from the thread
    that sets them); the window only reads. */
struct SharedView
{
    /** Changed whenever this layout changes, so a window never misreads another one. */
    static constexpr uint32_t layoutTag = 0x4f434c31; // "OCL1"

    uint32_t tag = layoutTag;
    PublishedValues published;
    /** The value the signal path runs with for each parameter (host order, plain). */
    std::array<std::atomic<float>, params::numParameters> current{};
    /** The host's port value for each parameter that the signal path last took (or
        passed over for a restored state's), NaN when the next run takes whatever the
        port holds. A port holding another value has news the plug-in has not run yet. */
    std::array<std::atomic<float>, params::numParameters> lastPort{};

    /** The view at the start of a handle from instance access, or null for one that is
        not ours. */
    static const SharedView* of (const void* handle) noexcept
    {
        const auto* view = static_cast<const SharedView*> (handle);
        return view != nullptr && view->tag == layoutTag ? view : nullptr;
    }
};

/** The host's feature of that URI among `features` (null-terminated, or null), or null. */
inline const LV2_Feature* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return *f;
    return nullptr;
}
} // namespace ondrel::lv2
