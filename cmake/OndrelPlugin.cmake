# SPDX-License-Identifier: GPL-3.0-or-later
# The plug-in formats: thin wrappers around ondrel_ui. Codes, bundle id, category and
# LV2 URI are permanent: hosts key saved sessions on them.
set(ONDREL_LV2_URI "https://quorrel.audio/plugins/ondrel-chorus")

# The LV2 is our own format entry (below); the framework wraps the others.
set(ONDREL_FORMATS VST3 Standalone)
if(APPLE)
    list(APPEND ONDREL_FORMATS AU)
endif()

juce_add_plugin(OndrelChorus
    PRODUCT_NAME "${ONDREL_PRODUCT_NAME}"
    COMPANY_NAME "${ONDREL_COMPANY_NAME}"
    COMPANY_WEBSITE "${ONDREL_HOMEPAGE}"
    COMPANY_EMAIL "${ONDREL_CONTACT}"
    DESCRIPTION "${ONDREL_DESCRIPTION}"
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
target_link_libraries(OndrelChorus PUBLIC ondrel_ui PRIVATE ondrel_warnings)

# Where the built bundles land, for the install script and the host tests.
set(ONDREL_ARTEFACTS_DIR "${CMAKE_CURRENT_BINARY_DIR}/OndrelChorus_artefacts/$<CONFIG>")

# Windows hosts load VST3 only: no LV2 there.
if(NOT WIN32)
# The LV2: our own entry points around the engine and the editor, so every parameter is a
# control port and any host can run it. Two binaries, as LV2 intends: the plug-in
# (src/plugin/Lv2Plugin.cpp) on the engine alone, so a host that never opens the window
# loads nothing of it, and the window (src/plugin/Lv2Ui.cpp) with the editor. Its
# metadata comes from the parameter table: ondrel-lv2-metadata writes the bundle's Turtle
# files after each link, without loading the plug-in (a cross build runs it under its
# emulator).
set(ONDREL_LV2_BUNDLE_DIR "${ONDREL_ARTEFACTS_DIR}/LV2/${ONDREL_PRODUCT_NAME}.lv2")
add_library(OndrelChorus_LV2 MODULE src/plugin/Lv2Plugin.cpp)
target_link_libraries(OndrelChorus_LV2 PRIVATE ondrel_engine ondrel_warnings)
add_library(OndrelChorus_LV2_UI MODULE src/plugin/Lv2Ui.cpp)
target_link_libraries(OndrelChorus_LV2_UI PRIVATE ondrel_ui ondrel_warnings)
# The LV2 headers are the system's (lv2-dev), found ahead of the copy that comes with the
# framework's sources: a folder of the build holding only a link to them goes first.
find_path(ONDREL_LV2_INCLUDE_DIR lv2/core/lv2.h REQUIRED)
file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/lv2-headers")
file(CREATE_LINK "${ONDREL_LV2_INCLUDE_DIR}/lv2" "${CMAKE_CURRENT_BINARY_DIR}/lv2-headers/lv2" SYMBOLIC)
foreach(binary OndrelChorus_LV2 OndrelChorus_LV2_UI)
    target_compile_definitions(${binary} PRIVATE ONDREL_LV2_URI="${ONDREL_LV2_URI}")
    target_include_directories(${binary} BEFORE PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/lv2-headers")
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        # Every symbol resolved at link time: a host reports a missing one only when loading.
        target_link_options(${binary} PRIVATE "LINKER:--no-undefined")
    endif()
    set_target_properties(${binary} PROPERTIES
        PREFIX "lib"
        LIBRARY_OUTPUT_DIRECTORY "${ONDREL_LV2_BUNDLE_DIR}")
endforeach()
# The plug-in binary keeps the name of 0.5.2's one binary, which sessions and manifests
# name.
set_target_properties(OndrelChorus_LV2 PROPERTIES OUTPUT_NAME "${ONDREL_PRODUCT_NAME}")
set_target_properties(OndrelChorus_LV2_UI PROPERTIES OUTPUT_NAME "${ONDREL_PRODUCT_NAME} UI")
add_dependencies(OndrelChorus_LV2 OndrelChorus_LV2_UI)

add_executable(ondrel-lv2-metadata tools/lv2-metadata/Main.cpp)
target_link_libraries(ondrel-lv2-metadata PRIVATE ondrel_engine ondrel_warnings)
target_compile_definitions(ondrel-lv2-metadata PRIVATE ONDREL_LV2_URI="${ONDREL_LV2_URI}")
add_dependencies(OndrelChorus_LV2 ondrel-lv2-metadata)
# A changed generator relinks the bundle, so its files are written again.
set_property(TARGET OndrelChorus_LV2 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:ondrel-lv2-metadata>)
add_custom_command(TARGET OndrelChorus_LV2 POST_BUILD
    COMMAND ondrel-lv2-metadata "$<TARGET_FILE_DIR:OndrelChorus_LV2>" "$<TARGET_FILE_NAME:OndrelChorus_LV2>"
            "$<TARGET_FILE_NAME:OndrelChorus_LV2_UI>"
    VERBATIM)
endif()

# Each plug-in library exports its format's entry points and nothing else. Hidden
# visibility keeps our code and the framework's inside; the version scripts also keep in
# the standard library's template instances and unique objects, which its headers mark
# for export. So two builds of the plug-in in one host bind nothing of each other's, and
# the LV2 unloads when the host closes it.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    foreach(format VST3 LV2 LV2_UI)
        string(TOLOWER "${format}" name)
        string(REPLACE "_" "" name "${name}")
        set(exports "${PROJECT_SOURCE_DIR}/src/plugin/${name}.exports")
        target_link_options(OndrelChorus_${format} PRIVATE "LINKER:--version-script=${exports}")
        set_property(TARGET OndrelChorus_${format} APPEND PROPERTY LINK_DEPENDS "${exports}")
    endforeach()
endif()
