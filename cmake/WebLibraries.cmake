# The libraries of the browser build, from the prefix scripts/web-prefix builds (static
# Emscripten libraries), under the names the native build's pkg-config targets have, so that
# every target links the same names in both builds.
#   -DZESTORIA_WEB_PREFIX=<the path scripts/web-prefix prints>
set(ZESTORIA_WEB_PREFIX "" CACHE PATH "Libraries built for the browser (scripts/web-prefix)")
if(NOT ZESTORIA_WEB_PREFIX OR NOT EXISTS ${ZESTORIA_WEB_PREFIX}/.complete)
  message(FATAL_ERROR "ZESTORIA_WEB_PREFIX must name a prefix built by scripts/web-prefix "
                      "(got '${ZESTORIA_WEB_PREFIX}'); `make web` builds and passes it")
endif()
# Optimised without debug info and without link-time optimisation: the build stays quick on CI.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# clang's -Wall warns of an override that hides a base overload, which g++'s does not: the code
# is checked with g++'s set.
add_compile_options(-Wno-overloaded-virtual)
set(web_lib ${ZESTORIA_WEB_PREFIX}/lib)
set(web_include ${ZESTORIA_WEB_PREFIX}/include)

# web_library(NAME LIBRARIES... [INCLUDES dirs...]): an imported interface target PkgConfig::NAME.
function(web_library name)
  cmake_parse_arguments(arg "" "" "LIBS;INCLUDES" ${ARGN})
  set(files "")
  foreach(l ${arg_LIBS})
    set(f ${web_lib}/lib${l}.a)
    if(NOT EXISTS ${f})
      message(FATAL_ERROR "web prefix: ${f} is missing")
    endif()
    list(APPEND files ${f})
  endforeach()
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${files}"
    INTERFACE_INCLUDE_DIRECTORIES "${web_include};${arg_INCLUDES}")
endfunction()

web_library(ZLIB LIBS z)
web_library(PNG LIBS png16 z)
web_library(SQLITE LIBS sqlite3)
web_library(PUGIXML LIBS pugixml)
web_library(CJSON LIBS cjson INCLUDES ${web_include}/cjson)
# SDL2 and its libraries, with what they decode through (FreeType, libpng, libjpeg, Vorbis).
web_library(SDL2
  LIBS SDL2_image SDL2_ttf SDL2_mixer SDL2 freetype png16 jpeg vorbisfile vorbis ogg z
  INCLUDES ${web_include}/SDL2)
# No curl and no threads in the page: the HTTP client runs on the browser's fetch.
add_library(PkgConfig::CURL INTERFACE IMPORTED GLOBAL)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
