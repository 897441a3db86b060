# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (scripts/cross-windows.sh) checked from this one under Wine: its
# render tool against this build's over a table of settings. Label windows. Without the
# Windows build the check skips, and a build configured without it allows that skip.
set(ONDREL_WINDOWS_BUILD_DIR "${PROJECT_SOURCE_DIR}/build-windows" CACHE PATH "The Windows cross build the windows check uses")
set(_ondrel_windows_render "${ONDREL_WINDOWS_BUILD_DIR}/tools/ondrel-render.exe")

add_test(NAME windows_render_tool_matches_linux
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_render_check.sh" $<TARGET_FILE:ondrel-render>
            "${_ondrel_windows_render}" "${CMAKE_BINARY_DIR}/test-output/windows-render")
set_tests_properties(windows_render_tool_matches_linux PROPERTIES LABELS windows TIMEOUT 900)
if(NOT EXISTS "${_ondrel_windows_render}")
    ondrel_allow_skips("^windows_render_tool_matches_linux$" "no Windows cross build (scripts/cross-windows.sh) beside this one")
endif()

# The installer (scripts/cross-windows.sh package) installed and uninstalled silently under
# Wine in a Wine folder of its own.
set(_ondrel_windows_package "${ONDREL_WINDOWS_BUILD_DIR}/${ONDREL_PRODUCT_NAME}-${PROJECT_VERSION}-win64")
add_test(NAME windows_installer_installs_and_uninstalls
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_installer_check.sh" "${_ondrel_windows_package}-setup.exe"
            "${_ondrel_windows_package}.zip" "${CMAKE_BINARY_DIR}/test-output/windows-installer")
set_tests_properties(windows_installer_installs_and_uninstalls PROPERTIES LABELS windows TIMEOUT 120)
if(NOT EXISTS "${_ondrel_windows_package}-setup.exe")
    ondrel_allow_skips("^windows_installer_installs_and_uninstalls$" "no Windows installer (scripts/cross-windows.sh package) beside this build")
endif()

# The double-precision maths of the signal path (tan, exp, pow) against this machine's C
# library, over every input that reaches them: the two builds' digests.
set(_ondrel_windows_digest "${ONDREL_WINDOWS_BUILD_DIR}/double_math_digest.exe")
add_test(NAME windows_double_maths_match_linux
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_maths_check.sh" $<TARGET_FILE:double_math_digest>
            "${_ondrel_windows_digest}")
set_tests_properties(windows_double_maths_match_linux PROPERTIES LABELS windows TIMEOUT 600)
if(NOT EXISTS "${_ondrel_windows_digest}")
    ondrel_allow_skips("^windows_double_maths_match_linux$" "no Windows cross build (scripts/cross-windows.sh) beside this one")
endif()

# The Windows build's unit-test programs (windows-programs.txt, each with its filter) and
# render_host_test, which hosts the Windows VST3 through the framework and renders what
# the Windows render tool renders, each run whole under Wine.
set(_ondrel_windows_check "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_check.sh")
file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/windows-programs.txt" _ondrel_windows_programs REGEX "^[a-z_0-9]+( .+)?$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/windows-programs.txt")
set(_ondrel_windows_test_names render_host_test)
foreach(line IN LISTS _ondrel_windows_programs)
    string(REGEX MATCH "^[a-z_0-9]+" program "${line}")
    string(REGEX REPLACE "^[a-z_0-9]+ *" "" filter "${line}")
    set(filter_argument)
    if(filter)
        set(filter_argument "--gtest_filter=${filter}")
    endif()
    # The golden renders' input has a tone from the C library's sine: the Windows build
    # renders the one this build's golden_test writes.
    set(golden_input)
    if(program STREQUAL golden_test)
        set(golden_input --golden-input $<TARGET_FILE:golden_test> "${CMAKE_BINARY_DIR}/test-output/windows-golden/input.f32")
    endif()
    add_test(NAME windows_${program}
        COMMAND bash "${_ondrel_windows_check}" ${golden_input} "${ONDREL_WINDOWS_BUILD_DIR}/tests/${program}.exe"
                ${filter_argument})
    set_tests_properties(windows_${program} PROPERTIES LABELS windows TIMEOUT 900)
    list(APPEND _ondrel_windows_test_names ${program})
endforeach()
add_test(NAME windows_render_host_test
    COMMAND bash "${_ondrel_windows_check}" "${ONDREL_WINDOWS_BUILD_DIR}/tests/render_host_test.exe")
set_tests_properties(windows_render_host_test PROPERTIES LABELS windows TIMEOUT 900)
if(NOT EXISTS "${ONDREL_WINDOWS_BUILD_DIR}")
    list(JOIN _ondrel_windows_test_names "|" _ondrel_windows_alternatives)
    ondrel_allow_skips("^windows_(${_ondrel_windows_alternatives})$" "no Windows cross build (scripts/cross-windows.sh) beside this one")
endif()

# The Windows VST3 in the Windows builds of the VST3 SDK's validator and of pluginval
# (strictness 10, its window tests on a virtual display), both under Wine. The validators
# are built apart from the project and sit in shared/tools beside the checkout, as the
# Linux ones do (validators.cmake). Some 35 seconds.
set(_ondrel_windows_vst3 "${ONDREL_WINDOWS_BUILD_DIR}/OndrelChorus_artefacts/Release/VST3/${ONDREL_PRODUCT_NAME}.vst3")
add_test(NAME windows_validators
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_validators_check.sh" "${PROJECT_SOURCE_DIR}/../shared/tools"
            "${_ondrel_windows_vst3}" "${CMAKE_BINARY_DIR}/test-output/windows-validators")
set_tests_properties(windows_validators PROPERTIES LABELS windows TIMEOUT 600 RESOURCE_LOCK xvfb)
if(NOT EXISTS "${_ondrel_windows_vst3}")
    ondrel_allow_skips("^windows_validators$" "no Windows VST3 (scripts/cross-windows.sh all) beside this build")
endif()

# The Windows Standalone under Wine on a virtual display with no audio device: its window
# opens, its settings land in the one folder of the maker's, and its close button ends it
# cleanly. Its picture is the manual's (scripts/manual-pictures.sh). Some 35 seconds.
set(_ondrel_windows_standalone "${ONDREL_WINDOWS_BUILD_DIR}/OndrelChorus_artefacts/Release/Standalone/${ONDREL_PRODUCT_NAME}.exe")
add_test(NAME windows_standalone_starts_and_quits
    COMMAND xvfb-run -a -s "-screen 0 1280x800x24" bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_standalone_check.sh"
            "${_ondrel_windows_standalone}" "${CMAKE_BINARY_DIR}/test-output/windows-standalone.png"
            "${CMAKE_BINARY_DIR}/test-output/windows-standalone" "${PROJECT_SOURCE_DIR}/docs/pictures/windows-standalone.png")
set_tests_properties(windows_standalone_starts_and_quits PROPERTIES LABELS windows TIMEOUT 300 RESOURCE_LOCK xvfb)
if(NOT EXISTS "${_ondrel_windows_standalone}")
    ondrel_allow_skips("^windows_standalone_starts_and_quits$" "no Windows Standalone (scripts/cross-windows.sh all) beside this build")
endif()

# The window as the Windows render tool draws it under Wine against this build's, at 100
# and 200 %: the same layout pixel for pixel outside the text, the same text within
# stated bounds (GDI's glyph outlines are hinted by other font metrics than FreeType's).
# Some 15 seconds.
add_test(NAME windows_editor_picture_matches_linux
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/windows_editor_picture_check.sh" $<TARGET_FILE:ondrel-render>
            "${_ondrel_windows_render}" "${CMAKE_BINARY_DIR}/test-output/windows-editor-picture")
set_tests_properties(windows_editor_picture_matches_linux PROPERTIES LABELS windows TIMEOUT 300)
if(NOT EXISTS "${_ondrel_windows_render}")
    ondrel_allow_skips("^windows_editor_picture_matches_linux$" "no Windows cross build (scripts/cross-windows.sh) beside this one")
endif()
