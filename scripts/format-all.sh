#!/usr/bin/env bash
# Formats every tracked C++ file with the project's .clang-format, in place. The format rule of
# scripts/check-rules.py then passes; rerun this after a change it names.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${CLANG_FORMAT:-$(command -v clang-format || command -v clang-format-14 || true)}
if [ -z "$tool" ]; then
  echo "Brak clang-format: zainstaluj go (scripts/install-deps.sh)." >&2
  exit 1
fi
git ls-files -z -- '*.h' '*.cpp' '*.cc' '*.hpp' '*.c' | xargs -0 -r "$tool" -i --style=file
