# SPDX-License-Identifier: GPL-3.0-or-later
# The factory presets through the built VST3 and LV2, hosted by the framework. Shares the
# hosting build of JUCE and our parameter layout built against it (host.cmake) with the host
# tests, for
# the values and texts a host sees.
add_executable(presets_host_test hosts/presets_host_test.cpp support/TestMain.cpp)
target_include_directories(presets_host_test PRIVATE . "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(presets_host_test PRIVATE ondrel_params_host GTest::gtest ondrel_warnings)
add_dependencies(presets_host_test OndrelChorus_VST3 OndrelChorus_LV2)
target_compile_definitions(presets_host_test PRIVATE
    ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
    ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
    ONDREL_LV2_URI="${ONDREL_LV2_URI}")
gtest_discover_tests(presets_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS host)
