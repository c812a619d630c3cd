#!/usr/bin/env bash
# Runs a program in a fresh empty folder and removes the folder afterwards.
set -euo pipefail
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
"$@"
