# The viewer's pictures are drawn at build time by a small Python program (standard library
# only): the twenty list icons, the program icon, the information panel's icon, and the splash
# and about pictures. The output is the same on every run; it is redrawn when the drawing code
# changes.

find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(VT_PYTHON ${Python3_EXECUTABLE})
else()
  find_program(VT_PYTHON NAMES python3 python REQUIRED)
endif()

set(VT_ARTWORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/artwork)
set(VT_ARTWORK_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/artwork)

set(VT_ARTWORK_FILES)
foreach(i RANGE 19)
  list(APPEND VT_ARTWORK_FILES ${VT_ARTWORK_DIR}/ICON_MainImageList_${i}.ico)
endforeach()
list(APPEND VT_ARTWORK_FILES
  ${VT_ARTWORK_DIR}/Dorvex.ico
  ${VT_ARTWORK_DIR}/infopanel.ico
  ${VT_ARTWORK_DIR}/splash.bmp
  ${VT_ARTWORK_DIR}/about.bmp)

set(VT_ARTWORK_SOURCES
  ${VT_ARTWORK_SOURCE_DIR}/generate.py
  ${VT_ARTWORK_SOURCE_DIR}/raster.py
  ${VT_ARTWORK_SOURCE_DIR}/lettering.py
  ${VT_ARTWORK_SOURCE_DIR}/icons.py
  ${VT_ARTWORK_SOURCE_DIR}/banners.py
  ${VT_ARTWORK_SOURCE_DIR}/imagefiles.py)

add_custom_command(
  OUTPUT ${VT_ARTWORK_FILES}
  COMMAND ${VT_PYTHON} -B ${VT_ARTWORK_SOURCE_DIR}/generate.py ${VT_ARTWORK_DIR}
  DEPENDS ${VT_ARTWORK_SOURCES}
  COMMENT "Drawing the viewer's icons and pictures"
  VERBATIM)
add_custom_target(dorvex_artwork DEPENDS ${VT_ARTWORK_FILES})
