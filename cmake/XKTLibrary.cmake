# xkt_add_library(NAME SOURCES...): the static library xkt_NAME, known to
# users as xkt::NAME both in this build and once installed. The prefix keeps
# our targets apart from a consumer's own `vcl` or `component`. The header of
# each source (NAME.cpp -> NAME.h, when there is one) is the public contract
# and is installed under include/xktlang, keeping its folder.
function(xkt_add_library name)
  set(target xkt_${name})
  add_library(${target} STATIC ${ARGN})
  add_library(xkt::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})

  set(headers "")
  foreach(source IN LISTS ARGN)
    string(REGEX REPLACE "\\.cpp$" ".h" header ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    if(EXISTS ${header})
      list(APPEND headers ${header})
    endif()
  endforeach()
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
  # Our warning flags are for our own sources; an installed library does not
  # carry them to its users.
  target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:xkt_warnings>)

  set_property(GLOBAL APPEND PROPERTY XKT_LIBRARIES ${target})
endfunction()
