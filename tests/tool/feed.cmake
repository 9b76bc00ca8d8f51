# kestrotool feed as a maintainer runs it on a release feed: run with
#   cmake -DKESTROTOOL=<program> -DRELEASE_HOST=<the build's release site host>
#         -DWORK_DIR=<scratch folder> -P feed.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

string(REPEAT "A" 64 hash)
set(bad_metadata "invalid Windows release metadata")

# feed(name status stdout stderr VERSION [MORE_JSON]): a feed of VERSION with
# its package address, and MORE_JSON after its last key.
macro(feed name status stdout stderr version)
  set(url "https://${RELEASE_HOST}/downloads/KestroTray-${version}.kestroupdate")
  file(WRITE "${WORK_DIR}/windows.json"
       "{\"Schema\": 1, \"version\": \"${version}\", \"url\": \"${url}\", \"size\": 4096,\n"
       " \"sha256\": \"${hash}\", \"notes\": \"Исправления.\"${ARGN}}\n")
  run(feed "${WORK_DIR}/windows.json")
  string(REPLACE "@URL@" "${url}" wanted "${stdout}")
  expect("${name}" "${status}" "${wanted}" "${stderr}")
endmacro()

feed("newer, two parts" 0
     "{\"version\":\"3.2\",\"url\":\"@URL@\",\"size\":4096,\"sha256\":\"${hash}\",\"newer\":true}" ""
     3.2)
feed("the running version" 0
     "{\"version\":\"3.1.0\",\"url\":\"@URL@\",\"size\":4096,\"sha256\":\"${hash}\",\"newer\":false}"
     "" 3.1.0)
feed("older" 0
     "{\"version\":\"3.0.9\",\"url\":\"@URL@\",\"size\":4096,\"sha256\":\"${hash}\",\"newer\":false}"
     "" 3.0.9)
feed("one extra key" 1 "" "${bad_metadata}" 3.2.0 ", \"channel\": \"beta\"")
feed("a repeated key" 0
     "{\"version\":\"3.2.0\",\"url\":\"@URL@\",\"size\":8192,\"sha256\":\"${hash}\",\"newer\":true}"
     "" 3.2.0 ", \"SIZE\": 8192")
feed("leading zero" 1 "" "${bad_metadata}" 3.02.0)

# After the object only white space may follow, and a NUL byte is none. (A
# CMake string cannot hold a NUL: printf appends it to the file.)
feed("before a NUL" 0
     "{\"version\":\"3.2.0\",\"url\":\"@URL@\",\"size\":4096,\"sha256\":\"${hash}\",\"newer\":true}"
     "" 3.2.0)
execute_process(COMMAND sh -c "printf '\\0' >> \"$1\"" sh "${WORK_DIR}/windows.json")
run(feed "${WORK_DIR}/windows.json")
expect("a NUL after the object" 1 "" "${bad_metadata}")

file(WRITE "${WORK_DIR}/two.json" "{} {}")
run(feed "${WORK_DIR}/two.json")
expect("two values" 1 "" "${bad_metadata}")
run(feed "${WORK_DIR}/missing.json")
expect("no such file" 1 "" "cannot open ${WORK_DIR}/missing.json")
run(feed)
expect("no file named" 1 "" "usage: kestrotool feed FILE")
