#!/usr/bin/env bash
# Benchmark, not a test: the batch tool on corpora that real folders can hold but tests cannot
# afford: a 1 GiB file without a line break (as running text and as a frequency list), a file of
# 5 million distinct types, and 20,000 tiny files. Prints wall time, peak memory and outcome per case.
#   bench/hostile_inputs.sh [data folder]   (default bench/corpora/hostile, git-ignored)
# ZIZEZIR_CLI names another build of the tool (default build/release/cli/zizezir-cli, built when missing).
# The generated files are kept there for the next run; delete the folder to get the disk space back.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

data=${1:-bench/corpora/hostile}
cli=${ZIZEZIR_CLI:-build/release/cli/zizezir-cli}

# GNU time gives wall time and peak memory; a plain Debian package.
if [ ! -x /usr/bin/time ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends time >/dev/null
fi

if [ ! -x "$cli" ] && [ -z "${ZIZEZIR_CLI:-}" ]; then
    echo "== building $cli"
    bash scripts/setup
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZEZIR_ASSERTIONS=ON >/dev/null
    cmake --build build/release --target zizezir-cli --parallel "$(nproc)"
fi

mkdir -p "$data"

echo "== generating inputs in $data (kept between runs)"
# A reference of some 13,000 tokens: large enough that words it lacks can become keywords.
python3 -c 'print("the of and a to in is it was for on with as " * 1000 + "lorem ipsum dolor")' >"$data/ref.txt"

oneline="$data/one_line_1gib.txt"
if [ ! -f "$oneline" ] || [ "$(stat -c %s "$oneline")" -ne 1073741824 ]; then
    # yes(1) and tr(1) make the gigabyte in seconds; head stops the endless stream.
    yes 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt.' \
        | tr '\n' ' ' | head -c 1073741824 >"$oneline" || true
fi

types="$data/types_5m.txt"
if [ ! -f "$types" ]; then
    # Five million distinct words of letters only (the default definition takes runs of letters).
    python3 - "$types" <<'EOF'
import sys
letters = "abcdefghijklmnopqrstuvwxyz"
def word(i):
    s = []
    while True:
        s.append(letters[i % 26])
        i //= 26
        if i == 0:
            return "w" + "".join(s)
with open(sys.argv[1], "w") as out:
    for start in range(0, 5_000_000, 1000):
        out.write(" ".join(word(i) for i in range(start, start + 1000)) + "\n")
EOF
fi

tiny="$data/tiny_20k"
if [ ! -d "$tiny" ] || [ "$(find "$tiny" -name '*.txt' | wc -l)" -ne 20000 ]; then
    rm -rf "$tiny"
    mkdir -p "$tiny"
    python3 - "$tiny" <<'EOF'
import os, sys
for i in range(20000):
    with open(os.path.join(sys.argv[1], f"file{i:05d}.txt"), "w") as out:
        out.write("zebra the" if i % 2 else "zebra lorem ipsum")
EOF
fi

# run NAME DESCRIPTION cli-arguments...: one case, its figures appended to the table.
rows=()
run() {
    local name=$1 what=$2
    shift 2
    local out="$data/out/$name"
    rm -rf "$out"
    mkdir -p "$out"
    echo "== $name: $what"
    local status=0
    /usr/bin/time -v -o "$out/time.txt" "$cli" --out-dir "$out" --quiet "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" \
        || status=$?
    local wall rss outcome
    wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/time.txt")
    rss=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$out/time.txt")
    if [ "$status" -eq 0 ]; then
        outcome="ok, $(($(wc -l <"$out/logger_stats.txt") - 1)) files ranked, $(wc -l <"$out/logger_keywords.txt") keywords"
    else
        # The error message's first line, and its size: a message must stay readable.
        outcome="exit $status: $(head -c 70 "$out/stderr.txt" | head -n 1)... ($(stat -c %s "$out/stderr.txt") bytes)"
    fi
    rows+=("$(printf '%-18s %10s %10s  %s' "$name" "$wall" "$((rss / 1024))" "$outcome")")
}

run one_line_1gib "1 GiB of running text without a line break" \
    --target "$oneline" --reference "$data/ref.txt"
run one_line_list "the same file read as a frequency list (one malformed row)" \
    --target "$oneline" --target-list --reference "$data/ref.txt"
run types_5m "5 million distinct types" \
    --target "$types" --reference "$data/ref.txt"
run tiny_20k "20,000 tiny files in one folder" \
    --target "$tiny" --reference "$data/ref.txt"

echo
printf '%-18s %10s %10s  %s\n' "case" "wall" "peak MiB" "outcome"
printf '%s\n' "${rows[@]}"
