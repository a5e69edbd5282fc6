# The Debian package: `bash scripts/package.sh` builds it with CPack into the build folder.
# The binary, the icon and tockwell.ico are installed by src/; this file adds the desktop
# entry, the AppStream data, the manual page and the documents Debian expects.

include(GNUInstallDirs)

# Release date for the metainfo and changelog; SOURCE_DATE_EPOCH makes it reproducible.
string(TIMESTAMP TOCKWELL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TOCKWELL_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(_linux ${PROJECT_SOURCE_DIR}/resources/linux)
set(_out ${PROJECT_BINARY_DIR}/packaging)
configure_file(${_linux}/com.vontrellis.Tockwell.metainfo.xml.in ${_out}/com.vontrellis.Tockwell.metainfo.xml @ONLY)
configure_file(${_linux}/tockwell.1.in ${_out}/tockwell.1 @ONLY)
configure_file(${_linux}/changelog.in ${_out}/changelog @ONLY)

# Debian wants both compressed with no name or time stamp inside (-n).
find_program(GZIP gzip REQUIRED)
foreach(doc tockwell.1 changelog)
    add_custom_command(OUTPUT ${_out}/${doc}.gz
                       COMMAND ${GZIP} -9nf -k ${_out}/${doc}
                       DEPENDS ${_out}/${doc} VERBATIM)
    list(APPEND _gz ${_out}/${doc}.gz)
endforeach()
add_custom_target(tockwell_package_docs ALL DEPENDS ${_gz})

install(FILES ${_linux}/com.vontrellis.Tockwell.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_out}/com.vontrellis.Tockwell.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_out}/tockwell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_linux}/copyright ${_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tockwell)
# The fonts themselves are compiled into the program; their licences travel with it.
install(FILES ${PROJECT_SOURCE_DIR}/resources/fonts/OpenSans-LICENSE.txt
              ${PROJECT_SOURCE_DIR}/resources/fonts/Gelasio-OFL.txt
              ${PROJECT_SOURCE_DIR}/resources/fonts/TockwellSymbols-LICENSE.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tockwell/fonts)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tockwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vontrellis | Dravimo")
set(CPACK_PACKAGE_CONTACT "Tockwell maintainers <tockwell@vontrellis.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarms and reminders that cannot be ignored")
# The synopsis comes from the summary above; this is the long text only.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "When an alarm falls due, a full-screen window in the alarm's priority colour
blinks, stays above every other window and loops an alarm sound until the task
is confirmed as done or snoozed. Alarms repeat daily, on weekdays, weekly or
monthly; a month calendar, sticky notes with alarms of their own and the import
of a private calendar link come with it, and a tray icon keeps it watching
after its window is closed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from dpkg-shlibdeps; the X11 platform plugin and the ICO reader ship in
# libqt6gui6. WebP backdrop pictures need the extra image plugins.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl and libpulse are opened at first use, so dpkg-shlibdeps cannot see them
# (7.85: protocol lists as text).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libpulse0 (>= 14.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Bind every symbol at start, so the relocation table can be read-only.
target_link_options(tockwell PRIVATE -Wl,-z,now)
include(CPack)
