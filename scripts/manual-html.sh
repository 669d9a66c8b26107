#!/usr/bin/env bash
# The technicians' manual as they open it: docs/MANUAL.md turned into one
# HTML page (UTF-8) by cmark-gfm with its table extension, with the pictures
# it shows copied beside it (its links stay relative).
#
#   scripts/manual-html.sh OUT_DIR     # writes OUT_DIR/MANUAL.html and the pictures
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:?usage: manual-html.sh OUT_DIR}
SRC=docs/MANUAL.md
scripts/packages.sh cmark-gfm
mkdir -p "$OUT"

title=$(sed -n '1s/^# *//p' "$SRC")
{
  cat <<HTML
<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<title>$title</title>
<style>
body { font-family: "Segoe UI", Arial, sans-serif; max-width: 62em; margin: 1em auto; padding: 0 1em; line-height: 1.45; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { border: 1px solid #999; padding: 0.3em 0.5em; vertical-align: top; text-align: left; }
th { background: #eee; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
code { font-family: Consolas, "Courier New", monospace; }
img { max-width: 100%; border: 1px solid #ccc; }
</style>
</head>
<body>
HTML
  cmark-gfm --extension table --to html "$SRC"
  printf '</body>\n</html>\n'
} > "$OUT/MANUAL.html"

# Every picture the page shows, from docs/ (where MANUAL.md finds them).
grep -o '<img src="[^"]*"' "$OUT/MANUAL.html" | sed 's/^<img src="//; s/"$//' | sort -u | while read -r picture; do
  case "$picture" in
    */* | *:*) echo "manual-html.sh: $picture is not a file beside the manual" >&2; exit 1 ;;
  esac
  cp "docs/$picture" "$OUT/$picture"
done
