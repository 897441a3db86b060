# SPDX-License-Identifier: GPL-3.0-or-later
# Real hosts: headless Ardour exports and jalv with the plug-in's window. Slow, so in
# their own label; CI runs them with everything else.
add_executable(daw_test hosts/daw_test.cpp)
target_include_directories(daw_test PRIVATE .)
target_link_libraries(daw_test PRIVATE ondrel_test_main ondrel_warnings)
add_dependencies(daw_test OndrelChorus_VST3 OndrelChorus_LV2 ondrel-render)
target_compile_definitions(daw_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}"
    ONDREL_RENDER_TOOL="$<TARGET_FILE:ondrel-render>"
    ONDREL_DAW_SCRIPTS="${CMAKE_CURRENT_SOURCE_DIR}/hosts/daw")
# One Ardour at a time, and nothing else beside it: they share nothing, but on two busy
# cores Ardour times out, crashes and exports silence more often.
gtest_discover_tests(daw_test DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 LABELS daw RUN_SERIAL TRUE)

# jalv with the plug-in's own window, on a virtual display; the screenshot lands beside
# the other test pictures.
add_test(NAME jalv_shows_the_plugin_window
    COMMAND xvfb-run -a -s "-screen 0 1280x800x24" "${CMAKE_CURRENT_SOURCE_DIR}/hosts/jalv_window_check.sh"
        "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "${ONDREL_LV2_URI}" "${CMAKE_BINARY_DIR}/test-output/jalv-window.png")
set_tests_properties(jalv_shows_the_plugin_window PROPERTIES LABELS daw TIMEOUT 120 RESOURCE_LOCK xvfb)

# The window and jalv through the ports, both ways: a drag on a knob reaches jalv's control
# port, a control value jalv sets moves the knob; and the window grows with jalv's (the
# screen holds it at 150 %). jalv runs several times; -noreset keeps the server from
# resetting when one has quit, which the next one's first call could meet.
add_test(NAME jalv_window_and_ports_follow_each_other
    COMMAND xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "${CMAKE_CURRENT_SOURCE_DIR}/hosts/jalv_ui_check.sh"
        "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "${ONDREL_LV2_URI}" "${CMAKE_BINARY_DIR}/test-output/jalv-ui"
        "${CMAKE_CURRENT_SOURCE_DIR}/fixtures/ardour-0.5.2/plugins/191/state1")
set_tests_properties(jalv_window_and_ports_follow_each_other PROPERTIES LABELS daw TIMEOUT 180 RESOURCE_LOCK xvfb)
