#!/usr/bin/env bash
# The technicians' manual as they open it, from docs/MANUAL.md by cmark-gfm:
#   MANUAL.html  one page (UTF-8) through the table extension, with the
#                pictures it shows copied beside it (its links stay relative);
#   MANUAL.txt   plain text (UTF-8) wrapped at 80 columns, each table turned
#                into a list, one item a row ("FIRST — HEADER: CELL; ...");
#                commands and examples keep their lines, indented.
#
#   scripts/manual.sh OUT_DIR     # writes OUT_DIR/MANUAL.html, the pictures and OUT_DIR/MANUAL.txt
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${1:?usage: manual.sh OUT_DIR}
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
    */* | *:*) echo "manual.sh: $picture is not a file beside the manual" >&2; exit 1 ;;
  esac
  cp "docs/$picture" "$OUT/$picture"
done

# Pipe tables as lists (cells hold no escaped "|") and the examples
# indented, then plain text.
awk '
  function cells(line, out) {
    sub(/^ *\| */, "", line); sub(/ *\| *$/, "", line)
    return split(line, out, / *\| */)
  }
  /^ *```/ { fenced = !fenced; print; next }
  fenced { print "    " $0; next }   # indented in the text, so examples stand apart
  /^\|/ {
    if (!in_table) { in_table = 1; cells($0, head); row = 0; next }
    if (++row == 1 && $0 ~ /^\|[ :|-]+$/) next
    n = cells($0, c)
    item = "- " c[1] " —"
    for (i = 2; i <= n; i++) item = item " " head[i] ": " c[i] (i < n ? ";" : "")
    print item
    next
  }
  { in_table = 0; print }
' "$SRC" | cmark-gfm --to plaintext --width 80 > "$OUT/MANUAL.txt"
