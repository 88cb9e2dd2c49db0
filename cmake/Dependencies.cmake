# Third-party libraries found with pkg-config, each as an imported target PkgConfig::<PREFIX>.
#
# The targets are built here from the cached pkg-config answer rather than by pkg_check_modules'
# IMPORTED_TARGET: that one files "-isystem <dir>" under include directories on the first configure
# run and under compile options on later ones, so every object that uses it would rebuild after a
# second configure. Include directories of imported targets are system directories for their
# users, so warnings inside third-party headers stay out of our builds.
find_package(PkgConfig REQUIRED)

function(kestro_pkg prefix module)
  pkg_check_modules(${prefix} REQUIRED ${module})
  set(includes "")
  set(options "")
  set(next_is_include FALSE)
  foreach(flag IN LISTS ${prefix}_CFLAGS)
    if(next_is_include)
      list(APPEND includes "${flag}")
      set(next_is_include FALSE)
    elseif(flag STREQUAL "-isystem" OR flag STREQUAL "-I")
      set(next_is_include TRUE)
    elseif(flag MATCHES "^-(I|isystem)(.+)$")
      list(APPEND includes "${CMAKE_MATCH_2}")
    else()
      list(APPEND options "${flag}")
    endif()
  endforeach()
  add_library(PkgConfig::${prefix} INTERFACE IMPORTED GLOBAL)
  set_target_properties(PkgConfig::${prefix} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_COMPILE_OPTIONS "${options}"
    INTERFACE_LINK_LIBRARIES "${${prefix}_LINK_LIBRARIES}"
    INTERFACE_LINK_OPTIONS "${${prefix}_LDFLAGS_OTHER}")
endfunction()

kestro_pkg(MOZJS mozjs-102)
kestro_pkg(LUA lua5.3)
kestro_pkg(ENET libenet)
kestro_pkg(TINYXML2 tinyxml2)
kestro_pkg(CURL libcurl)
kestro_pkg(OPENSSL libcrypto)
kestro_pkg(ZLIB zlib)
kestro_pkg(XCRYPT libcrypt)

# SpiderMonkey's rooted values link their own stack address into the context's root list; once
# inlined into our functions GCC reports that as a dangling pointer, system header or not.
set_property(TARGET PkgConfig::MOZJS APPEND PROPERTY
  INTERFACE_COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
