# kestrotool incidents as a user runs it: run with
#   cmake -DKESTROTOOL=<program> -DWORK_DIR=<scratch folder> -P incidents.cmake
# The machine's zone is far from Kyiv (US Pacific), so the times come out at -08:00.

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(page "${CMAKE_CURRENT_LIST_DIR}/region_page.html")
set(bare "${WORK_DIR}/bare.html")
file(WRITE "${bare}" "<html><script>var page = {};</script></html>\n")

include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

run(incidents "${page}" kyivska-oblast 2025-03-01T08:00:00.25Z)
expect("current reports" 0
       [=[{"Region":"kyivska-oblast","Lookup":"https://power.example/outages/address","Checked":"2025-03-01T00:00:00.25-08:00","SourceChecked":"2025-02-28T23:53:00.5-08:00","Notices":[{"Text":"Застосовуються графіки аварійних відключень (ГАВ).","URL":"https://t.example/Ukrenergo/4101","Source":"Укренерго","At":"2025-02-28T23:35:00-08:00","Emergency":true},{"Text":"Аварійні відключення у районі · Без світла 12 сіл.","URL":"https://t.example/kyiv_power/77","Source":"Обленерго Київщини","At":"2025-02-28T23:10:00-08:00","Emergency":false}]}]=]
       "")

# Two days later nothing is recent enough.
run(incidents "${page}" kyivska-oblast 2025-03-03T10:00:00+02:00)
expect("no recent reports" 0
       [=[{"Region":"kyivska-oblast","Lookup":"https://power.example/outages/address","Checked":"2025-03-03T00:00:00-08:00","SourceChecked":"2025-02-28T23:53:00.5-08:00","Notices":null}]=]
       "")

run(incidents "${page}" kyiv 2025-03-01T08:00:00Z)
expect("page of another region" 1 "" "incident data missing or region mismatch")

run(incidents "${page}" atlantis 2025-03-01T08:00:00Z)
expect("not a region" 1 "" "invalid incident source")

run(incidents "${bare}" kyivska-oblast 2025-03-01T08:00:00Z)
expect("no data element reads as no JSON at all" 1 ""
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal")

run(incidents "${WORK_DIR}/missing.html" kyivska-oblast 2025-03-01T08:00:00Z)
expect("missing file" 1 "" "cannot open ${WORK_DIR}/missing.html")

run(incidents "${WORK_DIR}" kyivska-oblast 2025-03-01T08:00:00Z)
expect("unreadable file" 1 "" "cannot read ${WORK_DIR}")

run(incidents "${page}" kyivska-oblast 2025-03-01)
expect("bad NOW" 1 "" "NOW is not an RFC 3339 date-time: 2025-03-01")

run(incidents "${page}" kyivska-oblast)
expect("missing NOW" 1 "" "usage: kestrotool incidents PAGE_FILE REGION NOW")

# due-incident: the emergency balloon a read of the page is due to show.
run(due-incident "${page}" kyivska-oblast 2025-03-01T08:00:00Z)
expect("one emergency going on" 0
       [=[{"found":true,"keys":["kyivska-oblast/incident/https://t.example/Ukrenergo/4101"],"title":"Аварийные отключения","text":"Ладан\\nЗастосовуються графіки аварійних відключень (ГАВ)."}]=]
       "")
file(WRITE "${WORK_DIR}/sent.json" [=[{"kyivska-oblast/incident/https://t.example/Ukrenergo/4101":1740815700}]=])
run(due-incident "${page}" kyivska-oblast 2025-03-01T08:00:00Z --lang 2 --sent "${WORK_DIR}/sent.json")
expect("announced already" 0 [=[{"found":false}]=] "")
run(due-incident "${page}" kyivska-oblast 2025-03-03T10:00:00+02:00 --city kyiv --lang 2)
expect("nothing recent" 0 [=[{"found":false}]=] "")
run(due-incident "${page}" kyivska-oblast 2025-03-01T08:00:00Z --city nowhere)
expect("unknown settlement" 1 "" "unknown settlement nowhere")
run(due-incident "${page}" kyivska-oblast 2025-03-01T08:00:00Z --sent "${WORK_DIR}")
expect("unreadable store" 1 "" "cannot read ${WORK_DIR}")
run(due-incident "${page}" kyivska-oblast)
expect("due-incident usage" 1 ""
       "usage: kestrotool due-incident PAGE_FILE REGION NOW [--lang 0|1|2] [--city KEY] [--sent NOTICES_FILE]")
