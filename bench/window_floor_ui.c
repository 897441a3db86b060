// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the plug-in's window that draws nothing: an empty X11 window of the
// editor's size, which drains its events when the host calls idle. A host's CPU share
// with it open is what any X11 plug-in window costs in that host before it paints a pixel
// (for jalv: suil's X11 embedding and GTK's frame clock), the floor under our own window's
// figure. Built into a bundle of its own beside the real plug-in binary (see CMakeLists).

#include <lv2/ui/ui.h>

#include <X11/Xlib.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// The editor's size at 100 % (OndrelChorusEditor::windowWidth and windowHeight).
enum
{
    floorWidth = 996,
    floorHeight = 570
};

typedef struct
{
    Display* display;
    Window window;
} Floor;

static LV2UI_Handle instantiate (const LV2UI_Descriptor* descriptor, const char* uri, const char* bundle,
                                 LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                 const LV2_Feature* const* features)
{
    (void)descriptor;
    (void)uri;
    (void)bundle;
    (void)write;
    (void)controller;
    Window parent = 0;
    const LV2UI_Resize* resize = NULL;
    for (int i = 0; features[i] != NULL; ++i)
    {
        if (strcmp (features[i]->URI, LV2_UI__parent) == 0)
            parent = (Window)(uintptr_t)features[i]->data;
        else if (strcmp (features[i]->URI, LV2_UI__resize) == 0)
            resize = (const LV2UI_Resize*)features[i]->data;
    }
    Display* display = parent != 0 ? XOpenDisplay (NULL) : NULL;
    if (display == NULL)
        return NULL;

    Floor* floor = (Floor*)calloc (1, sizeof *floor);
    if (floor == NULL)
    {
        XCloseDisplay (display);
        return NULL;
    }
    floor->display = display;
    floor->window = XCreateSimpleWindow (display, parent, 0, 0, floorWidth, floorHeight, 0, 0, 0x0d0f13);
    XMapWindow (display, floor->window);
    XFlush (display);
    if (resize != NULL)
        resize->ui_resize (resize->handle, floorWidth, floorHeight);
    *widget = (LV2UI_Widget)(uintptr_t)floor->window;
    return floor;
}

static void cleanup (LV2UI_Handle handle)
{
    Floor* floor = (Floor*)handle;
    XDestroyWindow (floor->display, floor->window);
    XCloseDisplay (floor->display);
    free (floor);
}

static int idle (LV2UI_Handle handle)
{
    Floor* floor = (Floor*)handle;
    while (XPending (floor->display) > 0)
    {
        XEvent event;
        XNextEvent (floor->display, &event);
    }
    return 0;
}

static const LV2UI_Idle_Interface idleInterface = {idle};

static const void* extensionData (const char* uri)
{
    return strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : NULL;
}

static const LV2UI_Descriptor descriptor = {ONDREL_LV2_URI ":UI", instantiate, cleanup, NULL, extensionData};

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
