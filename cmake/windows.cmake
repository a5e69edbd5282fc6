# The Windows program: one self-contained Tockwell.exe. Qt comes in as static
# libraries (its Windows platform plugin, image formats and the windowsvista style
# are imported by Qt's own CMake for a static build), the mingw runtime is linked in,
# and the icon, version details and application manifest come from a resource script.
set_target_properties(tockwell PROPERTIES OUTPUT_NAME Tockwell)
set(TOCKWELL_ICO ${PROJECT_SOURCE_DIR}/resources/tockwell.ico)
set(TOCKWELL_MANIFEST ${CMAKE_BINARY_DIR}/tockwell.manifest)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/tockwell.manifest.in ${TOCKWELL_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/tockwell.rc.in ${CMAKE_BINARY_DIR}/tockwell.rc @ONLY)
target_sources(tockwell PRIVATE ${CMAKE_BINARY_DIR}/tockwell.rc)
target_link_options(tockwell PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release,MinSizeRel>:-s>)
set_source_files_properties(${CMAKE_BINARY_DIR}/tockwell.rc PROPERTIES OBJECT_DEPENDS "${TOCKWELL_MANIFEST};${TOCKWELL_ICO}")
