# SPDX-License-Identifier: GPL-3.0-or-later
# The arm64 build (scripts/cross-arm64.sh) checked from this one, under user-mode
# emulation: its render tool against this build's over a table of settings, byte for byte,
# and its unit-test programs. Label arm64; scripts/test.sh runs the label in CI or with
# ONDREL_ARM64=1, after the cross build. Without the arm64 build the checks skip.
set(ONDREL_ARM64_BUILD_DIR "${PROJECT_SOURCE_DIR}/build-arm64" CACHE PATH "The arm64 cross build the arm64 checks use")
set(_ondrel_arm64_check "${CMAKE_CURRENT_SOURCE_DIR}/hosts/arm64_check.sh")

add_test(NAME arm64_render_tool_matches_bit_for_bit
    COMMAND bash "${_ondrel_arm64_check}" render $<TARGET_FILE:ondrel-render> "${ONDREL_ARM64_BUILD_DIR}")
set_tests_properties(arm64_render_tool_matches_bit_for_bit PROPERTIES LABELS arm64 TIMEOUT 1800)

file(STRINGS "${CMAKE_CURRENT_SOURCE_DIR}/arm64-programs.txt" _ondrel_arm64_programs REGEX "^[a-z_0-9]+( .+)?$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/arm64-programs.txt")
foreach(line IN LISTS _ondrel_arm64_programs)
    string(REGEX MATCH "^[a-z_0-9]+" program "${line}")
    string(REGEX REPLACE "^[a-z_0-9]+ *" "" filter "${line}")
    set(filter_argument)
    if(filter)
        set(filter_argument "--gtest_filter=${filter}")
    endif()
    add_test(NAME arm64_${program}
        COMMAND bash "${_ondrel_arm64_check}" unit "${ONDREL_ARM64_BUILD_DIR}/tests/${program}" ${filter_argument})
    set_tests_properties(arm64_${program} PROPERTIES LABELS arm64 TIMEOUT 1800)
endforeach()

# The arm64 Debian package, built from a directory of its own like the native one.
add_test(NAME arm64_package_deb
    COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/hosts/arm64_package_check.sh" "${PROJECT_SOURCE_DIR}"
            "${PROJECT_BINARY_DIR}-package-arm64" "${PROJECT_VERSION}" $<TARGET_FILE:ondrel-render>)
set_tests_properties(arm64_package_deb PROPERTIES LABELS "arm64;package" TIMEOUT 2400)
