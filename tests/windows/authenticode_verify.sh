#!/usr/bin/env bash
# Checks with osslsigncode that each program file carries an Authenticode
# signature (SHA-256) that holds and names the given certificate:
#   authenticode_verify.sh CERT.pem PROGRAM.exe...
set -euo pipefail
cert=$1
shift
subject=$(openssl x509 -in "$cert" -noout -subject -nameopt compat | sed 's/^subject=//')
serial=$(openssl x509 -in "$cert" -noout -serial | sed 's/^serial=//')
status=0
for program in "$@"; do
  if ! out=$(osslsigncode verify -in "$program" -CAfile "$cert" 2>&1); then
    printf '%s: the signature does not verify\n%s\n' "$program" "$out" >&2
    status=1
    continue
  fi
  for expected in "Signature verification: ok" "Message digest algorithm  : SHA256" \
                  "Subject: $subject"; do
    if ! grep -qF -- "$expected" <<<"$out"; then
      printf '%s: "%s" missing from\n%s\n' "$program" "$expected" "$out" >&2
      status=1
    fi
  done
  # The signer is that certificate, not merely one of its name.
  if ! grep -qiE -- "Serial : 0*$serial\$" <<<"$out"; then
    printf '%s: the signer is another certificate than %s (serial %s)\n' "$program" "$cert" "$serial" >&2
    status=1
  fi
  [[ $status -eq 0 ]] && printf '%s: signed by %s (serial %s)\n' "$program" "$subject" "$serial"
done
exit $status
