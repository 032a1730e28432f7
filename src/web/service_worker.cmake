# cmake -DDIR=... -DFILES=a,b,... -DTEMPLATE=wtp1_sw.js.in -DOUT=wtp1_sw.js -P service_worker.cmake
# The page's service worker for the files FILES in DIR: their SHA-256 each, and a version made of
# them all and the template, so that any change of a page file makes a new worker.
string(REPLACE "," ";" files "${FILES}")
set(listing "")
set(entries "")
foreach(name IN LISTS files)
  # The names go into the worker's source as they are.
  if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "A page file's name the worker cannot list: '${name}'")
  endif()
  if(NOT EXISTS ${DIR}/${name})
    message(FATAL_ERROR "The page file ${DIR}/${name} is missing")
  endif()
  file(SHA256 ${DIR}/${name} hash)
  string(APPEND listing "${name} ${hash}\n")
  list(APPEND entries "\"${name}\": \"${hash}\"")
endforeach()
file(SHA256 ${TEMPLATE} template_hash)
string(SHA256 version "${listing}${template_hash}")
string(SUBSTRING ${version} 0 16 WTP1_SW_VERSION)
list(JOIN entries ", " joined)
set(WTP1_SW_FILES "{ ${joined} }")
configure_file(${TEMPLATE} ${OUT} @ONLY)
