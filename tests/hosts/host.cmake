# SPDX-License-Identifier: GPL-3.0-or-later
# The host tests load the built plug-ins through JUCE's own VST3 and LV2 hosting, which
# needs the framework's GUI part compiled with hosting switched on: a second GUI part on
# the same engine part, for the host test programs only. Those that work out the values
# and texts a host sends use the engine library (the parameter table and store) with it.
ondrel_add_juce_gui_library(ondrel_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)

add_executable(host_test hosts/host_test.cpp support/TestMain.cpp)
target_include_directories(host_test PRIVATE . "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(host_test PRIVATE ondrel_juce_host GTest::gtest ondrel_warnings)
add_dependencies(host_test OndrelChorus_VST3 OndrelChorus_LV2)
target_compile_definitions(host_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}")
gtest_discover_tests(host_test TEST_FILTER "-*.Editor*" DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)

# Opening the editor embeds the plug-in's own window, which needs an X display: those tests
# run on a virtual one, one at a time (xvfb-run -a can pick the same display for two at once).
find_program(ONDREL_XVFB_RUN xvfb-run REQUIRED)
set_target_properties(host_test PROPERTIES CROSSCOMPILING_EMULATOR "${ONDREL_XVFB_RUN};-a")
gtest_discover_tests(host_test TEST_FILTER "*.Editor*" DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 600 RESOURCE_LOCK xvfb)

# lilv, as LV2 hosts use it, must read the bundle's metadata without errors or warnings,
# with every factory preset (the render tool lists them), and the LV2 project's own
# validator must find nothing wrong in it.
add_test(NAME lv2info_reads_bundle
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/lv2info_check.sh" "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "${ONDREL_LV2_URI}"
            "$<TARGET_FILE:ondrel-render>")
add_test(NAME lv2_validate_bundle
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/lv2_validate_check.sh" "$<TARGET_FILE_DIR:OndrelChorus_LV2>")
set_tests_properties(lv2info_reads_bundle lv2_validate_bundle PROPERTIES LABELS host)

# What the plug-in binaries export, and that the LV2 unloads.
add_test(NAME plugin_binaries_export_only_entry_points
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/binary_exports_check.sh" "$<TARGET_FILE:OndrelChorus_VST3>"
            "$<TARGET_FILE:OndrelChorus_LV2>")
set_tests_properties(plugin_binaries_export_only_entry_points PROPERTIES LABELS host)
