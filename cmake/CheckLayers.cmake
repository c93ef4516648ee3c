# Fails when a lower layer includes a higher one:
#  - engine/ includes nothing from services/ or Classes/, and services/ nothing from Classes/;
#  - inside engine/, each folder includes only from itself and from the folders below it (the
#    order below); folders on one line are siblings and include nothing of each other. A
#    folder of engine/ that is in no line fails too, so that a new one gets its place;
#  - the board (Classes/board/) includes nothing from the scenes and dialogs above it
#    (Classes/play/, Classes/dialogs/, Classes/map/) and never names the play scene: it reaches
#    its scene through BoardHost;
#  - Classes/ includes nothing from tools/.
#   cmake -DSOURCE_DIR=<repository root> -P cmake/CheckLayers.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# The engine's folders, lowest first.
set(engine_layers
  "base"                            # reference counting, values, log, scheduler, touch
  "platform"                        # clock, random, files, the store
  "render audio"                    # textures and the SDL renderer; sound
  "nodes"                           # the node tree, sprites, layers, the action machinery
  "actions"                         # the actions themselves
  "scene"                           # scenes, transitions, the director
  "sprites text effects network"    # sheets and animations; labels; particles; HTTP
  "ui"                              # menus, the progress timer
  "runtime")                        # application, runtime, driver, backends

set(problems "")
# Every line of the files that matches `regex`, listed as a problem.
function(check_lines files regex)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "${regex}")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(STRIP "${line}" line)
      set(problems "${problems}\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

# Every include of a path under one of the forbidden folders.
function(check_files files forbidden_regex)
  check_lines("${files}" "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden_regex})/")
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(sources_of dir out)
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.hpp ${dir}/*.cpp)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

sources_of(${SOURCE_DIR}/engine engine_files)
check_files("${engine_files}" "services|Classes")
sources_of(${SOURCE_DIR}/services services_files)
check_files("${services_files}" "Classes")
# The game knows nothing of the tools built on it (the level editor among them).
sources_of(${SOURCE_DIR}/Classes classes_files)
check_files("${classes_files}" "tools")
sources_of(${SOURCE_DIR}/Classes/board board_files)
check_files("${board_files}" "Classes/play|Classes/dialogs|Classes/map")
check_lines("${board_files}" "PlayScene")

# Inside the engine: every folder may include those of the lines before its own.
set(all_folders "")
foreach(layer ${engine_layers})
  separate_arguments(folders UNIX_COMMAND "${layer}")
  list(APPEND all_folders ${folders})
endforeach()
set(below "")
foreach(layer ${engine_layers})
  separate_arguments(folders UNIX_COMMAND "${layer}")
  foreach(folder ${folders})
    set(higher ${all_folders})
    list(REMOVE_ITEM higher ${below} ${folder})
    if(higher AND IS_DIRECTORY ${SOURCE_DIR}/engine/${folder})
      list(JOIN higher "|" higher_regex)
      sources_of(${SOURCE_DIR}/engine/${folder} files)
      check_files("${files}" "engine/(${higher_regex})")
    endif()
  endforeach()
  list(APPEND below ${folders})
endforeach()
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/engine/*)
foreach(entry ${entries})
  get_filename_component(name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND NOT name IN_LIST all_folders)
    set(problems "${problems}\n  engine/${name}/: a folder in no layer (add it to CheckLayers.cmake)")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Layers: the engine includes nothing from services/ or Classes/, "
                      "services/ nothing from Classes/, each folder of engine/ only from "
                      "itself and the folders below it, and Classes/board/ nothing from "
                      "Classes/play/, Classes/dialogs/ or Classes/map/ and never names "
                      "PlayScene; these break that:${problems}")
endif()
