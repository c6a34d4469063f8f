# The rooms of the house, one static library each. A room is compiled against an include root
# of its own: a tree under the build directory holding links to its own directory and to the
# rooms below it, and to nothing else. An include of a higher room (or of a room beside it that
# it does not use) is then not found, and the compiler stops the build there, whatever the
# include's form, through whichever header it comes.
#
# picpress_room(<target> DIR <directory> [PREFIX <include prefix>] [BELOW <room targets>...])
#
#   DIR     the room's directory under the source tree; its .cpp files are the library's, found
#           again at every build so that a new file needs no edit here.
#   PREFIX  how the other rooms name its headers ("render" for "render/page_raster.h"). Without
#           one the room's headers are included by their bare names, and its directory is given
#           to what links it.
#   BELOW   the rooms it includes; the rooms below those are visible to it too, as their headers
#           include them. The links are private: a room's users never see its include root.
#
# Every room's sources are gathered in PICPRESS_ROOM_SOURCES (for the fuzz targets, which
# compile them again), its target in PICPRESS_ROOMS (for the test of what each room finds).

set(PICPRESS_ROOM_TREES ${CMAKE_BINARY_DIR}/rooms)

function(picpress_room target)
  cmake_parse_arguments(PARSE_ARGV 1 ROOM "" "DIR;PREFIX" "BELOW")
  set(dir ${CMAKE_SOURCE_DIR}/${ROOM_DIR})

  set(visible ${ROOM_BELOW})
  foreach(lower IN LISTS ROOM_BELOW)
    get_property(known GLOBAL PROPERTY PICPRESS_ROOM_${lower}_DIR SET)
    if(NOT known)
      message(FATAL_ERROR "Room ${target}: ${lower} is not a room defined before it")
    endif()
    get_property(lower_visible GLOBAL PROPERTY PICPRESS_ROOM_${lower}_VISIBLE)
    list(APPEND visible ${lower_visible})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY PICPRESS_ROOM_${target}_DIR ${dir})
  set_property(GLOBAL PROPERTY PICPRESS_ROOM_${target}_PREFIX "${ROOM_PREFIX}")
  set_property(GLOBAL PROPERTY PICPRESS_ROOM_${target}_VISIBLE ${visible})

  # The tree is made afresh at every configure, so that a room taken out of BELOW is gone from
  # it. (REMOVE_RECURSE removes the links, never what they lead to.)
  set(tree ${PICPRESS_ROOM_TREES}/${target})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  foreach(room IN LISTS target visible)
    get_property(room_dir GLOBAL PROPERTY PICPRESS_ROOM_${room}_DIR)
    get_property(room_prefix GLOBAL PROPERTY PICPRESS_ROOM_${room}_PREFIX)
    if("${room_prefix}" STREQUAL "")
      continue()
    endif()
    get_filename_component(parent ${tree}/${room_prefix} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${room_dir} ${tree}/${room_prefix} SYMBOLIC)
  endforeach()

  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PRIVATE ${tree})
  if("${ROOM_PREFIX}" STREQUAL "")
    target_include_directories(${target} PUBLIC ${dir})
  endif()
  target_link_libraries(${target} PRIVATE ${ROOM_BELOW})
  set_property(GLOBAL APPEND PROPERTY PICPRESS_ROOM_SOURCES ${sources})
  set_property(GLOBAL APPEND PROPERTY PICPRESS_ROOMS ${target})
endfunction()
