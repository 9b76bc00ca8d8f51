# The libFuzzer targets, one per parser of outside input: <name>_fuzz.cpp,
# seeds and saved inputs in corpus/<name>.
set(fuzz_targets alert_leads calendar command_line incidents inflate notices power_log release_feed retry_after
    rfc3339 settings snapshot startup_value update_exe update_package)
