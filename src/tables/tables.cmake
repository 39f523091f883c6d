# The table image is committed compressed (tables.bin.tar.xz) and unpacked at
# build time; image.S embeds it with .incbin. Nothing is unpacked at import.
set(TOLVANE_TABLE_ARCHIVE ${CMAKE_CURRENT_LIST_DIR}/tables.bin.tar.xz)
set(TOLVANE_TABLE_DIR ${CMAKE_BINARY_DIR}/tables)
set(TOLVANE_TABLE_IMAGE ${TOLVANE_TABLE_DIR}/tables.bin)
file(MAKE_DIRECTORY ${TOLVANE_TABLE_DIR})

add_custom_command(
  OUTPUT ${TOLVANE_TABLE_IMAGE}
  COMMAND ${CMAKE_COMMAND} -E tar xJf ${TOLVANE_TABLE_ARCHIVE}
  # the archive stores mtime 0; refresh it so the image is newer than the archive
  COMMAND ${CMAKE_COMMAND} -E touch ${TOLVANE_TABLE_IMAGE}
  DEPENDS ${TOLVANE_TABLE_ARCHIVE}
  WORKING_DIRECTORY ${TOLVANE_TABLE_DIR}
  COMMENT "Unpacking the nuclear-data table image"
  VERBATIM)
add_custom_target(tolvane_table_image DEPENDS ${TOLVANE_TABLE_IMAGE})
add_dependencies(tolvane_core_lib tolvane_table_image)

set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/image.S PROPERTIES
  COMPILE_DEFINITIONS "TOLVANE_TABLE_IMAGE=\"${TOLVANE_TABLE_IMAGE}\""
  OBJECT_DEPENDS ${TOLVANE_TABLE_IMAGE})
