# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in formats: thin wrappers around ondrel_ui. Codes, bundle id, category and
# LV2 URI are permanent: hosts key saved sessions on them.
set(ONDREL_LV2_URI "https://quorrel.audio/plugins/ondrel-chorus")

set(ONDREL_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND ONDREL_FORMATS AU)
endif()

juce_add_plugin(OndrelChorus
    PRODUCT_NAME "${ONDREL_PRODUCT_NAME}"
    COMPANY_NAME "${ONDREL_COMPANY_NAME}"
    COMPANY_WEBSITE "https://quorrel.audio"
    COMPANY_EMAIL "support@quorrel.audio"
    DESCRIPTION "Four-band multiband chorus"
    BUNDLE_ID "audio.quorrel.ondrelchorus"
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE Qorl
    PLUGIN_CODE Ochs
    FORMATS ${ONDREL_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Modulation
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "${ONDREL_LV2_URI}"
    NEEDS_CURL ${ONDREL_UPDATE_CHECK}
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(OndrelChorus PRIVATE src/plugin/PluginEntry.cpp)

# The Standalone program has a window and entry point of our own (src/plugin/StandaloneApp.cpp,
# StandaloneWindow.cpp):
# an audio effect's settings without MIDI, a load dialog that lists saved states, and a
# one-line message instead of a crash when there is no display.
target_sources(OndrelChorus_Standalone PRIVATE src/plugin/StandaloneApp.cpp src/plugin/StandaloneWindow.cpp)
target_compile_definitions(OndrelChorus_Standalone PRIVATE
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
# Debian's JUCE ignores LV2URI above and would write a relative URI into the manifest.
target_compile_definitions(OndrelChorus PUBLIC JucePlugin_LV2URI="${ONDREL_LV2_URI}")
target_link_libraries(OndrelChorus PUBLIC ondrel_ui PRIVATE ondrel_warnings)

# The framework's LV2 step writes the bundle's metadata after every link; ours runs right
# after it (POST_BUILD commands run in the order they are added) and completes it: preset
# descriptions, the parameters' switch and units, and the declarations lv2_validate asks
# for. tools/lv2-metadata/Main.cpp says what and why; tests/lv2_bundle_check.sh keeps it so.
add_executable(ondrel-lv2-metadata tools/lv2-metadata/Main.cpp)
target_link_libraries(ondrel-lv2-metadata PRIVATE ondrel_dsp ondrel_warnings)
add_dependencies(OndrelChorus_LV2 ondrel-lv2-metadata)
# A changed step relinks the bundle, so both metadata steps run again.
set_property(TARGET OndrelChorus_LV2 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:ondrel-lv2-metadata>)
add_custom_command(TARGET OndrelChorus_LV2 POST_BUILD
    COMMAND ondrel-lv2-metadata "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "${ONDREL_LV2_URI}"
    VERBATIM)

# Where the built bundles land, for the install script and the host tests.
set(ONDREL_ARTEFACTS_DIR "${CMAKE_CURRENT_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>")

# Each plug-in library exports its format's entry points and nothing else. Hidden
# visibility keeps our code and the framework's inside; the version scripts also keep in
# the standard library's template instances and unique objects, which its headers mark
# for export. So two builds of the plug-in in one host bind nothing of each other's, and
# the LV2 unloads when the host closes it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(format VST3 LV2)
        string(TOLOWER "${format}" name)
        set(exports "${PROJECT_SOURCE_DIR}/src/plugin/${name}.exports")
        target_link_options(OndrelChorus_${format} PRIVATE "LINKER:--version-script=${exports}")
        set_property(TARGET OndrelChorus_${format} APPEND PROPERTY LINK_DEPENDS "${exports}")
    endforeach()
endif()
