# cmake -P BuildConsumer.cmake: configures, builds and runs the consumer
# project in WORK_DIR, against the tree BUILD_DIR installs (MODE installed)
# or against SOURCE_DIR through add_subdirectory (MODE subdirectory).
# CXX_COMPILER, GENERATOR and SANITIZE repeat the calling build's choices;
# DRAWING says whether it has the drawing commands.
foreach(variable MODE WORK_DIR SOURCE_DIR BUILD_DIR CXX_COMPILER GENERATOR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "BuildConsumer.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(configure -S ${CMAKE_CURRENT_LIST_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=Release)
if(MODE STREQUAL "installed")
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND configure -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
elseif(MODE STREQUAL "subdirectory")
  list(APPEND configure -DXKT_SOURCE_DIR=${SOURCE_DIR} -DXKT_SANITIZE=${SANITIZE})
else()
  message(FATAL_ERROR "MODE is installed or subdirectory, not '${MODE}'")
endif()

if(SANITIZE)
  # The libraries are built with the sanitizers, whose run-time libraries
  # the programs must link; the library's own options reach only its targets.
  list(APPEND configure -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${configure} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --parallel COMMAND_ERROR_IS_FATAL ANY)
foreach(program SwitchConsumer LoadFormConsumer)
  file(MAKE_DIRECTORY ${WORK_DIR}/run/${program})
  execute_process(COMMAND ${WORK_DIR}/build/${program} ${WORK_DIR}/run/${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The installed tool finds its drawing program where it was installed.
if(MODE STREQUAL "installed" AND DRAWING)
  execute_process(COMMAND ${WORK_DIR}/prefix/bin/xktlang render --help
    OUTPUT_VARIABLE help ERROR_VARIABLE error COMMAND_ERROR_IS_FATAL ANY)
  if(NOT help MATCHES "^usage: xktlang render FORM")
    message(FATAL_ERROR "the installed xktlang render --help printed '${help}${error}'")
  endif()
endif()
