# SPDX-License-Identifier: GPL-3.0-or-later
# The host validation sweep: the built VST3 and LV2 driven through the framework's hosting
# over sample rates, block sizes, layouts and signals. It shares the hosting build of
# JUCE with the host tests.
if(NOT TARGET ondrel_juce_host)
    ondrel_add_juce_gui_library(ondrel_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

add_executable(sweep_host_test hosts/sweep_host_test.cpp support/TestMain.cpp)
target_include_directories(sweep_host_test PRIVATE .)
target_link_libraries(sweep_host_test PRIVATE ondrel_juce_host GTest::gtest ondrel_warnings)
add_dependencies(sweep_host_test OndrelChorus_VST3 OndrelChorus_LV2)
target_compile_definitions(sweep_host_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}")
gtest_discover_tests(sweep_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
