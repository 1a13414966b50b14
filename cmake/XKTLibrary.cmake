# xkt_add_library(NAME SOURCE... [HEADERS HEADER...]): the static library
# xkt_NAME, known to users as xkt::NAME both in this build and once
# installed. The prefix keeps our targets apart from a consumer's own `vcl`
# or `component`. The header of each source (NAME.cpp -> NAME.h, when there
# is one) and the HEADERS without a source are the public contract, installed
# under include/xktlang, keeping their folder.
function(xkt_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" HEADERS)
  set(target xkt_${name})
  add_library(${target} STATIC ${arg_UNPARSED_ARGUMENTS})
  add_library(xkt::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})

  list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE headers)
  foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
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
