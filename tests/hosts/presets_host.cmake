# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets through the built VST3 and LV2, hosted by the framework. Shares the
# hosting build of JUCE (host.cmake) with the host tests, and reads the values and texts a
# host sees from the engine's parameter table and store.
add_executable(presets_host_test hosts/presets_host_test.cpp support/TestMain.cpp)
target_include_directories(presets_host_test PRIVATE . "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(presets_host_test PRIVATE ondrel_engine ondrel_juce_host GTest::gtest ondrel_warnings)
add_dependencies(presets_host_test OndrelChorus_VST3 OndrelChorus_LV2)
target_compile_definitions(presets_host_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}")
gtest_discover_tests(presets_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS host)
