# The Windows program's icon from the brand mark: PNGs by rsvg-convert, packed into an .ico, compiled
# into the program by windres (the window and the Start menu entry show it; the installer too). Sets
# TALVO_WINDOWS_ICON (the .ico) and TALVO_WINDOWS_RC (the resource script). Included where the program
# is defined, so that its resource can depend on the icon.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(_logo ${CMAKE_SOURCE_DIR}/page/assets/logo.svg)
set(_icon_dir ${CMAKE_BINARY_DIR}/windows-icon)
set(TALVO_WINDOWS_ICON ${_icon_dir}/talvo-desktop.ico CACHE INTERNAL "")
set(_pngs)
set(_renders)
foreach(size 16 24 32 48 64 256)
  list(APPEND _pngs ${_icon_dir}/${size}.png)
  list(APPEND _renders COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${_icon_dir}/${size}.png ${_logo})
endforeach()
add_custom_command(
  OUTPUT ${TALVO_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
  ${_renders}
  COMMAND node ${CMAKE_SOURCE_DIR}/packaging/windows/make-ico.mjs ${TALVO_WINDOWS_ICON} ${_pngs}
  DEPENDS ${_logo} ${CMAKE_SOURCE_DIR}/packaging/windows/make-ico.mjs
  COMMENT "Making the Windows icon"
  VERBATIM)
set(TALVO_WINDOWS_RC ${CMAKE_BINARY_DIR}/generated/talvo-desktop.rc)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/talvo-desktop.rc.in ${TALVO_WINDOWS_RC} @ONLY)
set_source_files_properties(${TALVO_WINDOWS_RC} PROPERTIES OBJECT_DEPENDS ${TALVO_WINDOWS_ICON})
