#!/usr/bin/env bash
# Checks a build made with -fcf-protection=full (the cet preset) for
# indirect-branch tracking (IBT) and the shadow stack (SHSTK):
#   - every object file the build compiled from our sources (C++, and
#     assembly: any *.S or *.s the targets gain is covered without change
#     here) carries the GNU property note with IBT and SHSTK;
#   - every global function of an assembly object starts with endbr64;
#   - the program and every test and benchmark program carry the note.
#
#   scripts/check-cet.sh [BUILD_DIR]        (default build/cet)
#
# Debian 12's start files (crt1.o, crti.o, crtn.o) and its static GoogleTest
# carry no such note, so the linker alone would drop IBT and SHSTK from every
# program; the cet preset links with -z ibt -z shstk, which marks them, and
# the object check above is what that marking rests on.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/cet}
[ -d "$build" ] || { echo "no build folder $build (cmake --preset cet; cmake --build --preset cet)" >&2; exit 2; }

failed=0
has_cet() { readelf -n "$1" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; }

# Our objects: everything under the targets' folders, not CMake's own probes.
objects=()
while IFS= read -r -d '' o; do objects+=("$o"); done < <(
    find "$build" -name '*.o' -path '*/CMakeFiles/*.dir/*' -print0 | sort -z)
[ ${#objects[@]} -gt 0 ] || { echo "no object files under $build" >&2; exit 2; }
missing=0
asm=0
for o in "${objects[@]}"; do
    if ! has_cet "$o"; then
        echo "MISSING IBT/SHSTK note: $o"
        missing=$((missing + 1))
    fi
    case $o in
        *.S.o | *.s.o | *.asm.o)
            asm=$((asm + 1))
            # The first instruction of every global function must be endbr64.
            while read -r fn; do
                first=$(objdump -d --no-show-raw-insn --disassemble="$fn" "$o" |
                        awk '/^ *[0-9a-f]+:/ {print $2; exit}')
                if [ "$first" != endbr64 ]; then
                    echo "NO endbr64 at $fn in $o (first instruction: ${first:-none})"
                    missing=$((missing + 1))
                fi
            done < <(nm --defined-only -g "$o" | awk '$2 == "T" {print $3}')
            ;;
    esac
done
echo "objects: ${#objects[@]} checked ($asm assembly), $missing without IBT/SHSTK or endbr64"
[ "$missing" -eq 0 ] || failed=1

programs=()
while IFS= read -r -d '' p; do programs+=("$p"); done < <(
    find "$build" -type f -perm -u+x \( -name bigcalc -o -name 'test_*' -o -name 'bench_*' \) \
        ! -path '*/CMakeFiles/*' -print0 | sort -z)
[ ${#programs[@]} -gt 0 ] || { echo "no programs under $build" >&2; exit 2; }
bad=0
for p in "${programs[@]}"; do
    [ "$(head -c4 "$p" | tail -c3)" = ELF ] || continue  # scripts are not programs
    if has_cet "$p"; then
        echo "ok  $(readelf -n "$p" | grep -o 'x86 feature: .*')  ${p#"$build"/}"
    else
        echo "MISSING IBT/SHSTK: ${p#"$build"/}"
        bad=$((bad + 1))
    fi
done
[ "$bad" -eq 0 ] || failed=1

[ "$failed" -eq 0 ] && echo "CET: IBT and SHSTK kept" || { echo "CET check FAILED" >&2; exit 1; }
