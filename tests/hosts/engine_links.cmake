# SPDX-License-Identifier: GPL-3.0-or-later
# The engine's binaries (an engine test program, the metadata tool, the LV2 plug-in
# binary, the benchmark) carry nothing of the window (no X11, font or HTTP library, none of
# the framework's GUI or plug-in classes), measured against a program with the window.
set(engine_binaries "$<TARGET_FILE:dsp_test>" "$<TARGET_FILE:ondrel-lv2-metadata>" "$<TARGET_FILE:OndrelChorus_LV2>")
if(ONDREL_BUILD_BENCH)
    list(APPEND engine_binaries "$<TARGET_FILE:ondrel_bench>" "$<TARGET_FILE:ondrel_bench_count>")
endif()
add_test(NAME engine_binaries_carry_no_window
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/engine_links_check.sh" "$<TARGET_FILE:editor_test>" ${engine_binaries})
# It reads the shipped build's binaries: a check of built products, as the other host
# checks are, so the sanitizer builds (which make only the unit-test programs) leave it out.
set_tests_properties(engine_binaries_carry_no_window PROPERTIES LABELS host)

# The LV2's window holds the parameters only; the plug-in binary beside it runs the sound.
add_test(NAME lv2_window_binary_carries_no_signal_path
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/window_signal_path_check.sh" "$<TARGET_FILE:OndrelChorus_LV2>"
            "$<TARGET_FILE:OndrelChorus_LV2_UI>")
set_tests_properties(lv2_window_binary_carries_no_signal_path PROPERTIES LABELS host)
