#!/bin/sh
# Release signing for the update host, with OpenSSL's Ed25519 (the same signatures libsodium checks).
#
#   tools/sign_release.sh new-key KEYFILE     make a key pair; prints the public key in hex
#   tools/sign_release.sh public-key KEYFILE  prints the public key of KEYFILE in hex
#   tools/sign_release.sh sign KEYFILE PROGRAM writes PROGRAM.sig beside PROGRAM
#
# KEYFILE is the secret key: keep it outside the repository (it is refused inside one).
set -eu

usage() {
    sed -n '2,8p' "$0" >&2
    exit 2
}

refuse_inside_repository() {
    dir=$(dirname -- "$1")
    if git -C "$dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "refusing: $1 is inside a git work tree; keep the secret key outside any repository" >&2
        exit 1
    fi
}

public_key_hex() {
    # The DER form of an Ed25519 public key ends with the raw 32 bytes.
    openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | od -An -v -tx1 | tr -d ' \n'
    echo
}

[ $# -ge 2 ] || usage
command=$1
key=$2
case "$command" in
new-key)
    [ ! -e "$key" ] || { echo "refusing: $key exists" >&2; exit 1; }
    refuse_inside_repository "$key"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    public_key_hex "$key"
    ;;
public-key)
    public_key_hex "$key"
    ;;
sign)
    [ $# -eq 3 ] || usage
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$3" -out "$3.sig"
    echo "wrote $3.sig"
    ;;
*)
    usage
    ;;
esac
