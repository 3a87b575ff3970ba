#!/usr/bin/env bash
# check_instruction_sets.sh OBJDUMP NM OBJECT...
#
# Each 32-bit object file keeps to the instruction set that its name allows. The emulator cannot
# show that, for its old processors let some newer instructions through. The judge is the assembler,
# which gets the disassembly back and is told which processor to serve.
set -euo pipefail
export LC_ALL=C
objdump=$1 nm=$2
shift 2

declare -A processors=([plain]=pentium [mmx]=pentium+mmx [sse]=pentiumiii [sse2]=pentium4)
declare -A lesser=([mmx]=plain [sse]=mmx [sse2]=sse)
declare -A objects
status=0

fail() {
  echo "$*"
  status=1
}

# assembles_for SET OBJECT. Jumps are left out, for their targets are no longer labels. TZCNT is how
# REP BSF is shown, which every processor runs.
assembles_for() {
  "$objdump" -d --no-addresses --no-show-raw-insn "$2" |
    awk '/^\t/ && !/</ && $1 != "..." {sub(/tzcnt/, "bsf"); print}' | sort -u |
    as --32 -mindex-reg -march="${processors[$1]}" -o /dev/null
}

# The functions of which the linker keeps one copy for all their callers.
shared_functions() {
  "$nm" --defined-only --extern-only "$1" | awk '$2 ~ /[TW]/ && $3 !~ /get_pc_thunk/ {print $3}'
}

for object; do
  set=plain
  [[ $object =~ (mmx|sse|sse2)\.cpp\.o(bj)?$ ]] && set=${BASH_REMATCH[1]}
  objects[$set]+=$object$'\n'
  assembles_for "$set" "$object" || fail "$object goes beyond $set."
  if [[ $set != plain && $("$nm" "$object") == *GLOBAL__sub_I* ]]; then
    fail "$object runs code at load, whatever the processor."
  fi
done

# The judge must be able to say no.
for set in "${!lesser[@]}"; do
  while read -r object; do
    assembles_for "${lesser[$set]}" "$object" 2>/dev/null || continue 2
  done < <(printf %s "${objects[$set]}")
  fail "No $set object needs more than ${lesser[$set]}."
done

twice=$(for set in "${!objects[@]}"; do
  printf %s "${objects[$set]}" | while read -r object; do shared_functions "$object"; done | sort -u
done | sort | uniq -d)
[[ -z $twice ]] || fail "Compiled for more than one instruction set: $(c++filt <<<"$twice")"

exit $status
