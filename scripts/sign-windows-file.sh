#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (osslsigncode), as the publisher the
# agent accepts installers from.
#   LUMETRA_SIGN_CERT            PEM certificate (the signer's first, then its chain)
#   LUMETRA_SIGN_KEY             PEM private key
#   LUMETRA_INSTALLER_PUBLISHER  the certificate's name: the agent is built with the same
#                                (the CMake cache variable of that name) and starts only
#                                installers signed by it, so any other name is refused here
#   LUMETRA_SIGN_KEY_PASSWORD_FILE  optional: the key's passphrase, in a file
#   LUMETRA_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamp server, so the signature
#                                outlives the certificate
# Usage: sign-windows-file.sh FILE
set -euo pipefail

fail() {
  echo "sign-windows-file: $*" >&2
  exit 1
}

[ "$#" -eq 1 ] || fail "usage: sign-windows-file.sh FILE"
file=$1
[ -f "$file" ] || fail "$file does not exist"
[ -n "${LUMETRA_SIGN_CERT:-}" ] && [ -f "$LUMETRA_SIGN_CERT" ] ||
  fail "LUMETRA_SIGN_CERT must name the signing certificate (PEM)"
[ -n "${LUMETRA_SIGN_KEY:-}" ] && [ -f "$LUMETRA_SIGN_KEY" ] ||
  fail "LUMETRA_SIGN_KEY must name the signing key (PEM)"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh)"
command -v openssl >/dev/null || fail "openssl is missing (scripts/install-deps.sh)"

# The name Windows shows for the signer, and the agent compares: the subject's common name.
signer=$(openssl x509 -in "$LUMETRA_SIGN_CERT" -noout -subject -nameopt multiline,utf8,-esc_msb |
  sed -n 's/^ *commonName *= //p' | head -n 1)
[ -n "$signer" ] || fail "$LUMETRA_SIGN_CERT names no signer (no common name)"
[ "$signer" = "${LUMETRA_INSTALLER_PUBLISHER:-}" ] ||
  fail "the certificate is \"$signer\" but LUMETRA_INSTALLER_PUBLISHER is" \
    "\"${LUMETRA_INSTALLER_PUBLISHER:-}\": the agent would refuse this installer"

args=(sign -certs "$LUMETRA_SIGN_CERT" -key "$LUMETRA_SIGN_KEY" -h sha256
  -n "Lumetra Time Tracking Agent")
if [ -n "${LUMETRA_SIGN_KEY_PASSWORD_FILE:-}" ]; then
  args+=(-readpass "$LUMETRA_SIGN_KEY_PASSWORD_FILE")
fi
if [ -n "${LUMETRA_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$LUMETRA_SIGN_TIMESTAMP_URL")
fi
signed="$file.signing"
rm -f "$signed"
if ! osslsigncode "${args[@]}" -in "$file" -out "$signed" >"$signed.log" 2>&1; then
  cat "$signed.log" >&2
  rm -f "$signed" "$signed.log"
  fail "osslsigncode could not sign $file"
fi
rm -f "$signed.log"
mv -f "$signed" "$file"
