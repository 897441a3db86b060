# SPDX-License-Identifier: GPL-3.0-or-later
# The Standalone program as a user starts it: without a display, and on a virtual display
# with a private JACK server on the dummy driver (ports listed, sound through it). Slow
# beside the unit tests, so with the real hosts in the daw label and in its own.
if(TARGET OndrelChorus_Standalone)
    add_test(NAME standalone_runs_on_jack
        COMMAND xvfb-run -a -s "-screen 0 1280x800x24" "${CMAKE_CURRENT_SOURCE_DIR}/hosts/standalone_check.sh"
            "$<TARGET_FILE:OndrelChorus_Standalone>" "${CMAKE_BINARY_DIR}/test-output/standalone-window.png")
    set_tests_properties(standalone_runs_on_jack PROPERTIES
        LABELS "daw;standalone" TIMEOUT 120 RESOURCE_LOCK xvfb)
endif()

# The window's parts without a display: its audio settings and its state files. It runs
# the plug-in as the Standalone program does, so it compiles the window and the plug-in's
# entry itself.
add_executable(standalone_test unit/plugin/standalone_test.cpp
    "${PROJECT_SOURCE_DIR}/src/plugin/StandaloneWindow.cpp"
    "${PROJECT_SOURCE_DIR}/src/plugin/PluginEntry.cpp")
target_link_libraries(standalone_test PRIVATE ondrel_test_main ondrel_warnings)
gtest_discover_tests(standalone_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
