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

# The week view of a log whose Saturday had a scheduled outage and one on
# battery; the other days have neither a kept schedule nor an outage.
set(log "${WORK_DIR}/power-log.json")
file(WRITE "${log}" [=[{"Events":[
  {"At":"2024-12-14T07:00:00+02:00","Event":"start","Boot":"2024-12-14T06:58:00+02:00","Source":"mains"},
  {"At":"2024-12-14T09:00:00+02:00","Event":"battery"},
  {"At":"2024-12-14T10:30:00+02:00","Event":"mains"},
  {"At":"2024-12-14T22:00:00+02:00","Event":"exit"}],
 "Days":{"2024-12-14":{"Region":"kyiv","Queue":"3.1","Slots":[
  {"Start":"2024-12-14T08:00:00+02:00","End":"2024-12-14T12:00:00+02:00","Possible":false}]}}}
]=])
run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel week --lang 2 --log "${log}")
expect("week of a log, English" 0
       [=[[{"role":"pushbutton","name":"Back","states":[],"rect":[18,17,41,39]},{"role":"pushbutton","name":"Close","states":[],"rect":[385,18,36,37]},{"role":"text","name":"Power log","states":[],"rect":[68,15,300,34]},{"role":"text","name":"7 days: the schedule and what this PC saw · Kyiv time","states":[],"rect":[69,45,350,21]},{"role":"list","name":"Days","states":[],"rect":[18,74,404,300]},{"role":"listitem","name":"Sun 15.12: Scheduled — · actual none","states":[],"rect":[18,76,404,34]},{"role":"listitem","name":"Sat 14.12: Scheduled 4 h · actual 1 h 30 min","states":[],"rect":[18,120,404,34]},{"role":"listitem","name":"Fri 13.12: Scheduled — · actual none","states":[],"rect":[18,164,404,34]},{"role":"listitem","name":"Thu 12.12: Scheduled — · actual none","states":[],"rect":[18,208,404,34]},{"role":"listitem","name":"Wed 11.12: Scheduled — · actual none","states":[],"rect":[18,252,404,34]},{"role":"listitem","name":"Tue 10.12: Scheduled — · actual none","states":[],"rect":[18,296,404,34]},{"role":"listitem","name":"Mon 09.12: Scheduled — · actual none","states":[],"rect":[18,340,404,34]},{"role":"pushbutton","name":"Save as CSV…","states":["focusable"],"rect":[18,430,170,28]}]]=]
       "")

# Without --log the log is empty: the same days, none with an outage.
run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel week --lang 2)
string(JSON saturday GET "${out}" 6 name)
expect("week without a log" 0 "${out}" "")
if(NOT saturday STREQUAL "Sat 14.12: Scheduled — · actual none")
  message(SEND_ERROR "week without a log: ${saturday}")
endif()

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel week --log "${WORK_DIR}/none.json")
expect("missing log" 1 "" "cannot read ${WORK_DIR}/none.json: no such file")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel week --log "${snap}")
expect("not a log" 1 "" "not a power log: ${snap}")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --panel menu)
expect("bad panel" 1 "" "--panel must be main, settings, themes, groups or week: menu")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --tab 3)
expect("bad tab" 1 "" "--tab must be 0, 1 or 2: 3")

run(accessible "${snap}" 2024-12-15T10:00:00+02:00 --lang)
expect("missing value" 1 "" "--lang needs a value")

run(accessible "${snap}")
expect("missing NOW" 1 ""
       "usage: kestrotool accessible SNAPSHOT_FILE NOW [--lang 0|1|2] [--tab 0|1|2] [--panel main|settings|themes|groups|week] [--log FILE]")
