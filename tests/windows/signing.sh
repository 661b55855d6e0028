#!/usr/bin/env bash
# Signs the installer with a certificate of a throwaway authority made here,
# as a vendor signs with theirs (scripts/sign-windows), and checks the result
# with osslsigncode against that authority: the signed program verifies, is
# still the same program, and a copy with one byte of its payload changed,
# or one never signed, does not verify.
#   signing.sh <TavioInstall.exe> <source folder>
set -euo pipefail
export LC_ALL=C.UTF-8
program=$(realpath "$1")
source_dir=$(realpath "$2")
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "PASS   : $what"; else echo "FAIL!  : $what"; failures=$((failures + 1)); fi
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# The authority and a code-signing certificate it issued, for two days.
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj '/CN=Tavio Test Authority' \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr -subj '/O=Marlet/CN=Marlet Test Signer' 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile signer.ext \
  -out signer.pem 2>/dev/null
password="throwaway-$RANDOM-$RANDOM"
echo "$password" > password
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -name 'Marlet Test Signer' \
  -passout file:password -out signer.p12

verifies() { osslsigncode verify -CAfile ca.pem -in "$1" >"$tmp/$(basename "$1").verify" 2>&1; }

export TAVIO_SIGN_PKCS12=$tmp/signer.p12 TAVIO_SIGN_PASSWORD_FILE=$tmp/password
unset TAVIO_SIGN_TIMESTAMP_URL
"$source_dir/scripts/sign-windows" "$program" signed.exe > sign.log 2>&1 || cat sign.log
check "signed with the vendor's certificate" verifies signed.exe
check "SHA-256 digest" grep -q 'Message digest algorithm *: SHA256' signed.exe.verify
check "signed by the certificate's subject" grep -q 'Marlet Test Signer' signed.exe.verify
check "the description is the installer's title" grep -q 'Text description: Corvane安装程序' signed.exe.verify
check "no time stamp without a server" eval '! grep -qi "timestamp time" signed.exe.verify'
check "the password appears nowhere in the log" eval '! grep -qF "$password" sign.log signed.exe.verify'
check "the signed program is the installer still" eval '"$source_dir/scripts/check-windows-exe" signed.exe >/dev/null'
check "the program as built does not verify" eval '! verifies "$program"'
check "signs into a folder that does not exist yet" \
  eval '"$source_dir/scripts/sign-windows" "$program" dist/TavioInstall.exe > dist.log 2>&1 && verifies dist/TavioInstall.exe'

# One byte in the middle of the program, inside the embedded archive.
cp signed.exe tampered.exe
offset=$(($(stat -c %s tampered.exe) / 2))
byte=$(od -An -tu1 -j "$offset" -N1 tampered.exe | tr -d ' ')
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of=tampered.exe bs=1 seek="$offset" conv=notrunc 2>/dev/null
check "a copy with one byte changed differs from the signed program" eval '! cmp -s signed.exe tampered.exe'
check "a copy with one byte changed does not verify" eval '! verifies tampered.exe'

echo "wrong-$password" > wrong
check "a wrong password fails" eval '! TAVIO_SIGN_PASSWORD_FILE=$tmp/wrong "$source_dir/scripts/sign-windows" "$program" wrong.exe > wrong.log 2>&1'
check "a wrong password is not shown" eval '! grep -qF "$password" wrong.log'
check "no certificate, no signing" eval '! env -u TAVIO_SIGN_PKCS12 "$source_dir/scripts/sign-windows" "$program" none.exe > none.log 2>&1'

[ $failures -eq 0 ] || { cat sign.log signed.exe.verify; exit 1; }
