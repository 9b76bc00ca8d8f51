# kestrotool accessible as a maintainer runs it: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P accessible.cmake
# Each case gives the arguments after "accessible" and the expected status,
# stdout and stderr (each without its final newline).

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(snap "${WORK_DIR}/queue-kyiv-3.1.json")
file(WRITE "${snap}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2024-12-15T09:50:00+02:00","Slots":[
  {"Start":"2024-12-15T08:00:00+02:00","End":"2024-12-15T12:00:00+02:00","Possible":false},
  {"Start":"2024-12-15T14:00:00+02:00","End":"2024-12-15T16:00:00+02:00","Possible":true}]}
]=])

include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

# The whole tree of a day without slots, in reading order.
run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --lang 2 --tab 1)
expect("tomorrow, English" 0
       [=[[{"role":"text","name":"КЕСТРО","states":[],"rect":[67,16,205,35]},{"role":"menubutton","name":"City & saved places: Ladan","states":["focusable"],"rect":[62,41,183,26]},{"role":"pushbutton","name":"Group 3.1","states":["focusable"],"rect":[250,21,83,32]},{"role":"pushbutton","name":"Settings","states":["focusable"],"rect":[339,21,39,32]},{"role":"pushbutton","name":"Close","states":["focusable"],"rect":[385,21,36,32]},{"role":"pagetab","name":"Today 15.12","states":["focusable","selectable"],"rect":[18,67,104,33]},{"role":"pagetab","name":"Tomorrow 16.12","states":["focusable","selectable","selected"],"rect":[128,67,110,33]},{"role":"pagetab","name":"Other outages","states":["focusable","selectable"],"rect":[244,67,137,33]},{"role":"pushbutton","name":"Refresh","states":["focusable"],"rect":[388,67,34,33]},{"role":"text","name":"ACCORDING TO SCHEDULE. Until 12:00. Ends in 2 h","states":[],"rect":[18,111,404,117]},{"role":"text","name":"No published time slots","states":[],"rect":[18,329,404,26]},{"role":"text","name":"This does not mean the power will be on.","states":[],"rect":[18,355,404,23]},{"role":"menubutton","name":"Refresh frequency: Ritmo UA · 09:50 · auto 15 min","states":["focusable"],"rect":[18,437,230,29]},{"role":"link","name":"Schedule","states":["focusable"],"rect":[250,437,90,29]},{"role":"link","name":"Region","states":["focusable"],"rect":[342,437,80,29]}]]=]
       "")

# A covering panel with nothing focused; its back and close are read first.
run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel themes --lang 2)
string(JSON first GET "${out}" 0 name)
string(JSON theme GET "${out}" 5 name)
string(JSON themeStates GET "${out}" 5 states 2)
expect("themes, English" 0 "${out}" "")
if(NOT first STREQUAL "Back" OR NOT theme STREQUAL "Dark" OR NOT themeStates STREQUAL "selected")
  message(SEND_ERROR "themes, English: ${first} ${theme} ${themeStates}")
endif()

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel menu)
expect("bad panel" 1 "" "--panel must be main, settings, themes or groups: menu")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --tab 3)
expect("bad tab" 1 "" "--tab must be 0, 1 or 2: 3")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --lang)
expect("missing value" 1 "" "--lang needs a value")

run(accessible "${snap}")
expect("missing NOW" 1 ""
       "usage: kestrotool accessible SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2] [--panel main|settings|themes|groups]")
