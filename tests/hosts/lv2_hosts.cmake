# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 as hosts drive it: its entry points called directly (any features, run lengths,
# late ports, saved states), and the LV2 hosts Debian ships besides Ardour and jalv
# (FFmpeg, lv2file, GStreamer) rendering files that must equal ondrel-render's.
add_executable(lv2_host_test hosts/lv2_host_test.cpp)
target_link_libraries(lv2_host_test PRIVATE ondrel_test_main ondrel_warnings X11 ${CMAKE_DL_LIBS})
target_include_directories(lv2_host_test BEFORE PRIVATE "${CMAKE_BINARY_DIR}/lv2-headers")
add_dependencies(lv2_host_test OndrelChorus_LV2 OndrelChorus_LV2_UI ondrel-render)
target_compile_definitions(lv2_host_test PRIVATE
    ONDREL_LV2_BINARY="$<TARGET_FILE:OndrelChorus_LV2>"
    ONDREL_LV2_UI_BINARY="$<TARGET_FILE:OndrelChorus_LV2_UI>"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}"
    ONDREL_RENDER_TOOL="$<TARGET_FILE:ondrel-render>")
gtest_discover_tests(lv2_host_test TEST_FILTER "Lv2Entry.*" DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 LABELS host)
gtest_discover_tests(lv2_host_test TEST_FILTER "Debian/Lv2Hosts.*" DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 LABELS lv2hosts)
# The window embedded as hosts embed it needs an X display: a virtual one, one test at a
# time (xvfb-run -a can pick the same display for two at once). The tests open one window
# after another; -noreset keeps the server from resetting when the last one has closed,
# which the next one's connection could meet on a busy machine.
find_program(ONDREL_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME lv2_window_opening
    COMMAND "${ONDREL_XVFB_RUN}" -a -s "-screen 0 1280x1024x24 -noreset"
            "$<TARGET_FILE:lv2_host_test>" "--gtest_filter=Lv2Window.*")
set_tests_properties(lv2_window_opening PROPERTIES TIMEOUT 300 LABELS host RESOURCE_LOCK xvfb)
