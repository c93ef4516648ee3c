# The build's id: the commit the sources were configured from, compiled into one generated file
# (engine/base/BuildId.h answers it), so that files the game writes can say which build made
# them. Outside a git checkout (a source archive) it is "unknown-<version>". The configure step
# runs again when the checkout's HEAD moves, and only the generated file is rebuilt.
set(ZESTORIA_BUILD_ID "unknown-${ZESTORIA_VERSION}")
find_program(ZESTORIA_GIT git)
if(ZESTORIA_GIT)
  execute_process(COMMAND ${ZESTORIA_GIT} rev-parse HEAD
                  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
    set(ZESTORIA_BUILD_ID ${commit})
    execute_process(COMMAND ${ZESTORIA_GIT} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE gitdir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    foreach(f HEAD logs/HEAD)
      if(gitdir AND EXISTS ${gitdir}/${f})
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                                  ${gitdir}/${f})
      endif()
    endforeach()
  endif()
endif()
set(ZESTORIA_BUILD_ID_SOURCE ${CMAKE_BINARY_DIR}/generated/BuildId.cpp)
file(CONFIGURE OUTPUT ${ZESTORIA_BUILD_ID_SOURCE}
     CONTENT "#include \"engine/base/BuildId.h\"\nconst char* ze::buildId() { return \"${ZESTORIA_BUILD_ID}\"; }\n")
message(STATUS "build id ${ZESTORIA_BUILD_ID}")
