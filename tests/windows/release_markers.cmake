# The release markers in the built programs, found by a byte search as the
# update worker finds them: run with
#   cmake -DPROGRAM=<KestroTray.exe> -DVERSION=<its version>
#         -DPREVIOUS=<the previous version's exe> -DPREVIOUS_VERSION=<its version> -P release_markers.cmake
# Each program spells its own version and no other (the one it carries is
# compressed).

foreach(pair "${PROGRAM}|${VERSION}" "${PREVIOUS}|${PREVIOUS_VERSION}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 exe)
  list(GET pair 1 version)
  file(STRINGS "${exe}" lines REGEX "KESTROTRAY-RELEASE:")
  string(REGEX MATCHALL "KESTROTRAY-RELEASE:[0-9.]*:?" markers "${lines}")
  if(NOT markers STREQUAL "KESTROTRAY-RELEASE:${version}:")
    message(SEND_ERROR "${exe}: markers '${markers}', expected only KESTROTRAY-RELEASE:${version}:")
  endif()
endforeach()
