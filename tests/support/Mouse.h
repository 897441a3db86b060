// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ondrel::test
{
/** A mouse event on `component` as the framework delivers one to it, from the desktop's
    main pointer: at `at` in the component's coordinates, the button pressed at `downAt`,
    the `clicks`-th click in a row, with `mods` (buttons and keys) held. It counts as
    dragged when the pointer has left the point it was pressed at. Message thread. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> at, juce::Point<float> downAt,
                                    int clicks = 1, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            downAt,
            now,
            clicks,
            at != downAt};
}
} // namespace ondrel::test
