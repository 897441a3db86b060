# SPDX-License-Identifier: GPL-3.0-or-later
# The render tool and the built plug-ins are one processor: render_host_test renders the
# same input through ondrel-render and through the VST3 and LV2 hosted by the framework.
# It needs the hosting build of JUCE that host.cmake sets up, and the engine's parameter
# store for the normalised values a VST3 host sends.
if(TARGET ondrel_juce_host AND TARGET OndrelChorus_VST3 AND TARGET OndrelChorus_LV2)
    add_executable(render_host_test hosts/render_host_test.cpp support/TestMain.cpp)
    target_include_directories(render_host_test PRIVATE . "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(render_host_test PRIVATE ondrel_engine ondrel_juce_host GTest::gtest ondrel_warnings)
    # ondrel-render is defined in tools/, after the tests; both forms below resolve late.
    add_dependencies(render_host_test OndrelChorus_VST3 OndrelChorus_LV2 ondrel-render)
    target_compile_definitions(render_host_test PRIVATE
        ONDREL_VST3_BUNDLE="${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3"
        ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
        ONDREL_LV2_URI="${ONDREL_LV2_URI}"
        ONDREL_RENDER_TOOL="$<TARGET_FILE:ondrel-render>")
    gtest_discover_tests(render_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
