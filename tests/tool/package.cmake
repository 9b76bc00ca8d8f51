# kestrotool keygen and package as a maintainer runs them: run with
#   cmake -DKESTROTOOL=<program> -DTEST_IMAGE=<image helper> -DSIGNING_KEY=<build's key file>
#         -DPUBLIC_KEY=<build's public key, hex> -DWORK_DIR=<scratch folder> -P package.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/tool_cases.cmake")

set(not_a_package "это не пакет обновления Кестро Tray")
set(bad_signature "подпись пакета не совпадает. Обновление отменено")

# A new key: owner-only, and the same key to openssl as to us.
set(key "${WORK_DIR}/key.pem")
run(keygen --out "${key}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "^[0-9a-f]+$" OR NOT err STREQUAL "")
  message(SEND_ERROR "keygen: status ${rc}, stdout '${out}', stderr '${err}'")
endif()
string(LENGTH "${out}" length)
if(NOT length EQUAL 64)
  message(SEND_ERROR "keygen printed ${length} hex digits: ${out}")
endif()
set(public "${out}")
execute_process(COMMAND stat -c %a "${key}" OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
  message(SEND_ERROR "the key file has mode ${mode}")
endif()
find_program(OPENSSL openssl)
if(OPENSSL)
  execute_process(COMMAND "${OPENSSL}" pkey -in "${key}" -pubout -outform DER
                          -out "${WORK_DIR}/public.der" RESULT_VARIABLE openssl_rc)
  file(READ "${WORK_DIR}/public.der" openssl_public HEX OFFSET 12)
  if(NOT openssl_rc EQUAL 0 OR NOT openssl_public STREQUAL public)
    message(SEND_ERROR "openssl reads the key as ${openssl_public} (status ${openssl_rc}), keygen said ${public}")
  endif()
endif()

run(keygen --out "${key}")
expect("keygen never overwrites" 1 "" "cannot create ${key}: File exists")
run(keygen "${WORK_DIR}/other.pem")
expect("keygen without --out" 1 "" "usage: kestrotool keygen --out KEYFILE")

run(keygen --out "${WORK_DIR}/other.pem")
set(other_public "${out}")

# A package, made and verified.
execute_process(COMMAND "${TEST_IMAGE}" "${WORK_DIR}/3.2.0.exe" "KESTROTRAY-RELEASE:3.2.0:")
execute_process(COMMAND "${TEST_IMAGE}" "${WORK_DIR}/3.3.0.exe" "KESTROTRAY-RELEASE:3.3.0:")
set(update "${WORK_DIR}/update.kestroupdate")
run(package make --version 3.2.0 --image "${WORK_DIR}/3.2.0.exe" --key "${key}" --out "${update}")
expect("make" 0 [[{"version":"3.2.0","packageSize":199}]] "")

# verify(name status stdout stderr ARGUMENTS...): the package above, verified.
macro(verify name status stdout stderr)
  run(package verify "${update}" ${ARGN})
  expect("${name}" "${status}" "${stdout}" "${stderr}")
endmacro()
set(verified [[{"version":"3.2.0","imageSize":115}]])
string(TOUPPER "${public}" public_upper)
verify("verify" 0 "${verified}" "" --public-key "${public}")
verify("upper-case key" 0 "${verified}" "" --public-key "${public_upper}")
verify("as a rollback" 1 "" "для отката нужна подписанная более ранняя версия"
       --public-key "${public}" --rollback)
verify("same version installed" 1 "" "уже установлена эта или более новая версия"
       --public-key "${public}" --current 3.2.0)
verify("rollback from a newer one" 0 "${verified}" "" --rollback --current 3.3.0 --public-key "${public}")
verify("another key" 1 "" "${bad_signature}" --public-key "${other_public}")
verify("key of the wrong length" 1 "" "${bad_signature}" --public-key "${public}00")
verify("built-in key" 1 "" "${bad_signature}" --rollback)
verify("key not hexadecimal" 1 "" "--public-key must be hexadecimal: xyz0" --public-key xyz0)
verify("bad --current" 1 "" "--current must be a version X.Y.Z: 3.2" --public-key "${public}" --current 3.2)
verify("unknown option" 1 "" "unknown option --force" --public-key "${public}" --force)
# An empty argument does not survive a macro's argument list; run it directly.
execute_process(COMMAND "${KESTROTOOL}" package verify "${update}" --public-key ""
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
expect("empty key" 1 "" "${bad_signature}")

# The image carries another version's marker.
set(mismatch "${WORK_DIR}/mismatch.kestroupdate")
run(package make --version 3.2.0 --image "${WORK_DIR}/3.3.0.exe" --key "${key}" --out "${mismatch}")
run(package verify "${mismatch}" --public-key "${public}")
expect("marker of another version" 1 "" "версия внутри EXE не совпадает с пакетом")

# The build's own signing key (the CMake development key, made by openssl)
# signs what the built-in key accepts.
set(release "${WORK_DIR}/release.KESTROUPDATE")
run(package make --version 3.2.0 --image "${WORK_DIR}/3.2.0.exe" --key "${SIGNING_KEY}" --out "${release}")
run(package verify "${release}")
expect("build key, built-in check" 0 [[{"version":"3.2.0","imageSize":115}]] "")
run(package verify "${release}" --public-key "${PUBLIC_KEY}" --rollback --current 4.0.0)
expect("build key given" 0 [[{"version":"3.2.0","imageSize":115}]] "")

# Files that are not packages.
file(WRITE "${WORK_DIR}/short.kestroupdate" "0123456789")
run(package verify "${WORK_DIR}/short.kestroupdate")
expect("83 bytes or fewer" 1 "" "неверный размер файла обновления")
string(REPEAT "x" 100 hundred)
file(WRITE "${WORK_DIR}/hundred.kestroupdate" "${hundred}")
run(package verify "${WORK_DIR}/hundred.kestroupdate" --public-key "${public}")
expect("100 bytes" 1 "" "${not_a_package}")
run(package verify "${WORK_DIR}/3.2.0.exe" --public-key "${public}")
expect("other extension" 1 "" "выбери файл .kestroupdate")

# Bad arguments to make.
set(out_file "${WORK_DIR}/never.kestroupdate")
run(package make --version 3.2 --image "${WORK_DIR}/3.2.0.exe" --key "${key}" --out "${out_file}")
expect("two-part version" 1 "" "--version must be a version X.Y.Z: 3.2")
run(package make --version 3.2.0 --image "${WORK_DIR}/3.2.0.exe" --key "${WORK_DIR}/3.3.0.exe"
    --out "${out_file}")
expect("not a key" 1 "" "${WORK_DIR}/3.3.0.exe is not an Ed25519 private key in PEM (PKCS#8) form")
run(package make --version 3.2.0 --image "${WORK_DIR}/missing.exe" --key "${key}" --out "${out_file}")
expect("no image" 1 "" "cannot read ${WORK_DIR}/missing.exe: no such file")
run(package make --version 3.2.0 --image "${WORK_DIR}/3.2.0.exe" --key "${key}")
expect("no --out" 1 ""
       "usage: kestrotool package make --version V --image EXE --key KEYFILE --out FILE\n  kestrotool package verify FILE [--public-key HEX] [--rollback] [--current V]")
if(EXISTS "${out_file}")
  message(SEND_ERROR "a failed make left ${out_file}")
endif()
