# Run by CPack on its staging folder: Debian keeps the binaries of a games package in
# /usr/games. The game finds its folder from there as from bin/.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${staged}/games)
foreach(program wtp1 wtpfli)
  if(EXISTS ${staged}/bin/${program})
    file(RENAME ${staged}/bin/${program} ${staged}/games/${program})
  endif()
endforeach()
file(GLOB left ${staged}/bin/*)
if(NOT left)
  file(REMOVE_RECURSE ${staged}/bin)
endif()
