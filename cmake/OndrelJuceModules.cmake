# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles the JUCE modules we use, each module's source once, into two static libraries
# with one consistent set of options:
#
#   ondrel_juce_engine  juce_core, juce_events, juce_data_structures, juce_audio_basics,
#                       juce_audio_formats, juce_dsp: all the signal path, the parameters
#                       and the saved state need. No window, no font, no HTTP library.
#   ondrel_juce_gui     juce_graphics, juce_gui_basics, juce_gui_extra,
#                       juce_audio_processors, juce_audio_devices, juce_audio_utils, on top
#                       of the engine part. (The framework's AudioProcessor lives here: its
#                       module depends on the GUI modules.)
#
# Consumers get JUCE's include paths and our option definitions through the libraries'
# interfaces. A second GUI part with other options (the host tests' plug-in hosting)
# shares the engine part.

# The framework's modules are interface libraries that hand their sources to every target
# linking them. The engine part takes its modules' sources, and the modules then hand
# them to no one else: the GUI part, linking the GUI modules (which depend on the engine
# ones), compiles only its own.
set(ONDREL_JUCE_ENGINE_MODULES juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_dsp)
set(ONDREL_JUCE_GUI_MODULES juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_devices
    juce_audio_utils)

# Options every compile of the framework and of our code shares.
function(_ondrel_juce_common name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    # The update check is the only thing of ours that speaks HTTP, and it links libcurl
    # with the GUI part. The framework's URL class (juce_core, in the engine part) opens
    # libcurl only when one of its own transfers starts, so the engine's programs name no
    # HTTP library. A build without the check has only the framework's own plain sockets,
    # which nothing calls.
    if(ONDREL_UPDATE_CHECK)
        set(curl JUCE_USE_CURL=1 JUCE_LOAD_CURL_SYMBOLS_LAZILY=1)
    else()
        set(curl JUCE_USE_CURL=0)
    endif()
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
endfunction()

add_library(ondrel_juce_engine STATIC)
target_link_libraries(ondrel_juce_engine
    PRIVATE
        juce::juce_dsp
        juce::juce_data_structures
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::ONDREL_CODECS)
_ondrel_juce_common(ondrel_juce_engine)
if(ONDREL_UPDATE_CHECK AND TARGET juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
    # libcurl's header, for the lazily opened library's types; nothing is linked.
    target_include_directories(ondrel_juce_engine PRIVATE
        $<TARGET_PROPERTY:juce::pkgconfig_JUCE_CURL_LINUX_DEPS,INTERFACE_INCLUDE_DIRECTORIES>)
endif()
foreach(module IN LISTS ONDREL_JUCE_ENGINE_MODULES)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    target_sources(ondrel_juce_engine PRIVATE ${sources})
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "")
endforeach()

# ondrel_add_juce_gui_library(<name> [DEFINITIONS <defs...>])
function(ondrel_add_juce_gui_library name)
    cmake_parse_arguments(ARG "" "" "DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_gui_extra
        PUBLIC
            ondrel_juce_engine)
    _ondrel_juce_common(${name} DEFINITIONS ${ARG_DEFINITIONS})
    # JUCE's module targets pull in system libraries through pkg-config (freetype,
    # alsa...); JUCE links the optional ones only for targets it creates itself, so add
    # them here: libcurl for the update check's own transfers, which call it directly.
    set_target_properties(${name} PROPERTIES JUCE_NEEDS_CURL ${ONDREL_UPDATE_CHECK})
    _juce_link_optional_libraries(${name})
endfunction()

# JACK for the Standalone: the framework opens the JACK library when it lists the audio
# systems, so nothing new is linked and a machine without JACK still runs ALSA. The flag
# matters only to the audio-devices module's own source (no header reads it), so it is set
# there and every other compile stays as it was.
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

# The plug-in hosting switches matter to the processors module alone.
ondrel_add_juce_gui_library(ondrel_juce_gui DEFINITIONS JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0)
