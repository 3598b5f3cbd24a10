# shellcheck shell=bash
# Sourced by the desktop benchmarks: the statistics of their runs, one figure a line on standard input
# or in a file's first column. Each gives "nan" or "n/a" where there is nothing to reckon with, rather
# than a figure that looks measured.

median() { # median: the median of the figures on standard input
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "nan"; exit }
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

range() { # range FILE: "lowest..highest" of the first column, to one decimal
    cut -d' ' -f1 "$1" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END {
        if (NR == 0) { print "n/a"; exit }
        printf "%.1f..%.1f", lo, hi }'
}

ratio() { # ratio A B: A / B to three decimals
    awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "n/a" }'
}
