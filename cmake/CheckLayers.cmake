# Fails when a lower layer includes a higher one: engine/ must not include from services/ or
# Classes/, services/ must not include from Classes/, and the board (Classes/board/) must not
# include from the scenes and dialogs above it (Classes/play/, Classes/dialogs/, Classes/map/)
# nor name the play scene: it reaches its scene through BoardHost.
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

set(problems "")
function(check_tree tree forbidden_regex)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${tree}/*.h ${SOURCE_DIR}/${tree}/*.hpp
       ${SOURCE_DIR}/${tree}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_regex})/")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(STRIP "${line}" line)
      set(problems "${problems}\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Lines of the tree's files that name `word`.
function(check_word tree word)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${tree}/*.h ${SOURCE_DIR}/${tree}/*.hpp
       ${SOURCE_DIR}/${tree}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "${word}")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(STRIP "${line}" line)
      set(problems "${problems}\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

check_tree(engine "services|Classes")
check_tree(services "Classes")
check_tree(Classes/board "Classes/play|Classes/dialogs|Classes/map")
check_word(Classes/board "PlayScene")

if(problems)
  message(FATAL_ERROR "Layers: the engine includes nothing from services/ or Classes/, "
                      "services/ nothing from Classes/, and Classes/board/ nothing from "
                      "Classes/play/, Classes/dialogs/ or Classes/map/ and never names "
                      "PlayScene; these lines break that:${problems}")
endif()
