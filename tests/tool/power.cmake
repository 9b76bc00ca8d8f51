# kestrotool power-outages and battery-outlook as a user runs them: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P power.cmake
# The machine's zone is set far from Kyiv by the test; nothing may follow it.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

# --- power-outages
# A battery stretch; a desktop that lost power after its last heartbeat; a
# start without a boot time; an event that is no object, one without a
# readable At and one of an unknown kind, all skipped.
set(log "${WORK_DIR}/power-log.json")
file(WRITE "${log}" [=[{"Events":[
  {"At":"2025-03-01T12:00:00+02:00","Event":"start","Boot":"2025-03-01T09:58:00Z","Source":"mains"},
  {"At":"2025-03-01T10:10:00Z","Event":"battery"}, 7, {"At":"later","Event":"mains"},
  {"At":"2025-03-01T10:40:00Z","Event":"mains"}, {"At":"2025-03-01T10:41:00Z","Event":"reboot"},
  {"At":"2025-03-01T11:00:00Z","Event":"alive"},
  {"At":"2025-03-01T13:00:00Z","Event":"start","Boot":"2025-03-01T12:58:00Z","Source":"mains"},
  {"At":"2025-03-01T13:30:00Z","Event":"alive"},
  {"At":"2025-03-01T15:00:00Z","Event":"start","Boot":"soon","Source":"battery"}],"Days":{}}
]=])
set(three [=[{"outages":[{"from":"2025-03-01T10:10:00Z","fromExact":true,"to":"2025-03-01T10:40:00Z","toExact":true,"ongoing":false,"how":"battery"},{"from":"2025-03-01T11:00:00Z","fromExact":false,"to":"2025-03-01T13:00:00Z","toExact":false,"ongoing":false,"how":"stop"},{"from":"2025-03-01T15:00:00Z","fromExact":false,"to":"2025-03-01T15:20:00Z","toExact":false,"ongoing":true,"how":"battery"}]}]=])
run(power-outages "${log}" 2025-03-01T17:20:00+02:00)
expect("outages of a log" 0 "${three}" "")
run(power-outages "${log}" 2025-03-01T10:20:00.5-00:00)
expect("events after now left out" 0
       [=[{"outages":[{"from":"2025-03-01T10:10:00Z","fromExact":true,"to":"2025-03-01T10:20:00.5Z","toExact":false,"ongoing":true,"how":"battery"}]}]=]
       "")

set(open_log "${WORK_DIR}/open.json")
file(WRITE "${open_log}" [=[{"events":[{"At":"2025-03-01T10:00:00Z","Event":"start","Source":"battery"},
  {"At":"2025-03-01T10:30:00Z","Event":"exit"}]}]=])
run(power-outages "${open_log}" 2025-03-02T00:00:00Z)
expect("unknown end" 0
       [=[{"outages":[{"from":"2025-03-01T10:00:00Z","fromExact":false,"to":null,"toExact":false,"ongoing":false,"how":"battery"}]}]=]
       "")

run(power-outages "${WORK_DIR}/none.json" 2025-03-01T10:00:00Z)
expect("missing log" 0 [=[{"outages":[]}]=] "")
set(not_log "${WORK_DIR}/not-log.json")
file(WRITE "${not_log}" [=[{"Events":{}}]=])
run(power-outages "${not_log}" 2025-03-01T10:00:00Z)
expect("not a log" 1 "" "not a power log: ${not_log}")
run(power-outages "${log}" 2025-03-01)
expect("bad NOW" 1 "" "NOW is not an RFC 3339 date-time: 2025-03-01")
run(power-outages "${log}")
expect("missing NOW" 1 "" "usage: kestrotool power-outages LOG_FILE NOW")

# --- battery-outlook: an outage from 14:00 to 16:00 Kyiv time and a possible
# one right after it until 18:00 (16:00Z), downloaded at 14:50.
set(snap "${WORK_DIR}/queue-kyiv-3.1.json")
file(WRITE "${snap}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2025-03-01T14:50:00+02:00","Slots":[
  {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T16:00:00+02:00","Possible":false},
  {"Start":"2025-03-01T16:00:00+02:00","End":"2025-03-01T18:00:00+02:00","Possible":true}]}
]=])
set(sent "${WORK_DIR}/outage-notices-v2.json")
file(WRITE "${sent}" [=[{"kyiv/3.1/1740844800/battery":1740837600}]=])

run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 64 2700 --lang 2)
expect("not enough" 0
       [=[{"end":"2025-03-01T16:00:00Z","left":2700,"lasts":false,"title":"On battery · 64%","detail":"Battery for 45 min · not enough until 18:00","key":"kyiv/3.1/1740844800/battery","warn":true}]=]
       "")
run(battery-outlook "${snap}" 2025-03-01T15:00:00+02:00 64 2700 --sent "${sent}" --lang 2)
expect("warned already" 0
       [=[{"end":"2025-03-01T16:00:00Z","left":2700,"lasts":false,"title":"On battery · 64%","detail":"Battery for 45 min · not enough until 18:00","key":"kyiv/3.1/1740844800/battery","warn":false}]=]
       "")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z -1 11400)
expect("lasts, Russian" 0
       [=[{"end":"2025-03-01T16:00:00Z","left":11400,"lasts":true,"title":"От батареи","detail":"Заряда на 3 ч 10 мин · свет по графику в 18:00","key":"kyiv/3.1/1740844800/battery","warn":false}]=]
       "")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 5 -1 --failed --lang 1)
expect("failed download" 0
       [=[{"end":null,"left":null,"lasts":null,"title":"Від батареї · 5 %","detail":"","key":null,"warn":false}]=]
       "")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 101 -1)
expect("bad percent" 1 "" "PERCENT is -1 or 0 to 100: 101")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 5 -2)
expect("bad seconds" 1 "" "SECONDS_LEFT is -1 or a whole number: -2")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 5 -1 --lang 3)
expect("bad language" 1 "" "--lang is 0, 1 or 2: 3")
run(battery-outlook "${snap}" 2025-03-01T13:00:00Z 5)
expect("missing SECONDS_LEFT" 1 ""
       "usage: kestrotool battery-outlook SNAPSHOT_FILE NOW PERCENT SECONDS_LEFT [--failed] [--lang 0|1|2] [--sent NOTICES_FILE]")
