// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2's window: lv2ui_descriptor, an X11 UI embedding the plug-in's editor in the
// host's window. It is a binary of its own beside the plug-in's: a host that never opens
// the window never loads it.
//
// The editor works on a parameter holder of the window's own, with no signal path: its
// parameters are the host's control ports. A change in the window goes to the host
// through the write function (with touch gestures where the host offers them), so the
// host's own controls, automation recording and undo follow it, and the host's changes
// come back as port events. With instance access the editor reads the running plug-in's
// meters and phases straight from the view at the start of the plug-in's handle
// (Lv2Shared.h); without it they stay at rest and everything else still works.
#include "editor/EditorModel.h"
#include "editor/OndrelChorusEditor.h"
#include "plugin/Lv2Shared.h"
#include "processor/ParameterHolder.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace juce
{
// The framework's Linux message loop, one message at a time (juce_events).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ondrel::lv2
{
namespace
{
    // The framework's message manager and shared objects, held first and let go last.
    struct FrameworkUser
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
    };

    class Window final : private FrameworkUser,
                         private juce::Component,
                         private juce::ComponentListener,
                         private juce::AudioProcessorListener
    {
    public:
        Window (LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn, void* parent, const LV2UI_Resize* resizeIn,
                const LV2UI_Touch* touchIn, const SharedView* viewIn, const LV2_URID_Map* mapIn, float scale,
                LV2UI_Widget* widget)
            : model{holder.apvts, viewIn != nullptr ? viewIn->published : atRest,
                    [this] { return holder.settingReplacements(); }},
              write (writeIn), controller (controllerIn), resizeFeature (resizeIn), touch (touchIn), running (viewIn),
              map (mapIn)
        {
            for (auto* p : holder.getParameters())
                parameters.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));

            editor = std::make_unique<OndrelChorusEditor> (model);
            // The host's idle call runs the editor's tick (idle()): a timer of the framework's
            // would wake its timer thread and post a message for every tick besides.
            editor->stopTimer();
            setOpaque (true);
            addAndMakeVisible (*editor);
            editor->setScaleFactor (scale);
            setSize (editorArea().getWidth(), editorArea().getHeight());
            editor->addComponentListener (this);
            holder.addListener (this);

            addToDesktop (0, parent);
            *widget = getWindowHandle();
            setVisible (true);
            requestHostResize();
            lastTick = juce::Time::getMillisecondCounterHiRes();
        }

        ~Window() override
        {
            holder.removeListener (this);
            editor->removeComponentListener (this);
            editor.reset();
        }

        /** The host's news of a port: a parameter's value moves its control. */
        void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            const int index = parameterOfPort (port);
            if (index < 0 || format != 0 || size != sizeof (float) || buffer == nullptr)
                return;
            float value = 0.0f;
            std::memcpy (&value, buffer, sizeof value);
            if (!std::isfinite (value))
                return;
            hostValue[(size_t)index] = value;
            auto* p = parameters[(size_t)index];
            const float normalised = p->convertTo0to1 (value);
            if (normalised == p->getValue())
                return;
            const juce::ScopedValueSetter<bool> fromHostNow (fromHost, true);
            p->setValueNotifyingHost (normalised);
        }

        /** The host asks for another size. */
        int hostResize (int width, int height)
        {
            const juce::ScopedValueSetter<bool> fromHostNow (hostResizing, true);
            setSize (width, height);
            return 0;
        }

        /** The host's idle call: the window's messages (painting, mouse) and, at most
            tickHz times a second, the editor's tick. */
        int idle()
        {
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }
            if (const auto now = juce::Time::getMillisecondCounterHiRes(); now - lastTick >= tickIntervalMs)
            {
                lastTick = now;
                if (running != nullptr && !runningTaken)
                    takeRunningValues();
                editor->timerCallback();
            }
            return 0;
        }

    private:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

        void resized() override
        {
            if (editor != nullptr && editor->isResizable())
            {
                const juce::ScopedValueSetter<bool> fromHostNow (hostResizing, true);
                const auto area = editor->getLocalArea (this, getLocalBounds());
                editor->setBoundsConstrained ({area.getWidth(), area.getHeight()});
            }
        }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized && !hostResizing)
                requestHostResize();
        }

        /** The editor's area in the window: its size times its scale. */
        juce::Rectangle<int> editorArea() const { return getLocalArea (editor.get(), editor->getLocalBounds()); }

        void requestHostResize()
        {
            const auto area = editorArea();
            setSize (area.getWidth(), area.getHeight());
            if (resizeFeature != nullptr && resizeFeature->ui_resize != nullptr)
                resizeFeature->ui_resize (resizeFeature->handle, area.getWidth(), area.getHeight());
        }

    public:
        /** The host's options: the display's scale (ui:scaleFactor) sizes the window. */
        uint32_t setOptions (const LV2_Options_Option* options)
        {
            if (const auto scale = scaleFactorIn (options, map); scale > 0.0f)
            {
                editor->setScaleFactor (scale);
                requestHostResize();
            }
            return LV2_OPTIONS_SUCCESS;
        }

        /** A ui:scaleFactor among `options` within reason, or 0. */
        static float scaleFactorIn (const LV2_Options_Option* options, const LV2_URID_Map* map)
        {
            if (options == nullptr || map == nullptr)
                return 0.0f;
            const auto key = map->map (map->handle, LV2_UI__scaleFactor);
            const auto floatType = map->map (map->handle, LV2_ATOM__Float);
            for (auto o = options; o->key != 0 || o->value != nullptr; ++o)
                if (o->key == key && o->type == floatType && o->size == sizeof (float) && o->value != nullptr)
                {
                    float scale = 0.0f;
                    std::memcpy (&scale, o->value, sizeof scale);
                    return std::isfinite (scale) && scale >= 0.25f && scale <= 8.0f ? scale : 0.0f;
                }
            return 0.0f;
        }

    private:
        // A change in the window: to the host, as the port's plain value.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
        {
            if (fromHost || !juce::isPositiveAndBelow (index, (int)parameters.size()))
                return;
            const float value = parameters[(size_t)index]->convertFrom0to1 (normalised);
            write (controller, firstParameter + (uint32_t)index, sizeof (float), 0, &value);
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            gesture (index, true);
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            gesture (index, false);
        }

        void gesture (int index, bool grabbed)
        {
            if (touch != nullptr && touch->touch != nullptr && juce::isPositiveAndBelow (index, (int)parameters.size()))
                touch->touch (touch->handle, firstParameter + (uint32_t)index, grabbed);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        // With instance access, once: the host has sent its port values by the first tick.
        // Where the plug-in runs with another value (a restored state the host's ports do
        // not know of, as in a 0.5.2 session), the window takes the plug-in's and tells the
        // host, so its controls show what sounds. A rounding step apart is the same value. A
        // port the host has moved since the plug-in last ran (stopped, or not yet run) holds
        // the newer value: the plug-in takes it at its next run. The meters and phases need
        // no tick of their own: the editor reads them from the view itself.
        void takeRunningValues()
        {
            runningTaken = true;
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                if (!std::isnan (hostValue[i]) && hostValue[i] != running->lastPort[i].load())
                    continue;
                auto* p = parameters[i];
                const auto& range = p->getNormalisableRange();
                const float runningValue = running->current[i].load();
                if (std::abs (runningValue - p->convertFrom0to1 (p->getValue())) > 1.0e-5f * (range.end - range.start))
                    p->setValueNotifyingHost (p->convertTo0to1 (runningValue));
            }
        }

        ParameterHolder holder;
        // What the editor shows of the audio without instance access: at rest.
        const PublishedValues atRest;
        // Before the editor, which works on it.
        const EditorModel model;
        std::vector<juce::RangedAudioParameter*> parameters;
        // The last value of each port the host sent (NaN until it sends one).
        std::vector<float> hostValue =
            std::vector<float> (params::numParameters, std::numeric_limits<float>::quiet_NaN());
        std::unique_ptr<OndrelChorusEditor> editor;
        static constexpr double tickIntervalMs = 1000.0 / OndrelChorusEditor::tickHz;
        // When the editor last ticked (the framework's millisecond counter).
        double lastTick = 0.0;
        bool runningTaken = false;
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Resize* resizeFeature;
        const LV2UI_Touch* touch;
        const SharedView* running;
        const LV2_URID_Map* map;
        bool fromHost = false, hostResizing = false;
    };

    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* uri, const char*, LV2UI_Write_Function write,
                              LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        const auto* parent = findFeature (features, LV2_UI__parent);
        if (uri == nullptr || std::strcmp (uri, pluginUri) != 0 || write == nullptr || widget == nullptr ||
            parent == nullptr || parent->data == nullptr)
            return nullptr;
        const auto data = [features] (const char* feature) -> void*
        {
            const auto* f = findFeature (features, feature);
            return f != nullptr ? f->data : nullptr;
        };
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        try
        {
            const auto* map = static_cast<const LV2_URID_Map*> (data (LV2_URID__map));
            const float scale =
                Window::scaleFactorIn (static_cast<const LV2_Options_Option*> (data (LV2_OPTIONS__options)), map);
            return new Window (
                write, controller, parent->data, static_cast<const LV2UI_Resize*> (data (LV2_UI__resize)),
                static_cast<const LV2UI_Touch*> (data (LV2_UI__touch)), SharedView::of (data (LV2_INSTANCE_ACCESS_URI)),
                map, scale > 0.0f ? scale : 1.0f, widget);
        }
        catch (...)
        {
            return nullptr;
        }
    }

    const LV2UI_Idle_Interface idleInterface{[] (LV2UI_Handle ui) { return static_cast<Window*> (ui)->idle(); }};
    const LV2UI_Resize resizeInterface{nullptr, [] (LV2UI_Feature_Handle ui, int width, int height)
                                       { return static_cast<Window*> (ui)->hostResize (width, height); }};

    const LV2_Options_Interface optionsInterface{[] (LV2_Handle, LV2_Options_Option*) -> uint32_t
                                                 { return LV2_OPTIONS_SUCCESS; },
                                                 [] (LV2_Handle ui, const LV2_Options_Option* options)
                                                 { return static_cast<Window*> (ui)->setOptions (options); }};

    const void* extensionData (const char* uri)
    {
        if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
            return &optionsInterface;
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    }

    const LV2UI_Descriptor uiDescriptor{
        uiUri,
        instantiate,
        [] (LV2UI_Handle ui) { delete static_cast<Window*> (ui); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        { static_cast<Window*> (ui)->portEvent (port, size, format, buffer); },
        extensionData,
    };
} // namespace
} // namespace ondrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? &ondrel::lv2::uiDescriptor : nullptr;
}
