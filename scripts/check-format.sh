#!/usr/bin/env bash
# Fails when a C++ file that git tracks is not formatted as .clang-format
# says (clang-format 14, which `scripts/install-deps.sh test` installs).
# Prints the files and the first lines of what would change.
set -euo pipefail
cd "$(dirname "$0")/.."

format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.cpp' '*.h')
bad=0
for f in "${files[@]}"; do
    if ! "$format" --style=file "$f" | cmp -s - "$f"; then
        echo "not formatted: $f"
        "$format" --style=file "$f" | diff -u "$f" - | head -20 || true
        bad=$((bad + 1))
    fi
done
if [ "$bad" -ne 0 ]; then
    echo "format check: $bad of ${#files[@]} files differ; run: $format -i \$(git ls-files '*.cpp' '*.h')"
    exit 1
fi
echo "format check: ${#files[@]} files formatted"
