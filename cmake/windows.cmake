# The Windows program: one self-contained Tockwell.exe. Qt comes in as static
# libraries (its Windows platform plugin, image formats and the windowsvista style
# are imported by Qt's own CMake for a static build), the mingw runtime is linked in,
# and the icon and version details come from a resource script.
set_target_properties(tockwell PROPERTIES OUTPUT_NAME Tockwell)
set(TOCKWELL_ICO ${PROJECT_SOURCE_DIR}/resources/tockwell.ico)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/tockwell.rc.in ${CMAKE_BINARY_DIR}/tockwell.rc @ONLY)
target_sources(tockwell PRIVATE ${CMAKE_BINARY_DIR}/tockwell.rc)
target_link_options(tockwell PRIVATE -static -static-libgcc -static-libstdc++ $<$<CONFIG:Release,MinSizeRel>:-s>)
