# Copies the game folder FROM into TO, all but the native executable EXE.
file(GLOB_RECURSE files RELATIVE ${FROM} ${FROM}/*)
foreach(file ${files})
  if(NOT file STREQUAL EXE)
    get_filename_component(folder ${file} DIRECTORY)
    file(COPY ${FROM}/${file} DESTINATION ${TO}/${folder})
  endif()
endforeach()
