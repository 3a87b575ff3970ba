#!/usr/bin/env bash
# check_symbol_tables.sh OBJDUMP HEADER LIBRARY HOST
#
# The library exports the header's 37 names and no others, a host that was linked against it asks
# for them by those names, and it needs only what every system has.
set -euo pipefail
export LC_ALL=C
objdump=$1 header=$2 library=$3 host=$4

fail() {
  echo "$*"
  exit 1
}

declared=$(grep -oP 'MIVU_CALL \K\w+(?=\()' "$header" | sort)
headers=$("$objdump" -p "$library")

if [[ $library == *.dll ]]; then
  exported=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[.*\] //p' <<<"$headers")
  imported=$("$objdump" -p "$host" | sed -n '/DLL Name: mivu.dll/,/^$/p' | awk '/Mivu/ {print $3}')
  needed=$(awk '/DLL Name:/ {print tolower($3)}' <<<"$headers")
  allowed='(advapi32|kernel32|msvcrt|user32)\.dll'
else
  exported=$("$objdump" -T "$library" | awk '/^[0-9a-f]+ / && !/\*UND\*/ {print $NF}')
  imported=$("$objdump" -T "$host" | awk '/Mivu/ {print $NF}')
  needed=$(awk '$1 == "NEEDED" {print $2}' <<<"$headers")
  allowed='(ld-linux.*|libc|libm|libgcc_s|libstdc\+\+)\.so\.[0-9]+'
fi

(($(wc -l <<<"$declared") == 37)) || fail "The header does not declare 37 functions."
diff <(echo "$declared") <(sort <<<"$exported") || fail "The exports (>) are not the header's (<)."
if grep -vxF "$declared" <<<"$imported"; then fail "The host asks for other names."; fi
if grep -vxE "$allowed" <<<"$needed"; then fail "The library needs more than the system's own."; fi
