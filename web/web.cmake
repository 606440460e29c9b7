# The web build, made with emscripten (web/build.sh runs it; emcmake cmake -DGREYTIDE_WEB_DEPS=...
# -DGREYTIDE_WEB_ASSETS=...):
#   site/             the page: index.html, greytide.js, greytide.wasm, greytide.data (the default
#                     assets), the sound worklet and its mixer (mixer-worklet.js,
#                     greytide-mixer.wasm), the manifest, icon and service worker for offline
#                     visits, the licences of the libraries inside, and a .gz copy of each file
#                     for servers that send them precompressed. Any static web server.
#   greytide-virtual  the headless runner (programs/greytide-virtual) for Node.js: the presentation
#                     on the virtual machine, reading and writing the real file system; run
#                     greytide-virtual.js, its launcher, which runs greytide-virtual-worker.js.
# The same sources as the native programs; platform/ gives the browser's machine in place of
# SDL's. libxmp and zlib come built for the web from Debian's source packages.

set(GREYTIDE_WEB_DEPS "" CACHE PATH "Prefix with include/ and lib/ of libxmp and zlib built for the web")
set(GREYTIDE_WEB_ASSETS "" CACHE PATH "Folder of the default assets (vyssa.xm, data/) packed into the page")
set(GREYTIDE_WEB_ICON "" CACHE FILEPATH "The 128x128 PNG icon that greytide-assets --icon draws, for the page")
foreach(lib xmp z)
  if(NOT EXISTS ${GREYTIDE_WEB_DEPS}/lib/lib${lib}.a)
    message(FATAL_ERROR "No ${GREYTIDE_WEB_DEPS}/lib/lib${lib}.a: web/build.sh builds it")
  endif()
  add_library(web_${lib} STATIC IMPORTED)
  set_target_properties(web_${lib} PROPERTIES IMPORTED_LOCATION ${GREYTIDE_WEB_DEPS}/lib/lib${lib}.a
    INTERFACE_INCLUDE_DIRECTORIES ${GREYTIDE_WEB_DEPS}/include)
endforeach()
# xmp.h includes emscripten.h inside its extern "C" block, where the C++ templates of
# emscripten 3.1.6's header cannot stand: C++ code that uses libxmp gets that header first,
# and its include guard keeps the second inclusion empty.
set_property(TARGET web_xmp PROPERTY INTERFACE_COMPILE_OPTIONS
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include emscripten.h>")

# -O2 as the native build has it, without debug information (it would triple the download).
# WebAssembly's 128-bit vectors, and SSE2's intrinsics on them, as the native build has them on
# x86-64: the frame composition takes its vector path, the compiler vectorises loops. (Browsers
# since 2021-2023 have them; the Node runner then runs at 0.57 of the native speed, 0.49 without.)
set(CMAKE_C_FLAGS_RELEASE "-O2")
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
add_compile_options(-msimd128 -msse2)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX ".*/platform/sdl_[^/]*$")
add_library(greytide_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(greytide_platform PUBLIC ${CMAKE_SOURCE_DIR})

# xxHash is one header (Debian's libxxhash-dev) compiled into common/hash.cpp: XXH_INLINE_ALL
# makes its functions static there, so no library is built for the web.
find_path(XXHASH_INCLUDE_DIR xxhash.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(XXHASH_WEB_INCLUDE ${CMAKE_BINARY_DIR}/xxhash)
configure_file(${XXHASH_INCLUDE_DIR}/xxhash.h ${XXHASH_WEB_INCLUDE}/xxhash.h COPYONLY)
set_source_files_properties(common/hash.cpp PROPERTIES COMPILE_DEFINITIONS XXH_INLINE_ALL
  INCLUDE_DIRECTORIES ${XXHASH_WEB_INCLUDE})

file(GLOB_RECURSE PRESENTATION_SOURCES CONFIGURE_DEPENDS
  common/*.cpp core/*.cpp display/*.cpp image/*.cpp engine3d/*.cpp scenes/*.cpp music/*.cpp)
add_library(greytide_presentation STATIC ${PRESENTATION_SOURCES})
target_include_directories(greytide_presentation PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(greytide_presentation PUBLIC greytide_platform web_xmp)

set(GREYTIDE_ZLIB web_z)
include(tools/libraries.cmake)

# Settings of both programs: the memory grows as the program asks (the native program's peak
# is 46 MB), and std::exit ends the runtime (stdio flushed, the page told).
set(WEB_LINK_OPTIONS -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

# The runner under Node: the real file system (the current folder's vyssa.xm and data/, the
# files it writes), synchronous start-up (the loader's fetch cannot read local files in Node 20).
# It runs in a worker thread of its launcher, greytide-virtual.js, which takes the signals
# (web/runner/).
file(GLOB RUNNER_SOURCES CONFIGURE_DEPENDS programs/greytide-virtual/*.cpp)
add_executable(greytide-virtual ${RUNNER_SOURCES})
target_link_libraries(greytide-virtual PRIVATE ${GREYTIDE_TOOL_LIBRARIES_greytide-virtual})
target_link_options(greytide-virtual PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=node
  -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0 --pre-js ${CMAKE_SOURCE_DIR}/web/runner/worker_pre.js)
set_target_properties(greytide-virtual PROPERTIES OUTPUT_NAME greytide-virtual-worker
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/runner/worker_pre.js)
add_custom_command(TARGET greytide-virtual POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/runner/greytide-virtual.js
    ${CMAKE_BINARY_DIR})

# The page. Asyncify lets every wait give the page back to the browser: the stack it saves runs
# through the sync handler's own presents, so it gets room for deep waits. The program starts on
# the start screen's click (callMain); each run is a fresh instance (createGreytide), so that
# Play again starts from a clean program. The default assets are packed into greytide.data.
set(SITE ${CMAKE_BINARY_DIR}/site)
add_executable(greytide web/main.cpp programs/greytide/player_options.cpp)
target_link_libraries(greytide PRIVATE greytide_presentation greytide_headless)
target_link_options(greytide PRIVATE ${WEB_LINK_OPTIONS} -sENVIRONMENT=web -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536 -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=callMain
  -sMODULARIZE=1 -sEXPORT_NAME=createGreytide
  --pre-js ${CMAKE_SOURCE_DIR}/platform/web_machine.js
  --preload-file ${GREYTIDE_WEB_ASSETS}@/)
set_target_properties(greytide PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SITE}
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web_machine.js)
# The mixer of the page's audio worklet: the music kit's XM reader and player with libxmp, a
# standalone module with no JavaScript glue (a worklet has neither fetch nor importScripts: the
# page compiles it and hands it over). Exceptions end it, as it never catches any.
add_executable(greytide-mixer web/mixer.cpp music/xm_reader.cpp music/xm_player.cpp)
target_include_directories(greytide-mixer PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(greytide-mixer PRIVATE web_xmp)
target_link_options(greytide-mixer PRIVATE -sSTANDALONE_WASM --no-entry -sALLOW_MEMORY_GROWTH=1)
set_target_properties(greytide-mixer PROPERTIES SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${SITE})

# The site's other files, whenever one of them or a program changes: the page's files, the
# licence and the icon, then the service worker's stamp and the .gz copies (web/finish_site.sh).
file(GLOB PAGE_FILES CONFIGURE_DEPENDS web/page/*)
add_custom_command(OUTPUT ${SITE}/sw.js.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PAGE_FILES} ${SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${GREYTIDE_WEB_DEPS}/share/libxmp/COPYING.LIB ${SITE}/libxmp-COPYING.LIB
  COMMAND ${CMAKE_COMMAND} -E copy ${GREYTIDE_WEB_ICON} ${SITE}/greytide.png
  COMMAND ${CMAKE_SOURCE_DIR}/web/finish_site.sh ${SITE}
  DEPENDS ${PAGE_FILES} ${GREYTIDE_WEB_ICON} ${CMAKE_SOURCE_DIR}/web/finish_site.sh
    greytide greytide-mixer)
add_custom_target(web-site ALL DEPENDS ${SITE}/sw.js.gz)
