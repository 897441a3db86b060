# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and distribution packages. `cmake --install` puts the plug-in formats, the
# two programs, the desktop entry, the icons, the manual pages and the licences under
# CMAKE_INSTALL_PREFIX; `cpack` makes a Debian package and a .tar.gz of the same tree.
# scripts/package.sh does both from a build directory of its own, configured the way
# distributions want it: without the update check, tests or benchmark.

# The layout below is the Linux one (hosts' plug-in folders, desktop entry, manual pages).
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(ONDREL_PACKAGE_NAME ondrel-chorus)

set(_ondrel_packaging "${PROJECT_SOURCE_DIR}/packaging")
set(_ondrel_generated "${PROJECT_BINARY_DIR}/packaging")
set(_ondrel_doc "share/doc/${ONDREL_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${_ondrel_generated}")

# Hosts look for system-wide plug-ins here (not in the multiarch library folder). The
# bundles keep the names the build gives them: a VST3 bundle's binary must carry its name.
install(DIRECTORY "${ONDREL_ARTEFACTS_DIR}/LV2/${ONDREL_PRODUCT_NAME}.lv2" DESTINATION lib/lv2
        USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${ONDREL_ARTEFACTS_DIR}/VST3/${ONDREL_PRODUCT_NAME}.vst3" DESTINATION lib/vst3
        USE_SOURCE_PERMISSIONS)
install(PROGRAMS "${ONDREL_ARTEFACTS_DIR}/Standalone/${ONDREL_PRODUCT_NAME}" DESTINATION bin
        RENAME ${ONDREL_PACKAGE_NAME})
if(TARGET ondrel-render)
    install(TARGETS ondrel-render RUNTIME DESTINATION bin)
endif()

# CPACK_STRIP_FILES strips only what install(TARGETS) installs; the framework builds the
# formats itself, so their binaries are stripped here, in the installed copies.
# (A cross build's own strip: the build machine's does not know the target's binaries.)
if(CMAKE_STRIP)
    set(ONDREL_STRIP "${CMAKE_STRIP}")
else()
    find_program(ONDREL_STRIP NAMES strip)
endif()
install(CODE "set(ONDREL_STRIP \"${ONDREL_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP AND ONDREL_STRIP)
        set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB_RECURSE _binaries "${_root}/lib/lv2/*.so" "${_root}/lib/vst3/*.so")
        # ondrel-render is stripped already, but keeps the compiler's note section.
        list(APPEND _binaries "${_root}/bin/ondrel-chorus" "${_root}/bin/ondrel-render")
        foreach(_binary IN LISTS _binaries)
            execute_process(COMMAND "${ONDREL_STRIP}" --strip-unneeded --remove-section=.comment
                                    --remove-section=.note "${_binary}")
        endforeach()
    endif()
]])

# Files made at build time: compressed manual pages and changelogs (as Debian wants them:
# gzip -9n, no name or time stamp inside) and the icon's bitmap sizes.
find_program(ONDREL_GZIP gzip)
find_program(ONDREL_HELP2MAN help2man)
find_program(ONDREL_RSVG_CONVERT rsvg-convert)
set(ONDREL_ICON_SIZES 16 24 32 48 64 128 256)

if(NOT ONDREL_GZIP OR NOT ONDREL_HELP2MAN OR NOT ONDREL_RSVG_CONVERT OR NOT TARGET ondrel-render)
    message(WARNING "gzip, help2man, rsvg-convert or ondrel-render is missing (run scripts/setup.sh): "
                    "manual pages, changelog and icons are left out of the installation.")
else()
    # The changelog entry carries the date of the last commit, so the same sources make
    # the same package; outside a git checkout, the time of configuring.
    execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE ONDREL_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT ONDREL_CHANGELOG_DATE)
        string(TIMESTAMP ONDREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    endif()
    configure_file("${_ondrel_packaging}/changelog.in" "${_ondrel_generated}/in/changelog" @ONLY)
    configure_file("${_ondrel_packaging}/ondrel-chorus.1.in" "${_ondrel_generated}/in/ondrel-chorus.1" @ONLY)
    configure_file("${_ondrel_packaging}/copyright.in" "${_ondrel_generated}/copyright" @ONLY)

    set(_ondrel_made)
    # ondrel_gzip(<source> <name>): <name>.gz in the generated folder.
    function(ondrel_gzip source name)
        set(out "${_ondrel_generated}/${name}")
        add_custom_command(OUTPUT "${out}.gz"
            COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${out}"
            COMMAND "${ONDREL_GZIP}" -9nf "${out}"
            DEPENDS "${source}"
            VERBATIM)
        set(_ondrel_made ${_ondrel_made} "${out}.gz" PARENT_SCOPE)
    endfunction()

    ondrel_gzip("${_ondrel_generated}/in/changelog" changelog)
    ondrel_gzip("${PROJECT_SOURCE_DIR}/CHANGELOG.md" CHANGELOG.md)
    ondrel_gzip("${_ondrel_generated}/in/ondrel-chorus.1" ondrel-chorus.1)

    # The render tool's page is made from its own --help and --version, so the two never
    # disagree. A cross build's tool runs under its emulator, through a script of the
    # tool's name that help2man runs in its place.
    set(_ondrel_render_for_help2man "$<TARGET_FILE:ondrel-render>")
    if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
        list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "\" \"" _ondrel_emulator)
        file(GENERATE OUTPUT "${_ondrel_generated}/emulated/ondrel-render"
             CONTENT "#!/bin/sh\nexec \"${_ondrel_emulator}\" \"$<TARGET_FILE:ondrel-render>\" \"$@\"\n"
             FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        set(_ondrel_render_for_help2man "${_ondrel_generated}/emulated/ondrel-render")
    endif()
    set(_ondrel_render_page "${_ondrel_generated}/ondrel-render.1")
    add_custom_command(OUTPUT "${_ondrel_render_page}.gz"
        COMMAND "${ONDREL_HELP2MAN}" --no-info --section 1 --include "${_ondrel_packaging}/ondrel-render.h2m"
                --output "${_ondrel_render_page}" "${_ondrel_render_for_help2man}"
        COMMAND "${ONDREL_GZIP}" -9nf "${_ondrel_render_page}"
        DEPENDS ondrel-render "${_ondrel_packaging}/ondrel-render.h2m"
        COMMENT "Making the ondrel-render manual page from its --help"
        VERBATIM)
    list(APPEND _ondrel_made "${_ondrel_render_page}.gz")

    foreach(size IN LISTS ONDREL_ICON_SIZES)
        set(icon "${_ondrel_generated}/icons/${size}x${size}/${ONDREL_PACKAGE_NAME}.png")
        add_custom_command(OUTPUT "${icon}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${_ondrel_generated}/icons/${size}x${size}"
            COMMAND "${ONDREL_RSVG_CONVERT}" --width ${size} --height ${size} --output "${icon}"
                    "${_ondrel_packaging}/${ONDREL_PACKAGE_NAME}.svg"
            DEPENDS "${_ondrel_packaging}/${ONDREL_PACKAGE_NAME}.svg"
            VERBATIM)
        list(APPEND _ondrel_made "${icon}")
        install(FILES "${icon}" DESTINATION share/icons/hicolor/${size}x${size}/apps)
    endforeach()

    add_custom_target(ondrel_install_files ALL DEPENDS ${_ondrel_made})

    install(FILES "${_ondrel_generated}/ondrel-chorus.1.gz" "${_ondrel_render_page}.gz" DESTINATION share/man/man1)
    install(FILES "${_ondrel_generated}/copyright" "${_ondrel_generated}/changelog.gz"
                  "${_ondrel_generated}/CHANGELOG.md.gz" DESTINATION "${_ondrel_doc}")
endif()

install(FILES "${_ondrel_packaging}/${ONDREL_PACKAGE_NAME}.desktop" DESTINATION share/applications)
install(FILES "${_ondrel_packaging}/${ONDREL_PACKAGE_NAME}.svg" DESTINATION share/icons/hicolor/scalable/apps)
# The project's licence as a file of its own as well as in copyright: the .tar.gz goes to
# systems without Debian's common-licenses.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${ONDREL_ARTEFACTS_DIR}/LICENSE-ReadexPro.txt"
        DESTINATION "${_ondrel_doc}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/manual.md" DESTINATION "${_ondrel_doc}" OPTIONAL)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/pictures" DESTINATION "${_ondrel_doc}" OPTIONAL)
install(FILES "${_ondrel_packaging}/lintian-overrides" DESTINATION share/lintian/overrides
        RENAME ${ONDREL_PACKAGE_NAME})

# The package.
set(CPACK_PACKAGE_NAME ${ONDREL_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "${ONDREL_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${ONDREL_COMPANY_NAME} <${ONDREL_CONTACT}>")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ONDREL_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-band multiband chorus plug-in (LV2, VST3, standalone)")
# Wrapped by hand: Debian shows the description as it is, and wants lines under 80 columns.
if(ONDREL_UPDATE_CHECK)
    set(_ondrel_network_note
        "This build looks for a newer release at most once every 20 hours when
its window opens, and shows what it finds in the window's footer.")
else()
    set(_ondrel_network_note
        "This build never connects to the network: the update check of the
upstream releases is left out, as updates come with the distribution.")
endif()
set(CPACK_PACKAGE_DESCRIPTION
    "Ondrel Chorus splits the sound into four bands (LOW, BODY, MIDS and AIR) at
three split frequencies you drag on its band display, and gives every band a
chorus of its own: a steady bass, a deep and slow body, the classic stereo
chorus in the mids and a quick shimmer in the highs. Rate, depth, spread,
swirl, lush, width, mix and output shape the movement, and Bloom lets the
chorus breathe with the playing: note attacks pull it back, held notes let
it swell in.

The package holds the LV2 and VST3 plug-ins for hosts such as Ardour and
Carla, the standalone program ondrel-chorus for live sound through the sound
card or JACK, and ondrel-render, which runs audio files through the same
chorus from the command line.

${_ondrel_network_note}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What the binaries link comes from dpkg-shlibdeps (added to Depends); the libraries the
# framework opens by name at run time are listed in packaging/runtime-libraries.txt.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(_ondrel_runtime_depends)
set(_ondrel_runtime_suggests jackd2)
file(STRINGS "${_ondrel_packaging}/runtime-libraries.txt" _ondrel_runtime_lines REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_ondrel_packaging}/runtime-libraries.txt")
foreach(_line IN LISTS _ondrel_runtime_lines)
    string(REGEX MATCHALL "[^ \t]+" _fields "${_line}")
    list(LENGTH _fields _count)
    if(NOT _count EQUAL 3)
        message(FATAL_ERROR "runtime-libraries.txt: expected a library, a package and a field in '${_line}'")
    endif()
    list(GET _fields 1 _package)
    list(GET _fields 2 _field)
    string(REPLACE "|" " | " _package "${_package}")
    if(_field STREQUAL "Depends")
        list(APPEND _ondrel_runtime_depends "${_package}")
    elseif(_field STREQUAL "Suggests")
        list(APPEND _ondrel_runtime_suggests "${_package}")
    else()
        message(FATAL_ERROR "runtime-libraries.txt: field ${_field} (Depends or Suggests) in '${_line}'")
    endif()
endforeach()
list(JOIN _ondrel_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN _ondrel_runtime_suggests ", " CPACK_DEBIAN_PACKAGE_SUGGESTS)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
# A cross build's package is for the target: Debian's name for it, and the target's
# libraries for the dependencies (dpkg-shlibdeps follows DEB_HOST_ARCH, which
# scripts/package.sh sets).
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
set(CPACK_PACKAGE_FILE_NAME "${ONDREL_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
include(CPack)

# The package test builds the packages in a build directory beside this one and checks
# them; the framework's VST3 hosting (the host tests' build of it) loads the unpacked VST3.
if(ONDREL_BUILD_TESTS AND TARGET ondrel_juce_host)
    add_executable(package_vst3_load tests/hosts/package_vst3_load.cpp)
    target_link_libraries(package_vst3_load PRIVATE ondrel_juce_host ondrel_warnings)
    add_test(NAME package_deb
        COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/package_check.sh" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}-package"
                "$<TARGET_FILE:package_vst3_load>" "${PROJECT_VERSION}")
    set_tests_properties(package_deb PROPERTIES LABELS package TIMEOUT 2400)

    # README command 1's install, from a build directory of its own beside this one (so
    # ccache shares the compiles), into an empty home where hosts must find the plug-ins.
    add_test(NAME install_plugins_for_a_new_user
        COMMAND "${PROJECT_SOURCE_DIR}/tests/hosts/install_check.sh" "${PROJECT_SOURCE_DIR}" "${PROJECT_BINARY_DIR}-install"
                "$<TARGET_FILE:package_vst3_load>" "${PROJECT_VERSION}" "${ONDREL_LV2_URI}")
    set_tests_properties(install_plugins_for_a_new_user PROPERTIES LABELS install TIMEOUT 2400)
endif()
