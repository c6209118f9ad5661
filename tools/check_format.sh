#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the layout of the root .clang-format, and names it.
# Mend with: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "check_format: clang-format is missing (./setup.sh installs it)" >&2
  exit 1
fi
bad=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -P 8 -n 50 clang-format --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h):' | sort -u || true)
if [ -n "$bad" ]; then
  echo "check_format: these files are not laid out by .clang-format:" >&2
  echo "$bad" | sed 's/:$//; s/^/  /' >&2
  exit 1
fi
echo "check_format: every C++ file follows .clang-format"
