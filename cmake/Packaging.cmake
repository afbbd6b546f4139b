# The files installed beside the programs (launcher, desktop entry, icon, AppStream metainfo,
# manual pages) and every check of them, in one place. The Debian package (debian/) installs
# what this installs; debhelper compresses the manual pages and adds the changelog and the
# copyright file.

set(MBP_MANPAGES mossbirchpad.1 mossbirchpad-launch.1 mossbirchpad-memos.1)

# The desktop entry starts the program through the launcher, which gives it a working directory
# of its own.
install(PROGRAMS data/mossbirchpad-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/${MBP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${MBP_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/${MBP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(page ${MBP_MANPAGES})
    string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${page})
    install(FILES man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The metainfo and the manual pages name the version too; each must name the changelog's.
# mbp_expect_version(<file> <regex whose first group is the version>)
function(mbp_expect_version file regex)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} text)
    if(NOT text MATCHES "${regex}")
        message(FATAL_ERROR "${file} names no version where one is expected (${regex})")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${file} is at version ${CMAKE_MATCH_1}, debian/changelog at "
                            "${PROJECT_VERSION}: bring it up to date")
    endif()
endfunction()

# The first release listed is the newest.
mbp_expect_version(${PROJECT_SOURCE_DIR}/data/${MBP_APP_ID}.metainfo.xml
                   "<release version=\"([^\"]+)\"")
foreach(page ${MBP_MANPAGES})
    mbp_expect_version(${PROJECT_SOURCE_DIR}/man/${page} "\n\\.TH [^\n]* \"${PROJECT_NAME} ([^\"]+)\"")
endforeach()

if(BUILD_TESTING)
    add_test(NAME desktop_entry_valid
             COMMAND desktop-file-validate ${PROJECT_SOURCE_DIR}/data/${MBP_APP_ID}.desktop)
    # Every hint fails the test, down to the pedantic ones, which appstreamcli itself lets pass.
    add_test(NAME metainfo_valid
             COMMAND sh -c "out=$(appstreamcli validate --pedantic --strict --no-net \"$0\" 2>&1); rc=$?; printf '%s\\n' \"$out\"; [ $rc -eq 0 ] && ! printf '%s\\n' \"$out\" | grep -q '^[EWIP]: '"
                     ${PROJECT_SOURCE_DIR}/data/${MBP_APP_ID}.metainfo.xml)
    # A Japanese summary, and every paragraph of the description in Japanese too.
    mbp_add_python_test(metainfo_in_japanese
        ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/e2e/metainfo_test.py
        ${PROJECT_SOURCE_DIR}/data/${MBP_APP_ID}.metainfo.xml)
    set_tests_properties(desktop_entry_valid metainfo_valid metainfo_in_japanese PROPERTIES LABELS desktop)
    # Any message of man's (a bad request, a line it cannot break) fails the test.
    foreach(page ${MBP_MANPAGES})
        add_test(NAME manpage_renders_${page}
                 COMMAND sh -c "out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \"$0\" 2>&1 >/dev/null) && [ -z \"$out\" ] || { printf '%s\\n' \"$out\"; exit 1; }"
                         ${PROJECT_SOURCE_DIR}/man/${page})
        set_tests_properties(manpage_renders_${page} PROPERTIES LABELS desktop)
    endforeach()
endif()
