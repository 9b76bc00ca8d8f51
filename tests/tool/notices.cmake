# kestrotool schedule-diff and due-return as a user runs them: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P notices.cmake
# Each case gives the command line after the program and the expected status,
# stdout and stderr (each without its final newline).

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# Today, 1 March, an outage from 14:00 to 18:00 Kyiv time (12:00Z to 16:00Z),
# downloaded at 09:30; the next download adds tomorrow's from 08:00 to 12:00.
set(old "${WORK_DIR}/old.json")
file(WRITE "${old}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2025-03-01T09:30:00+02:00","Slots":[
  {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T18:00:00+02:00","Possible":false}]}
]=])
set(new "${WORK_DIR}/new.json")
file(WRITE "${new}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2025-03-01T10:00:00+02:00","Slots":[
  {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T18:00:00+02:00","Possible":false},
  {"Start":"2025-03-02T08:00:00+02:00","End":"2025-03-02T12:00:00+02:00","Possible":false}]}
]=])
# The same outage, downloaded at 17:30, for the reminder before its end.
set(late "${WORK_DIR}/late.json")
file(WRITE "${late}" [=[{"Region":"kyiv","Queue":"3.1","Saved":"2025-03-01T17:30:00+02:00","Slots":[
  {"Start":"2025-03-01T14:00:00+02:00","End":"2025-03-01T18:00:00+02:00","Possible":false}]}
]=])
set(sent "${WORK_DIR}/outage-notices-v2.json")
file(WRITE "${sent}" [=[{"kyiv/3.1/2025-03-02/changed/08:00 — 12:00":1740816000,
  "kyiv/3.1/1740844800/return/15":1740843900}]=])
set(not_notices "${WORK_DIR}/not-notices.json")
file(WRITE "${not_notices}" "[1]")

include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

# --- schedule-diff
set(tomorrow [=["days":[{"day":"2025-03-02","key":"kyiv/3.1/2025-03-02/changed/08:00 — 12:00","before":[],"after":["08:00 — 12:00"]}]]=])

run(schedule-diff "${old}" "${new}" 2025-03-01T10:00:00+02:00)
expect("tomorrow published" 0
       "{\"changed\":true,${tomorrow},\"title\":\"График изменился\",\"text\":\"Завтра: 08:00 — 12:00\"}"
       "")

run(schedule-diff "${old}" "${new}" 2025-03-01T03:00:00.5-05:00 --lang 2)
expect("another offset, English" 0
       "{\"changed\":true,${tomorrow},\"title\":\"Schedule changed\",\"text\":\"Tomorrow: 08:00 — 12:00\"}"
       "")

run(schedule-diff "${new}" "${old}" 2025-03-01T10:00:00+02:00 --lang 1)
expect("tomorrow withdrawn" 0
       [=[{"changed":true,"days":[{"day":"2025-03-02","key":"kyiv/3.1/2025-03-02/changed/","before":["08:00 — 12:00"],"after":[]}],"title":"Графік змінився","text":"Завтра: немає опублікованих відключень"}]=]
       "")

run(schedule-diff "${old}" "${new}" 2025-03-01T10:00:00+02:00 --sent "${sent}")
expect("already announced" 0 [=[{"changed":false}]=] "")

run(schedule-diff "${old}" "${old}" 2025-03-01T10:00:00+02:00)
expect("the same schedule" 0 [=[{"changed":false}]=] "")

run(schedule-diff "${WORK_DIR}/missing.json" "${new}" 2025-03-01T10:00:00+02:00)
expect("no old schedule" 0 [=[{"changed":false}]=] "")

run(schedule-diff "${old}" "${new}" 2025-03-01T10:00:00+02:00 --lang 3)
expect("bad language" 1 "" "--lang must be 0, 1 or 2: 3")

run(schedule-diff "${old}" "${new}" 2025-03-01T10:00:00+02:00 --sent "${not_notices}")
expect("store that is not an object" 1 "" "not a JSON object of reminders: ${not_notices}")

run(schedule-diff "${old}" "${new}" yesterday)
expect("bad NOW" 1 "" "NOW is not an RFC 3339 date-time: yesterday")

run(schedule-diff "${old}" "${WORK_DIR}" 2025-03-01T10:00:00+02:00)
expect("unreadable file" 1 "" "cannot read ${WORK_DIR}")

run(schedule-diff "${old}" "${new}")
expect("missing NOW" 1 ""
       "usage: kestrotool schedule-diff OLD_SNAPSHOT_FILE NEW_SNAPSHOT_FILE NOW [--lang 0|1|2] [--sent NOTICES_FILE]")

# --- due-return
set(found15 [=[{"found":true,"key":"kyiv/3.1/1740844800/return/15","at":"2025-03-01T15:45:00Z","start":"2025-03-01T12:00:00Z","end":"2025-03-01T16:00:00Z"}]=])

run(due-return "${late}" 2025-03-01T17:45:00+02:00 15)
expect("at the moment" 0 "${found15}" "")

run(due-return "${late}" 2025-03-01T10:46:59.5-05:00 15)
expect("another offset, 1:59 after" 0 "${found15}" "")

run(due-return "${late}" 2025-03-01T15:47:00Z 15)
expect("two minutes late" 0 [=[{"found":false}]=] "")

run(due-return "${late}" 2025-03-01T15:45:00Z 15 --sent "${sent}")
expect("already shown" 0 [=[{"found":false}]=] "")

run(due-return "${late}" 2025-03-01T15:45:00Z 15 --failed)
expect("failed download" 0 [=[{"found":false}]=] "")

run(due-return "${late}" 2025-03-01T15:45:00Z 0)
expect("off" 0 [=[{"found":false}]=] "")

run(due-return "${old}" 2025-03-01T15:45:00Z 15)
expect("schedule too old" 0 [=[{"found":false}]=] "")

run(due-return "${late}" 2025-03-01T15:45:00Z 181)
expect("lead out of range" 1 "" "MINUTES must be a whole number from 0 to 180: 181")

run(due-return "${late}" 2025-03-01T15:45:00Z -5)
expect("negative lead" 1 "" "MINUTES must be a whole number from 0 to 180: -5")

run(due-return "${late}" 2025-03-01T15:45:00Z 15 --sent)
expect("--sent without a file" 1 "" "--sent needs a value")

run(due-return "${late}" 2025-03-01T15:45:00Z)
expect("missing MINUTES" 1 ""
       "usage: kestrotool due-return SNAPSHOT_FILE NOW MINUTES [--failed] [--sent NOTICES_FILE]")
