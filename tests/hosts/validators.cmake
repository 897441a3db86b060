# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in validators hosts' developers use: pluginval at strictness 10 on the VST3 and
# the LV2 (its window tests on a virtual display, one at a time with the other tests that
# open windows), and the VST3 SDK's validator with its extended tests. They are built
# apart from the project and sit in shared/tools beside the checkout; without them the
# tests are skipped, which CI counts as a failure. Each run takes some 15 seconds.
set(ONDREL_VALIDATOR_TOOLS "${PROJECT_SOURCE_DIR}/../shared/tools")
set(_ondrel_vst3_bundle "${CMAKE_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>/VST3/${ONDREL_PRODUCT_NAME}.vst3")
add_test(NAME pluginval_vst3
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/validators_check.sh" "${ONDREL_VALIDATOR_TOOLS}" pluginval-vst3
            "${_ondrel_vst3_bundle}")
add_test(NAME pluginval_lv2
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/validators_check.sh" "${ONDREL_VALIDATOR_TOOLS}" pluginval-lv2
            "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "${ONDREL_LV2_URI}")
set_tests_properties(pluginval_vst3 pluginval_lv2 PROPERTIES LABELS validators TIMEOUT 300 RESOURCE_LOCK xvfb)
add_test(NAME vst3_validator
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/hosts/validators_check.sh" "${ONDREL_VALIDATOR_TOOLS}" vst3-validator
            "${_ondrel_vst3_bundle}")
set_tests_properties(vst3_validator PROPERTIES LABELS validators TIMEOUT 120)
