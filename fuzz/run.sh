#!/usr/bin/env bash
# Builds the fuzz targets of the grid readers, the map document reader and
# the display list's object reading with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a few seconds over a seed
# corpus made from the test fixtures, with a fixed seed so that a run is
# repeatable. Fails when a target crashes.
#   fuzz/run.sh [seconds per target]   (build folder: $LX_FUZZ_DIR or build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-4}"
dir="${LX_FUZZ_DIR:-build/fuzz}"
mkdir -p "$dir/obj" "$dir/corpus"
CXX="clang++"
command -v ccache >/dev/null && CXX="ccache clang++"
flags=(-std=c++20 -O1 -g -ffp-contract=off -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=undefined -I. -Iplatform -Iloxmere)

# The library sources the readers need: the grid I/O folder and, following
# its includes, the core files it builds on.
sources=$(python3 - <<'PY'
import os, re
todo = ['meshcraft/GrdStrings.cpp'] + [os.path.join('meshcraft/GridIO', f) for f in sorted(os.listdir('meshcraft/GridIO')) if f.endswith('.cpp')]
seen, out = set(), []
while todo:
    src = todo.pop()
    if src in seen or not os.path.exists(src):
        continue
    seen.add(src)
    out.append(src)
    for inc in re.findall(r'#include "([^"]+)\.h"', open(src).read()):
        for root in ('', 'platform/'):
            header = root + inc + '.h'
            if os.path.exists(header):
                todo.append(root + inc + '.cpp')
                for inc2 in re.findall(r'#include "([^"]+)\.h"', open(header).read()):
                    for r2 in ('', 'platform/'):
                        if os.path.exists(r2 + inc2 + '.h'):
                            todo.append(r2 + inc2 + '.cpp')
print(' '.join(sorted(out)))
PY
)
objects=()
pids=()
for src in $sources; do
  obj="$dir/obj/$(echo "$src" | tr '/' '_').o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find meshcraft platform/win -name '*.h' -newer "$obj" | head -1)" ]; then
    $CXX "${flags[@]}" -c "$src" -o "$obj" &
    pids+=($!)
    if ((${#pids[@]} >= $(nproc))); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  fi
done
for p in "${pids[@]}"; do wait "$p" || { echo "FUZZ BUILD FAILURE"; exit 1; }; done
pids=()

# The document reader and the display list's object reading, over the
# program's own libraries (a CMake build of them with the same flags).
docflags="-O1 -g -ffp-contract=off -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S fuzz/document -B "$dir/document" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELEASE="$docflags" -DCMAKE_CXX_FLAGS_RELEASE="$docflags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null \
  || { echo "FUZZ BUILD FAILURE (document)"; exit 1; }
cmake --build "$dir/document" -j"$(nproc)" --target fuzz_document fuzz_objects >"$dir/document.log" 2>&1 \
  || { tail -30 "$dir/document.log"; echo "FUZZ BUILD FAILURE (document)"; exit 1; }
ln -sf document/fuzz_document "$dir/fuzz_document"
ln -sf document/fuzz_objects "$dir/fuzz_objects"

python3 fuzz/make_seeds.py "$dir/corpus"
targets=()
for t in fuzz/fuzz_*.cpp; do
  name=$(basename "$t" .cpp)
  $CXX "${flags[@]/fuzzer-no-link/fuzzer}" "$t" "${objects[@]}" -lpthread -o "$dir/$name" &
  pids+=($!)
  targets+=("$name")
done
for p in "${pids[@]}"; do wait "$p" || { echo "FUZZ BUILD FAILURE"; exit 1; }; done
targets+=(fuzz_document fuzz_objects)

status=0
run() {
  local name=$1 corpus="$dir/corpus/${1#fuzz_}" work="$dir/work/${1#fuzz_}"
  mkdir -p "$work"
  if ! ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize.supp" QT_QPA_PLATFORM=offscreen "$dir/$name" -seed=1 -runs=$((seconds * 1000)) -max_total_time=$((seconds * 5)) -malloc_limit_mb=512 -rss_limit_mb=2048 \
       -artifact_prefix="$dir/$name-" "$work" "$corpus" >"$dir/$name.log" 2>&1; then
    echo "FUZZ FAILURE: $name (see $dir/$name.log)"
    tail -30 "$dir/$name.log"
    return 1
  fi
  echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$dir/$name.log" || echo ok)"
}
jobs=$(nproc); ((jobs > 4)) && jobs=4
running=0
for name in "${targets[@]}"; do
  run "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then wait -n || status=1; running=$((running - 1)); fi
done
while ((running > 0)); do wait -n || status=1; running=$((running - 1)); done
exit $status
