#!/usr/bin/env bash
# kestrum2ctl dump / backup / verify / restore against a temporary HOME.
set -euo pipefail
ctl="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" LC_ALL=C.UTF-8
unset KESTRUM2_PASSWORD KESTRUM2_ZIP_PASSWORD
fail() { echo "FAIL: $*" >&2; exit 1; }

"$ctl" install >/dev/null
"$ctl" sql "insert into MANDATOR (NAME) values ('Scripted')" >/dev/null
"$ctl" dump >"$home/dump1.txt"
grep -q $'^Mandator: Scripted\r$' "$home/dump1.txt" || fail "dump: $(cat -A "$home/dump1.txt" | head)"

archive="$("$ctl" backup)"
[ "$archive" = "$home/KESTRUM2/Backup/kestrum2_backup_00001.zip" ] || fail "backup printed '$archive'"
[ "$(stat -c %a "$archive")" = 600 ] || fail "archive mode $(stat -c %a "$archive")"
recorded="$("$ctl" sql "select CHECKSUM from BACKUP where BAK_ID = 1" | tail -n 1)"
# The maintenance may rewrite annotations; this book has none, so the dump is the same.
[ "$recorded" = "$(sha256sum <"$home/dump1.txt" | cut -d' ' -f1)" ] || fail "checksum $recorded"
out="$("$ctl" backup)"
[ "$out" = "No change since the last backup." ] || fail "second backup printed '$out'"

out="$("$ctl" verify --db "$home/KESTRUM2/Data/kestrum2.db" "$archive")" || fail "verify failed: $out"
[ "$out" = $'backup 1\ndatabase copy: sound\ntext dump: equals the dump of the copy\nchecksum: as recorded in the database' ] ||
  fail "verify printed '$out'"
"$ctl" verify "$archive" >/dev/null || fail "verify without a database failed"

# A .txt that is not the dump of its .bak, and a database that never made this backup.
mkdir "$home/x" && (cd "$home/x" && unzip -q "$archive" && printf 'Config: forged\r\n' >>kestrum2_backup_00001.txt &&
                    zip -q "$home/forged.zip" kestrum2_backup_00001.bak kestrum2_backup_00001.txt)
if "$ctl" verify "$home/forged.zip" >"$home/out"; then fail "a forged dump verified"; fi
grep -q "differs" "$home/out" || fail "forged: $(cat "$home/out")"
cp "$home/KESTRUM2/Data/kestrum2.db" "$home/other.db"
"$ctl" sql --db "$home/other.db" "delete from BACKUP" >/dev/null
if "$ctl" verify --db "$home/other.db" "$archive" >"$home/out"; then fail "verified against a database without the row"; fi
grep -q "no such backup" "$home/out" || fail "other: $(cat "$home/out")"

"$ctl" sql "delete from MANDATOR" >/dev/null
out="$("$ctl" restore "$archive")"
[ "$out" = "$home/KESTRUM2/Data/kestrum2.db: restored from $archive" ] || fail "restore printed '$out'"
"$ctl" dump | cmp -s - "$home/dump1.txt" || fail "restored dump differs"
[ "$("$ctl" sql "select count(*) as N from BACKUP" | tail -n 1)" = 1 ] || fail "backup history lost"
[ -z "$(ls -A "$home/KESTRUM2/Temp")" ] || fail "restore left files in Temp: $(ls -A "$home/KESTRUM2/Temp")"
[ ! -e "$home/KESTRUM2/Data/kestrum2_recovery_temp.db" ] || fail "restore left its temporary database"

# With a password: the archive is encrypted with it, and the gate holds.
id="$("$ctl" sql "select VALUE from CONFIG where NAME = 'INSTALL_ID'" | tail -n 1)"
hash="$(printf '%s' "${id}pw 1" | sha256sum | cut -d' ' -f1)"
"$ctl" sql "update CONFIG set VALUE = '$hash' where NAME = 'PASSWORD_HASHED'" >/dev/null
if "$ctl" dump </dev/null >"$home/out" 2>/dev/null; then fail "dump without the password"; fi
[ ! -s "$home/out" ] || fail "dump printed data without the password"
if "$ctl" backup </dev/null >/dev/null 2>&1; then fail "backup without the password"; fi
archive2="$(KESTRUM2_PASSWORD='pw 1' "$ctl" backup)"
[ "$archive2" = "$home/KESTRUM2/Backup/kestrum2_backup_00002.zip" ] || fail "encrypted backup printed '$archive2'"
if unzip -qq -P wrong -t "$archive2" >/dev/null 2>&1; then fail "the archive opened with a wrong password"; fi
unzip -qq -P 'pw 1' -t "$archive2" >/dev/null || fail "the archive did not open with the password"

"$ctl" sql --db "$home/other.db" "delete from MANDATOR" >/dev/null
if printf 'wrong\n' | "$ctl" restore --db "$home/other.db" "$archive2" >/dev/null 2>"$home/err"; then
  fail "restored with a wrong ZIP password"
fi
grep -q "ZIP password" "$home/err" || fail "wrong ZIP password text: $(cat "$home/err")"
[ "$("$ctl" sql --db "$home/other.db" "select count(*) as N from MANDATOR" | tail -n 1)" = 0 ] ||
  fail "a failed restore changed the data"
# A wrong password that passes the encryption header's one-byte check (about
# one in 256) fails on the data: it is still a wrong password, not damage.
passing="$(python3 - "$archive2" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in range(100000):
        try:
            z.open("kestrum2_backup_00002.bak", pwd=b"wrong %d" % i).close()
        except RuntimeError:
            continue
        print("wrong %d" % i)
        break
PY
)"
[ -n "$passing" ] || fail "no password passing the check byte found"
if printf '%s\n' "$passing" | "$ctl" restore --db "$home/other.db" "$archive2" >/dev/null 2>"$home/err"; then
  fail "restored with a wrong ZIP password that passed the check byte"
fi
grep -q "wrong or missing ZIP password" "$home/err" || fail "check-byte password text: $(cat "$home/err")"
[ "$("$ctl" sql --db "$home/other.db" "select count(*) as N from MANDATOR" | tail -n 1)" = 0 ] ||
  fail "a failed restore changed the data"
[ ! -e "$home/kestrum2_recovery_temp.db" ] || fail "restore left its temporary database"
printf 'pw 1\n' | "$ctl" restore --db "$home/other.db" "$archive2" >/dev/null || fail "restore with the ZIP password"
[ "$(KESTRUM2_PASSWORD='pw 1' "$ctl" sql --db "$home/other.db" "select NAME from MANDATOR" | tail -n 1)" = Scripted ] ||
  fail "encrypted restore"
echo ok
