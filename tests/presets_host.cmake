# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets through the built VST3 and LV2, hosted by the framework. Shares the
# hosting build of JUCE with the host tests; compiles our parameter layout against it for
# the values and texts a host sees.
if(NOT TARGET ondrel_juce_host)
    ondrel_add_juce_library(ondrel_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
endif()

add_executable(presets_host_test presets_host_test.cpp support/TestMain.cpp
    "${PROJECT_SOURCE_DIR}/src/parameters/Parameters.cpp"
    "${PROJECT_SOURCE_DIR}/src/parameters/NumberText.cpp")
target_include_directories(presets_host_test PRIVATE . "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(presets_host_test PRIVATE ondrel_juce_host GTest::gtest ondrel_warnings)
add_dependencies(presets_host_test OndrelChorus_VST3 OndrelChorus_LV2)
target_compile_definitions(presets_host_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}")
gtest_discover_tests(presets_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS host)
