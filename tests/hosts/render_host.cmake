# SPDX-License-Identifier: GPL-3.0-or-later
# The render tool and the built plug-ins are one processor: render_host_test renders the
# same input through ondrel-render and through the VST3 and LV2 hosted by the framework.
# It needs the hosting build of JUCE that host.cmake sets up, and the engine's parameter
# store for the normalised values a VST3 host sends. The Windows build has no LV2: there it
# sets up a hosting build for VST3 alone and compares the Windows tool with the Windows VST3.
if(WIN32 AND NOT TARGET ondrel_juce_host)
    ondrel_add_juce_gui_library(ondrel_juce_host DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=0)
    # The image libraries, as the shipped GUI part has them (cmake/OndrelWindows.cmake).
    target_link_libraries(ondrel_juce_host PUBLIC PkgConfig::ONDREL_WINDOWS_IMAGES)
endif()
if(TARGET ondrel_juce_host AND TARGET OndrelChorus_VST3 AND (WIN32 OR TARGET OndrelChorus_LV2))
    add_executable(render_host_test hosts/render_host_test.cpp support/TestMain.cpp)
    target_include_directories(render_host_test PRIVATE . "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(render_host_test PRIVATE ondrel_engine ondrel_juce_host GTest::gtest ondrel_warnings)
    set(_ondrel_vst3_bundle "${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3")
    if(WIN32)
        # The framework's VST3 host on Windows opens the plug-in's module itself, not its
        # bundle folder. Under Wine this machine's files are on drive Z:.
        add_dependencies(render_host_test OndrelChorus_VST3 ondrel-render)
        target_compile_definitions(render_host_test PRIVATE
            ONDREL_VST3_BUNDLE="${ONDREL_TEST_DRIVE}${_ondrel_vst3_bundle}/Contents/x86_64-win/${ONDREL_PRODUCT_NAME}.vst3"
            ONDREL_RENDER_TOOL="${ONDREL_TEST_DRIVE}$<TARGET_FILE:ondrel-render>")
        add_test(NAME render_host_test COMMAND render_host_test --gtest_brief=1)
        set_tests_properties(render_host_test PROPERTIES TIMEOUT 600)
    else()
        # ondrel-render is defined in tools/, after the tests; both forms below resolve late.
        add_dependencies(render_host_test OndrelChorus_VST3 OndrelChorus_LV2 ondrel-render)
        target_compile_definitions(render_host_test PRIVATE
            ONDREL_VST3_BUNDLE="${_ondrel_vst3_bundle}"
            ONDREL_LV2_BUNDLE="$<TARGET_FILE_DIR:OndrelChorus_LV2>"
            ONDREL_LV2_URI="${ONDREL_LV2_URI}"
            ONDREL_RENDER_TOOL="$<TARGET_FILE:ondrel-render>")
        gtest_discover_tests(render_host_test DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
    endif()
endif()
