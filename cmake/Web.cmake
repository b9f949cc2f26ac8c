# The browser build (emscripten). The C libraries come from scripts/web-deps,
# built into TB_WEB_PREFIX; the header-only ones are Debian's, reached through
# a folder of links so /usr/include itself never mixes with emscripten's libc.
set(TB_WEB_PREFIX "$ENV{HOME}/.cache/towerbreaker-web/prefix" CACHE PATH "Libraries built by scripts/web-deps")
if(NOT EXISTS "${TB_WEB_PREFIX}/.built-sqlite")
  message(FATAL_ERROR "no web libraries in ${TB_WEB_PREFIX}: run scripts/web-deps (or ./web --build-only)")
endif()

set(TB_WEB_HEADERS "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${TB_WEB_HEADERS}")
foreach(dir nlohmann spdlog fmt CLI xxhash.h)
  if(NOT EXISTS "${TB_WEB_HEADERS}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${TB_WEB_HEADERS}/${dir}" SYMBOLIC)
  endif()
endforeach()

# Every object of a threaded wasm program is built for shared memory; exceptions are real C++ ones.
add_compile_options(-pthread -fexceptions -Wno-deprecated-experimental-coroutine)
# Emscripten's C++ library lacks <coroutine> and float to_chars; compat/ fills the first.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/engine/platform/web/compat")

# tb_web_lib(NAME INCLUDES LIBRARIES [DEFINITIONS]): an imported stand-in for a find_package target.
function(tb_web_lib name includes libraries)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${includes}")
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES "${libraries}")
  if(ARGC GREATER 3)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS "${ARGV3}")
  endif()
endfunction()

set(lib "${TB_WEB_PREFIX}/lib")
tb_web_lib(SDL2::SDL2 "${TB_WEB_PREFIX}/include/SDL2" "${lib}/libSDL2.a")
tb_web_lib(SDL2_ttf::SDL2_ttf "${TB_WEB_PREFIX}/include/SDL2" "${lib}/libSDL2_ttf.a;${lib}/libfreetype.a")
tb_web_lib(box2d::box2d "${TB_WEB_PREFIX}/include" "${lib}/libbox2d.a")
tb_web_lib(SQLite::SQLite3 "${TB_WEB_PREFIX}/include" "${lib}/libsqlite3.a")
tb_web_lib(nlohmann_json::nlohmann_json "${TB_WEB_HEADERS}" "")
# spdlog and fmt header-only: no compiled library of theirs for wasm.
tb_web_lib(spdlog::spdlog "${TB_WEB_HEADERS}" "" "SPDLOG_FMT_EXTERNAL;FMT_HEADER_ONLY")
tb_web_lib(CLI11::CLI11 "${TB_WEB_HEADERS}" "")
tb_web_lib(Threads::Threads "" "-pthread")
# HTTP goes through the browser's fetch (engine/net/web): no libcurl.
tb_web_lib(CURL::libcurl "" "")

set(TB_TESTS OFF CACHE BOOL "" FORCE)
set(TB_BENCH OFF CACHE BOOL "" FORCE)
set(TB_PCH OFF CACHE BOOL "" FORCE)

# SDL's browser audio calls these from its JS; a file keeps the '$' away from the build tool's shell.
file(WRITE "${TB_WEB_HEADERS}/library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

# Link options of the page's program, applied in CMakeLists.txt to the game executable.
set(TB_WEB_SHELL "${CMAKE_SOURCE_DIR}/engine/platform/web/shell.html")
set(TB_WEB_LINK_OPTIONS
  -pthread -fexceptions
  # Workers made before main: a thread started while the main thread waits on it needs one ready,
  # since a new worker only starts once the page's event loop runs (the clip synthesis runs three).
  -sPTHREAD_POOL_SIZE=6
  # Level 46 played for half a minute stays within 32 MB of heap; twice that to start, and it may grow.
  -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=0
  -sMINIFY_HTML=0
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','addRunDependency','removeRunDependency']"
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${TB_WEB_HEADERS}/library-funcs.json"
  --shell-file "${TB_WEB_SHELL}"
  --pre-js "${CMAKE_SOURCE_DIR}/engine/platform/web/pre.js"
  --js-library "${CMAKE_SOURCE_DIR}/engine/net/web/fetch.js"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_tb_http_done','_tb_page_leaving']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  --exclude-file "*.md"
)
set(TB_WEB_PROBE_LINK_OPTIONS
  -pthread -fexceptions -sPTHREAD_POOL_SIZE=2 -sEXIT_RUNTIME=0 -sMINIFY_HTML=0
  --js-library "${CMAKE_SOURCE_DIR}/engine/net/web/fetch.js"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_tb_http_done']"
  --shell-file "${CMAKE_SOURCE_DIR}/tests/web/http_probe.html")

# The fonts the game draws with, at the paths the desktop build reads them from.
foreach(font opentype/league-spartan/LeagueSpartan-Bold.otf opentype/league-spartan/LeagueSpartan-ExtraBold.otf
             opentype/league-spartan/LeagueSpartan-Black.otf truetype/comfortaa/Comfortaa-Bold.ttf)
  list(APPEND TB_WEB_LINK_OPTIONS "SHELL:--preload-file /usr/share/fonts/${font}@/usr/share/fonts/${font}")
endforeach()
