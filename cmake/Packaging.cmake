# The Debian package: what a Debian package carries besides the program (manual pages,
# changelog, copyright file) and the CPack settings that build it. scripts/package.sh builds the
# package with Debian's hardening flags and checks it with lintian.

set(MBP_MAINTAINER "mossbirchpad developers <mossbirchpad@users.noreply.github.com>")
set(MBP_HOMEPAGE https://github.com/mossbirchpad/mossbirchpad)
set(MBP_MANPAGES mossbirchpad.1 mossbirchpad-launch.1 mossbirchpad-memos.1)

# The version is written down in a few files besides project(); each must name this version.
# mbp_expect_version(<file> <regex whose first group is the version>)
function(mbp_expect_version file regex)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    if(NOT text MATCHES "${regex}")
        message(FATAL_ERROR "${file} names no version where one is expected (${regex})")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${file} is at version ${CMAKE_MATCH_1}, the project at "
                            "${PROJECT_VERSION}: bring it up to date")
    endif()
endfunction()

mbp_expect_version(${PROJECT_SOURCE_DIR}/packaging/changelog "^${PROJECT_NAME} \\(([^)]+)\\)")
# The first release listed is the newest.
mbp_expect_version(${PROJECT_SOURCE_DIR}/data/${MBP_APP_ID}.metainfo.xml
                   "<release version=\"([^\"]+)\"")
foreach(page ${MBP_MANPAGES})
    mbp_expect_version(${PROJECT_SOURCE_DIR}/doc/${page} "\n\\.TH [^\n]* \"${PROJECT_NAME} ([^\"]+)\"")
endforeach()

# Debian wants the changelog and the manual pages compressed with gzip -9, and -n leaves the
# name and time out so that the same sources give the same bytes.
find_program(MBP_GZIP gzip REQUIRED)
set(gz_dir ${PROJECT_BINARY_DIR}/packaging)
set(gz_files)
foreach(source packaging/changelog doc/mossbirchpad.1 doc/mossbirchpad-launch.1 doc/mossbirchpad-memos.1)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${gz_dir}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${gz_dir}
        COMMAND sh -c "\"$0\" -9n -c \"$1\" >\"$2\"" ${MBP_GZIP}
                ${PROJECT_SOURCE_DIR}/${source} ${gz_dir}/${name}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        COMMENT "Compressing ${source}"
        VERBATIM)
    list(APPEND gz_files ${gz_dir}/${name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${gz_files})

foreach(page ${MBP_MANPAGES})
    install(FILES ${gz_dir}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${gz_dir}/changelog.gz packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A stripped install (which CPack makes) also drops the .comment section, where the compiler's
# start-up objects name the compiler version; Debian counts it as needless.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(
            COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:mossbirchpad>\"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(
            COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:mossbirchpad-memos>\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")

if(BUILD_TESTING)
    # Any message of man's (a bad request, a line it cannot break) fails the test.
    foreach(page ${MBP_MANPAGES})
        add_test(NAME manpage_renders_${page}
                 COMMAND sh -c "out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null) && [ -z \"$out\" ] || { printf '%s\\n' \"$out\"; exit 1; }"
                         ${PROJECT_SOURCE_DIR}/doc/${page})
        set_tests_properties(manpage_renders_${page} PROPERTIES LABELS desktop)
    endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT "${MBP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MBP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MBP_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny month calendar with Japanese holidays and memos")
# Debian shows each line as it stands, so they are kept well within 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "One small window shows a month with weeks from Monday, Saturdays in
blue, Sundays and Japanese national holidays in red and today in green.
Double-clicking a day opens its memo; a to-do memo is one button away.
Memos are kept as small Shift_JIS files in a per-user data directory.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The window's faces are stood in for by the IPA and Liberation fonts; without them its text
# falls back to whatever happens to be installed.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-liberation")
include(CPack)
