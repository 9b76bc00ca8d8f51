# kestrotool alert-leads and due-notice as a user runs them: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P reminders.cmake
# Each case gives the command line after the program and the expected status,
# stdout and stderr (each without its final newline).

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# An outage from 14:00 to 18:00 Kyiv time (12:00Z to 16:00Z), downloaded at 13:30.
set(snap "${WORK_DIR}/queue-kyiv-3.1.json")
file(WRITE "${snap}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2025-03-01T13:30:00+02:00","Slots":[
  {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T18:00:00+02:00","Possible":false}]}
]=])
set(sent "${WORK_DIR}/outage-notices-v2.json")
file(WRITE "${sent}" [=[{"kyiv/3.1/1740830400/15":1740829500}]=])
set(old_sent "${WORK_DIR}/outage-notices-old.json")
file(WRITE "${old_sent}" [=[{"kyiv/3.1/1740830400/60":1740826800}]=])
set(not_notices "${WORK_DIR}/not-notices.json")
file(WRITE "${not_notices}" "[1740829500]")

include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

# --- alert-leads: the typed text; a ";" would split a CMake list, so quote it.
run(alert-leads "60, 15, 5")
expect("typed leads" 0 "[5,15,60]" "")
run(alert-leads "5\;15 60 15")
expect("other separators and a duplicate" 0 "[5,15,60]" "")
run(alert-leads " ")
expect("blank text turns reminders off" 0 "[]" "")
run(alert-leads "5,+5")
expect("a sign" 1 "" "invalid number")
run(alert-leads "1 2 3 4 5 6 7 8 9 10 11 12 13")
expect("thirteen leads" 1 "" "invalid reminder count")
run(alert-leads "181")
expect("too long a lead" 1 "" "invalid reminder duration")
run(alert-leads)
expect("no text" 1 "" "usage: kestrotool alert-leads TEXT")

# --- due-notice
set(found15 [=[{"found":true,"key":"kyiv/3.1/1740830400/15","lead":15,"at":"2025-03-01T11:45:00Z","start":"2025-03-01T12:00:00Z","end":"2025-03-01T16:00:00Z"}]=])

run(due-notice "${snap}" 2025-03-01T13:45:30+02:00 "5,15,60")
expect("15-minute reminder due" 0 "${found15}" "")

# NOW at another offset with a fraction; lenient LEADS, out-of-range values dropped.
run(due-notice "${snap}" 2025-03-01T06:46:59.5-05:00 " 60 , 15,,200" --sent "${old_sent}")
expect("another offset, an older reminder shown" 0 "${found15}" "")

run(due-notice "${snap}" 2025-03-01T13:00:00+02:00 "15,60")
expect("60-minute reminder due" 0
       [=[{"found":true,"key":"kyiv/3.1/1740830400/60","lead":60,"at":"2025-03-01T11:00:00Z","start":"2025-03-01T12:00:00Z","end":"2025-03-01T16:00:00Z"}]=]
       "")

run(due-notice "${snap}" 2025-03-01T11:45:30Z "5,15,60" --sent "${sent}")
expect("already shown" 0 [=[{"found":false}]=] "")

run(due-notice "${snap}" 2025-03-01T11:45:30Z 15 --sent "${WORK_DIR}/none.json")
expect("missing store" 0 "${found15}" "")

run(due-notice "${snap}" 2025-03-01T11:47:00Z 15)
expect("two minutes late" 0 [=[{"found":false}]=] "")

run(due-notice "${snap}" 2025-03-01T11:45:30Z 15 --failed)
expect("failed download" 0 [=[{"found":false}]=] "")

run(due-notice "${WORK_DIR}/missing.json" 2025-03-01T11:45:30Z 15)
expect("no schedule" 0 [=[{"found":false}]=] "")

# An empty argument does not survive a macro's argument list; run it directly.
execute_process(COMMAND "${KESTROTOOL}" due-notice "${snap}" 2025-03-01T11:45:30Z ""
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
expect("no leads" 0 [=[{"found":false}]=] "")

run(due-notice "${snap}" 2025-03-01T11:45:30Z "5,1.5")
expect("not a whole number" 1 "" "LEADS holds something other than a whole number: 1.5")

run(due-notice "${snap}" 2025-03-01T11:45:30Z 15 --sent "${not_notices}")
expect("store that is not an object" 1 "" "not a JSON object of reminders: ${not_notices}")

run(due-notice "${snap}" 2025-03-01 15)
expect("bad NOW" 1 "" "NOW is not an RFC 3339 date-time: 2025-03-01")

run(due-notice "${WORK_DIR}" 2025-03-01T11:45:30Z 15)
expect("unreadable file" 1 "" "cannot read ${WORK_DIR}")

run(due-notice "${snap}" 2025-03-01T11:45:30Z 15 --sent)
expect("--sent without a file" 1 "" "--sent needs a value")

run(due-notice "${snap}" 2025-03-01T11:45:30Z)
expect("missing LEADS" 1 ""
       "usage: kestrotool due-notice SNAPSHOT_FILE NOW LEADS [--failed] [--sent NOTICES_FILE]")
