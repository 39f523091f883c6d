# The photon-production image is committed compressed
# (photon_production.bin.tar.xz) and unpacked at build time into its own
# directory; photon_production.S embeds it with .incbin. Nothing is unpacked
# at import.
set(TOLVANE_PRODUCTION_ARCHIVE ${CMAKE_CURRENT_LIST_DIR}/photon_production.bin.tar.xz)
set(TOLVANE_PRODUCTION_DIR ${CMAKE_BINARY_DIR}/photon_production)
# the archive's one member (tools/tablegen/image.py)
set(TOLVANE_PRODUCTION_IMAGE ${TOLVANE_PRODUCTION_DIR}/tables.bin)
file(MAKE_DIRECTORY ${TOLVANE_PRODUCTION_DIR})

add_custom_command(
  OUTPUT ${TOLVANE_PRODUCTION_IMAGE}
  COMMAND ${CMAKE_COMMAND} -E tar xJf ${TOLVANE_PRODUCTION_ARCHIVE}
  # the archive stores mtime 0; refresh it so the image is newer than the archive
  COMMAND ${CMAKE_COMMAND} -E touch ${TOLVANE_PRODUCTION_IMAGE}
  DEPENDS ${TOLVANE_PRODUCTION_ARCHIVE}
  WORKING_DIRECTORY ${TOLVANE_PRODUCTION_DIR}
  COMMENT "Unpacking the photon-production table image"
  VERBATIM)
add_custom_target(tolvane_production_image DEPENDS ${TOLVANE_PRODUCTION_IMAGE})
add_dependencies(tolvane_core_lib tolvane_production_image)

set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/photon_production.S PROPERTIES
  COMPILE_DEFINITIONS "TOLVANE_PRODUCTION_IMAGE=\"${TOLVANE_PRODUCTION_IMAGE}\""
  OBJECT_DEPENDS ${TOLVANE_PRODUCTION_IMAGE})
