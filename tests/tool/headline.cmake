# kestrotool headline as a user runs it: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P headline.cmake
# Each case gives the arguments after "headline" and the expected status,
# stdout and stderr (each without its final newline).

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(snap "${WORK_DIR}/queue-kyiv-3.1.json")
file(WRITE "${snap}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2024-12-15T09:50:00+02:00","Slots":[
  {"Start":"2024-12-15T08:00:00+02:00","End":"2024-12-15T12:00:00+02:00","Possible":false}]}
]=])

include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

# NOW in UTC with a fraction; the group and language come from the defaults.
run(headline "${snap}" 2024-12-15T08:00:00.5Z)
expect("outage now, defaults" 0
       [=[{"label":"ПО ГРАФИКУ","state":"Отключение","title":"До 12:00","detail":"До конца: 1 ч 59 мин","kind":1}]=]
       "")

# NOW at another offset, English.
run(headline "${snap}" 2024-12-15T03:00:00-05:00 --lang 2)
expect("another offset, English" 0
       [=[{"label":"ACCORDING TO SCHEDULE","state":"Outage","title":"Until 12:00","detail":"Ends in 2 h","kind":1}]=]
       "")

# An empty argument does not survive a macro's argument list; run it directly.
execute_process(COMMAND "${KESTROTOOL}" headline "${snap}" 2024-12-15T10:00:00+02:00 --group ""
                        --lang 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
expect("no group chosen" 0
       [=[{"label":"ДАНІ","state":"Немає підчерги","title":"Обери підчергу","detail":"Натисни «ГПВ» праворуч угорі","kind":0}]=]
       "")

run(headline "${snap}" 2024-12-15T10:00:00+02:00 --failed --lang 2)
expect("failed request" 0
       [=[{"label":"CACHED DATA","state":"Not verified","title":"Stale schedule","detail":"Click ↻ to check for updates","kind":0}]=]
       "")

run(headline "${WORK_DIR}/missing.json" 2024-12-15T10:00:00+02:00 --group 3.1 --fetching --lang 2)
expect("missing file is no snapshot" 0
       [=[{"label":"SCHEDULE","state":"Connecting","title":"Calendar","detail":"Loading the published schedule","kind":0}]=]
       "")

run(headline "${WORK_DIR}" 2024-12-15T10:00:00+02:00)
expect("unreadable file" 1 "" "cannot read ${WORK_DIR}")

run(headline "${snap}" 2024-12-15)
expect("bad NOW" 1 "" "NOW is not an RFC 3339 date-time: 2024-12-15")

run(headline "${snap}" 2024-12-15T10:00:00Z --lang 3)
expect("bad language" 1 "" "--lang must be 0, 1 or 2: 3")

run(headline "${snap}" 2024-12-15T10:00:00Z --verbose)
expect("unknown option" 1 "" "unknown option --verbose")

run(headline "${snap}")
expect("missing NOW" 1 ""
       "usage: kestrotool headline SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]")

# icon-text: the countdown the tray icon writes, from the same arguments.
# A schedule is trusted for a while after it was saved: each file is read
# within that time.
function(write_late_slot file saved)
  file(WRITE "${file}" "{\"Region\":\"kyiv\",\"Queue\":\"3.1\",\"Saved\":\"2024-12-15T${saved}:00+02:00\",\"Slots\":[
  {\"Start\":\"2024-12-15T20:00:00+02:00\",\"End\":\"2024-12-15T22:00:00+02:00\",\"Possible\":false}]}\n")
endfunction()
set(late "${WORK_DIR}/queue-kyiv-3.1-late.json")
set(evening "${WORK_DIR}/queue-kyiv-3.1-evening.json")
write_late_slot("${late}" 09:50)
write_late_slot("${evening}" 20:30)
run(icon-text "${snap}" 2024-12-15T10:00:00+02:00)
expect("outage now, two hours left" 0 [=[{"text":"2ч","kind":1}]=] "")
run(icon-text "${evening}" 2024-12-15T21:15:30+02:00 --lang 1)
expect("minutes to the end, truncated" 0 [=[{"text":"44","kind":1}]=] "")
run(icon-text "${late}" 2024-12-15T10:00:01+02:00 --lang 1)
expect("599 minutes to the next" 0 [=[{"text":"9г","kind":2}]=] "")
run(icon-text "${late}" 2024-12-15T10:00:00+02:00 --lang 2)
expect("600 minutes: no text" 0 [=[{"text":"","kind":2}]=] "")
run(icon-text "${evening}" 2024-12-15T19:00:00+02:00 --lang 2)
expect("an hour" 0 [=[{"text":"1h","kind":2}]=] "")
run(icon-text "${evening}" 2024-12-15T19:01:00+02:00 --lang 2)
expect("59 minutes" 0 [=[{"text":"59","kind":2}]=] "")
run(icon-text "${snap}" 2024-12-15T10:00:00+02:00 --group "3.1" --failed --lang 2)
expect("failed download: no text" 0 [=[{"text":"","kind":0}]=] "")
run(icon-text "${WORK_DIR}/missing.json" 2024-12-15T10:00:00+02:00 --group 3.1)
expect("no schedule: no text" 0 [=[{"text":"","kind":0}]=] "")
run(icon-text "${snap}")
expect("icon-text usage" 1 ""
       "usage: kestrotool icon-text SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]")
