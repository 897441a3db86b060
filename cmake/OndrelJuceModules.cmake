# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles the JUCE modules we use into one static library with one consistent set of
# options, so that the plug-in, the tests, the benchmark and the tools share a single
# compile of the framework. Consumers get JUCE's include paths and our option
# definitions through the library's interface.
#
# ondrel_add_juce_library(<name> [DEFINITIONS <defs...>])
function(ondrel_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    # The update check is the only thing of ours that speaks HTTP: a build without it links
    # no HTTP library (the framework's URL class then has only its own plain sockets, which
    # nothing calls).
    if(ONDREL_UPDATE_CHECK)
        set(curl JUCE_USE_CURL=1 JUCE_LOAD_CURL_SYMBOLS_LAZILY=0)
    else()
        set(curl JUCE_USE_CURL=0)
    endif()
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::ONDREL_CODECS)
    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            ${curl}
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_USE_FLAC=1
            JUCE_USE_OGGVORBIS=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_MODAL_LOOPS_PERMITTED=0
            JucePlugin_Name="${ONDREL_PRODUCT_NAME}"
            JucePlugin_Build_Standalone=1
            ${ARG_DEFINITIONS}
        INTERFACE
            $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
    # The framework's arithmetic reaches the output too (a parameter's range turns the
    # stored value into the one the processor reads). On targets with fused multiply-add
    # (arm64) its compiler may fuse where the code does not ask: round each step as
    # written, as on x86-64, whose baseline has no fused multiply-add (so nothing changes there).
    if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${name} PRIVATE -ffp-contract=off)
    endif()
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
    # JUCE's module targets pull in system libraries through pkg-config (curl, freetype,
    # alsa...); JUCE links those only for targets it creates itself, so add them here.
    set_target_properties(${name} PROPERTIES JUCE_NEEDS_CURL ${ONDREL_UPDATE_CHECK})
    _juce_link_optional_libraries(${name})
endfunction()

# JACK for the Standalone: the framework opens the JACK library when it lists the audio
# systems, so nothing new is linked and a machine without JACK still runs ALSA. The flag
# matters only to the audio-devices module's own source (no header reads it), so it is set
# there and every other compile stays as it was.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

ondrel_add_juce_library(ondrel_juce DEFINITIONS JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0)
