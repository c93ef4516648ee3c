# The browser build's output: the game as zestoria.js + zestoria.wasm, the resources the native
# artgen drew as a preloaded package (zestoria.data, mounted at /resources), and the page
# (web/), all in <build>/site/, ready to be served as they are.
#   -DZESTORIA_NATIVE_BUILD=<native build folder>: where artgen wrote the resources
set(ZESTORIA_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH
    "The native build whose resources the page preloads")
set(native_resources ${ZESTORIA_NATIVE_BUILD}/resources)
set(site ${CMAKE_BINARY_DIR}/site)

# Emscripten runs parts of its linker in Node, which must find Debian's acorn module.
set(ZESTORIA_NODE_PATH "$ENV{NODE_PATH}" CACHE STRING "NODE_PATH for emcc's JS passes")
if(NOT ZESTORIA_NODE_PATH AND EXISTS /usr/share/nodejs/acorn)
  set(ZESTORIA_NODE_PATH /usr/share/nodejs CACHE STRING "NODE_PATH for emcc's JS passes" FORCE)
endif()
if(ZESTORIA_NODE_PATH)
  set_target_properties(zestoria PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${ZESTORIA_NODE_PATH}")
endif()

# The resources are the native build's: its `resources` target has run (make web runs it first),
# and the package is made again when its stamps move.
add_custom_target(resources
  COMMAND ${CMAKE_COMMAND} -E echo_append ""
  COMMENT "Checking the native resources in ${native_resources}")
if(NOT EXISTS ${native_resources}/level)
  message(WARNING "no resources in ${native_resources} yet: build the native `resources` target "
                  "first (make web does)")
endif()
set(resource_stamps "")
foreach(stamp resources.stamp levels.stamp)
  list(APPEND resource_stamps ${ZESTORIA_NATIVE_BUILD}/${stamp})
endforeach()

set(web_link_options
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFETCH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  -sMODULARIZE=0
  -sINVOKE_RUN=1
  "-sEXPORTED_FUNCTIONS=_main,_zestoria_web_command,_zestoria_web_back,_zestoria_web_dialog_choice,_free,_malloc"
  "-sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString,FS"
  # SDL's audio resumes the browser's audio context on the first touch through the functions
  # listed in the file (their names start with '$', which no shell line keeps intact).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/cmake/WebLibraryFuncs.json
  # The page's icons are served beside it, not preloaded.
  --exclude-file ${native_resources}/web
  --preload-file ${native_resources}@/resources)
target_link_options(zestoria PRIVATE ${web_link_options})
set_target_properties(zestoria PROPERTIES
  SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${site}
  LINK_DEPENDS "${resource_stamps}")

# The page and its scripts, copied as they are.
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
     ${CMAKE_SOURCE_DIR}/web/*.css ${CMAKE_SOURCE_DIR}/web/*.webmanifest)
set(page_stamp ${CMAKE_BINARY_DIR}/page.stamp)
if(NOT page_files)
  message(FATAL_ERROR "no page in ${CMAKE_SOURCE_DIR}/web")
endif()
# The install prompt's icons, drawn by the native artgen beside the resources.
set(icon_files "")
foreach(icon icon-192.png icon-512.png icon-maskable-512.png)
  list(APPEND icon_files ${native_resources}/web/${icon})
endforeach()
# The files of one build that the offline copy keeps (sw.js itself the browser keeps).
set(site_files index.html build-id.js zestoria-page.js zestoria.js zestoria.wasm zestoria.data
               manifest.webmanifest icon-192.png icon-512.png icon-maskable-512.png)
set(ZESTORIA_SITE_FILES "")
foreach(f ${site_files})
  if(ZESTORIA_SITE_FILES)
    string(APPEND ZESTORIA_SITE_FILES ", ")
  endif()
  string(APPEND ZESTORIA_SITE_FILES "'${f}'")
endforeach()
# The id-bearing files: the worker (its cache's name) and the page's build id.
configure_file(${CMAKE_SOURCE_DIR}/web/sw.js.in ${site}/sw.js @ONLY)
file(CONFIGURE OUTPUT ${site}/build-id.js
     CONTENT "window.zestoriaBuildId = '${ZESTORIA_BUILD_ID}';\n")
add_custom_command(
  OUTPUT ${page_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${site}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${icon_files} ${site}
  COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
  DEPENDS ${page_files} ${resource_stamps}
  COMMENT "Copying the page"
  VERBATIM)
add_custom_target(page ALL DEPENDS ${page_stamp})
add_custom_target(site ALL DEPENDS zestoria page)
