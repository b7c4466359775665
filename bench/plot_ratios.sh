#!/usr/bin/env bash
# Draws bench/ratios.tsv (Tabrook's time over the other tool's, per benchmark) as a bar chart in
# SVG with gnuplot: plot_ratios.sh [RATIOS.tsv] [OUTPUT.svg]; by default into docs/bench-ratios.svg.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ratios="${1:-$root/bench/ratios.tsv}"
output="${2:-$root/docs/bench-ratios.svg}"
command -v gnuplot >/dev/null || { echo "gnuplot is needed (Debian package gnuplot-nox)" >&2; exit 1; }
data="$(mktemp)"
trap 'rm -f "$data"' EXIT
# label, ratio: "insert 1,000,000 rows (SQLite)" and Tabrook / other.
awk -F'\t' '!/^#/ && NF >= 4 { printf "\"%s\\n(vs %s)\"\t%.3f\n", $1, $4, $2 / $3 }' "$ratios" >"$data"
rows="$(wc -l <"$data")"
xmax="$(awk -F'\t' '{ if ($2 > m) m = $2 } END { m *= 1.15; print (m < 1.2 ? 1.2 : m) }' "$data")"
gnuplot <<GNUPLOT
set terminal svg size 900,$((140 + rows * 60)) dynamic font "Liberation Sans,13" background rgb "white"
set output "$output"
set title "Tabrook's time relative to the other tool (1.0 = as fast; lower is faster)"
set style fill solid 0.8 border -1
set boxwidth 0.6
set yrange [$((rows))-0.5:-0.5]
set xrange [0:$xmax]
set xtics nomirror
set ytics nomirror
set grid xtics
unset key
set arrow from 1, graph 0 to 1, graph 1 nohead dashtype 2 linewidth 2 linecolor rgb "#b03030"
plot "$data" using (\$2 * 0.5):0:(\$2 * 0.5):(0.3):yticlabels(1) with boxxyerror linecolor rgb "#3b6ea5", \
     "" using (\$2):0:(sprintf(" %.2f", \$2)) with labels left
GNUPLOT
echo "wrote $output"
