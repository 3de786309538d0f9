# The project's own targets compile under a strict warning set; with
# KESTRUNE_WERROR (on in CI) a warning fails the build. Third-party headers
# are system headers and stay quiet.
option(KESTRUNE_WERROR "Treat the strict warnings of the project's own targets as errors" OFF)

set(KESTRUNE_STRICT_WARNINGS -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast -Wnon-virtual-dtor)

function(kestrune_strict_warnings)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${KESTRUNE_STRICT_WARNINGS} $<$<BOOL:${KESTRUNE_WERROR}>:-Werror>)
  endforeach()
endfunction()
