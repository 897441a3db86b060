# SPDX-License-Identifier: GPL-3.0-or-later
# The user's manual's plots are measured on the real processor by a small program
# (docs/tools/ManualData.cpp) and drawn by scripts/manual-pictures.sh.
# Built with the tests, which check that the pictures can be made; packages leave it out.
if(TARGET ondrel_render AND ONDREL_BUILD_TESTS)
    add_executable(ondrel-manual-data docs/tools/ManualData.cpp)
    target_link_libraries(ondrel-manual-data PRIVATE ondrel_render ondrel_warnings)
    set_target_properties(ondrel-manual-data PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/docs")
endif()

if(TARGET ondrel-manual-data)
    add_test(NAME manual_pictures
        COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/manual_pictures_check.sh" "${PROJECT_SOURCE_DIR}"
                "$<TARGET_FILE:ondrel-render>" "$<TARGET_FILE:ondrel-manual-data>")
    set_tests_properties(manual_pictures PROPERTIES TIMEOUT 600 LABELS docs)
endif()
