#!/usr/bin/env bash
# Builds the fuzz targets of the grid readers, the import filters, the map
# document reader and the display list's object reading with clang (libFuzzer, AddressSanitizer,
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
cmake -S fuzz/document -B "$dir/document" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLX_WERROR=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELEASE="$docflags" -DCMAKE_CXX_FLAGS_RELEASE="$docflags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null \
  || { echo "FUZZ BUILD FAILURE (document)"; exit 1; }
cmake --build "$dir/document" -j"$(nproc)" --target fuzz_document fuzz_objects fuzz_old_document >"$dir/document.log" 2>&1 \
  || { tail -30 "$dir/document.log"; echo "FUZZ BUILD FAILURE (document)"; exit 1; }
ln -sf document/fuzz_document "$dir/fuzz_document"
ln -sf document/fuzz_objects "$dir/fuzz_objects"
ln -sf document/fuzz_old_document "$dir/fuzz_old_document"

python3 fuzz/make_seeds.py "$dir/corpus"
# seeds of the older map documents: one file of each version word
python3 loxmere/document/tests/data/make_old_docs.py "$dir/corpus/old_document"
# seeds of the import filters: the sample boundaries (the shapefile's three
# files joined as its fuzz target reads them)
mkdir -p "$dir/corpus/filter_bna" "$dir/corpus/filter_bln" "$dir/corpus/filter_mif" "$dir/corpus/filter_vki" "$dir/corpus/filter_dxf" "$dir/corpus/filter_shp"
mkdir -p "$dir/corpus/filter_img" "$dir/corpus/filter_vkb" "$dir/corpus/filter_mf"
# a stored metafile: a mapping, a pen, a line, a text and a picture in it
python3 - "$dir/corpus/filter_mf/scene.emf" <<'PY'
import struct, sys
def rec(op, data): return struct.pack('<HHI', op, 0, len(data)) + data
def store(records, frame):
    body = b''.join(records)
    desc = b'seed'
    head = 64 + len(desc)
    return b'LXMF' + struct.pack('<IIII', 1, head, head + len(body), len(records)) + struct.pack('<4d', *frame) + struct.pack('<iiI', 96, 96, len(desc)) + desc + body
inner = store([rec(42, struct.pack('<I4d', 2, 0, 0, 1, 1))], (0, 0, 1, 1))
outer = store([rec(1, struct.pack('<i', 8)), rec(3, struct.pack('<2d', 10, -10)), rec(5, struct.pack('<2d', 100, 100)),
               rec(12, struct.pack('<I', 255)), rec(42, struct.pack('<I4d', 2, 0, 0, 5, 5)),
               rec(31, struct.pack('<d', 2)), rec(49, struct.pack('<2dI', 1, 1, 2) + b'Hi'),
               rec(52, struct.pack('<4dI', 0, 0, 5, 5, len(inner)) + inner)], (0, 0, 100, 100))
open(sys.argv[1], 'wb').write(outer)
PY
# a boundary file of one point on a layer
printf 'VKB\x1a\x01\x00\x00\x00\x00\x00\x01\x00\x01\x00A\x0d\x01\x00L\x01\x02\x00\x00\x00\x00\x00\x00\xf0\x3f\x00\x00\x00\x00\x00\x00\x00\x40\x01\x00\x01\x00v\x00' >"$dir/corpus/filter_vkb/point.vkb"
# a 1 x 1 BMP (kind byte 2) with the world file after a NUL (kind byte 130)
printf '\x82BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x04\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\x00\x00\x0001\n0\n0\n-1\n0.5\n0.5\n' >"$dir/corpus/filter_img/tile.bmpw"
printf '0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n8\r\nA\r\n10\r\n0\r\n20\r\n0\r\n11\r\n1\r\n21\r\n1\r\n0\r\nLWPOLYLINE\r\n8\r\nB\r\n90\r\n3\r\n70\r\n1\r\n10\r\n0\r\n20\r\n0\r\n10\r\n1\r\n20\r\n0\r\n10\r\n0\r\n20\r\n1\r\n0\r\nARC\r\n8\r\nA\r\n10\r\n0\r\n20\r\n0\r\n40\r\n1\r\n50\r\n0\r\n51\r\n90\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n' >"$dir/corpus/filter_dxf/plan.dxf"
cp fuzz/seeds/filter_dxf/*.dxf "$dir/corpus/filter_dxf/"
printf 'VKI 1\nPROJECTION LATLON\nNAMES "A" "B"\nDATA\nPOLYGON 2 4 4 0 0 1 0 0 1 0 0 5 5 6 5 5 6 5 5\n VALUES "1" "x"\n PEN 1 2 3 0 0\n BRUSH 1 9 9 9 0 0 0\nLAYER "L"\nPOLYLINE 2 0 0 1 1\nZLEVEL 3\nPOINT 1 1\nTEXT 0 0 1 0 "F" "t"\nARC 0 1 1 0 1 0.5 0.5 1\nEND\n' >"$dir/corpus/filter_vki/all.vki"
printf 'Version 300\nDelimiter ","\nCoordSys Earth Projection 1, 104\nColumns 1\n N Char(9)\nData\nRegion 1\n 4\n0 0\n1 0\n0 1\n0 0\n Pen (1,2,255)\n Brush (2,255,0)\nPline Multiple 2\n 2\n0 0\n1 1\n 2\n2 2\n3 3\nPoint 1 1\nLine 0 0 1 1\n' >"$dir/corpus/filter_mif/map.mif"
cp samples/us_states.bna "$dir/corpus/filter_bna/"
printf '5 1\r\n0, 0\r\n4, 0\r\n4, 4\r\n0, 4\r\n0, 0\r\n3,1,"Road"\n1,2\n2,3\n4,1\n' >"$dir/corpus/filter_bln/runs.bln"
python3 - "$dir/corpus/filter_shp/us_states" <<'PY'
import struct, sys
parts = [open('samples/us_states.' + e, 'rb').read() for e in ('shp', 'shx', 'dbf')]
def put(name, shp, shx, dbf):
    open(sys.argv[1] + name, 'wb').write(struct.pack('<I', len(shp)) + shp + struct.pack('<I', len(shx)) + shx + dbf)
put('', *parts)
# the damage that once imported as far as it went with no message: a table
# whose count, record length or field width says more than it holds, a table
# cut inside a record, a record whose header's length runs past the end
shp, shx, dbf = parts
put('_dbf_count', shp, shx, dbf[:4] + struct.pack('<I', 1000000) + dbf[8:])
put('_dbf_reclen', shp, shx, dbf[:10] + struct.pack('<H', 32768) + dbf[12:])
put('_dbf_field', shp, shx, dbf[:48] + bytes([254]) + dbf[49:])
put('_dbf_cut', shp, shx, dbf[:-40])
put('_shp_reclen', shp[:104] + struct.pack('>i', 0x7fffffff) + shp[108:], shx, dbf)
PY
# seeds of the workbook readers: small files of each form
mkdir -p "$dir/corpus/wks_xlsx" "$dir/corpus/wks_xls" "$dir/corpus/wks_lotus"
cp fuzz/seeds/wks/*.xlsx "$dir/corpus/wks_xlsx/"
cp fuzz/seeds/wks/*.xls "$dir/corpus/wks_xls/"
cp fuzz/seeds/wks/*.wk1 fuzz/seeds/wks/*.wk3 fuzz/seeds/wks/*.wks "$dir/corpus/wks_lotus/"
# seeds of the worksheet filters
mkdir -p "$dir/corpus/filter_wks_dat" "$dir/corpus/filter_wks_sylk" "$dir/corpus/filter_wks_dbf"
cp samples/us_states.dbf "$dir/corpus/filter_wks_dbf/"
cp samples/us_states.csv "$dir/corpus/filter_wks_dat/"
printf '\x01a , b;"q ""x"" y"|z\r\n"ab"cd,,,1.5d3\n\t12 kg\r' >"$dir/corpus/filter_wks_dat/mixed.csv"
printf 'ID;PX\r\nB;Y2;X2\r\nC;Y1;X1;K"a;;b"\r\nC;X2;K1.5\r\nF;Y2;X1\r\nC;KTRUE\r\nE\r\n' >"$dir/corpus/filter_wks_sylk/cells.slk"
# seeds of the automation frame decoder: a name lookup, a property put of a double, an array argument
mkdir -p "$dir/corpus/com_frame"
printf '\x03\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x05\x00\x00\x00Width' >"$dir/corpus/com_frame/getids.bin"
printf '\x04\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x04\x00\x01\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x14\x40\x01\x00\x00\x00\xfd\xff\xff\xff' >"$dir/corpus/com_frame/put.bin"
printf '\x04\x03\x00\x00\x00\x01\x00\x00\x00\x06\x00\x00\x00\x01\x00\x01\x00\x00\x00\x01\x0c\x20\x0c\x00\x01\x00\x02\x00\x00\x00\x00\x00\x00\x00\x08\x00\x01\x00\x00\x00x\x09\x00\x01\x02\x00\x00\x00\x00\x00\x00\x00' >"$dir/corpus/com_frame/array.bin"
# seeds of the Basic parser: the scripts of the samples and the engine's
# test fixtures, and the nestings that once overflowed the stack
mkdir -p "$dir/corpus/basic_parser" "$dir/corpus/settings"
cp fuzz/seeds/basic_parser/* "$dir/corpus/basic_parser/"
find samples macrobench -name '*.bas' -size -64k -exec cp {} "$dir/corpus/basic_parser/" \; 2>/dev/null || true
# seeds of the settings readers: a registry store and the program's ini files
cp fuzz/seeds/settings/* "$dir/corpus/settings/"
cp loxmere/resources/data/*.ini "$dir/corpus/settings/" 2>/dev/null || true
mkdir -p "$dir/corpus/geocode_address" "$dir/corpus/geocode_lists"
printf '123 1/2 Oak Ave, Town, TX 75001-1234' >"$dir/corpus/geocode_address/plus4"
printf 'Main St & 5th Ave, Springfield, Illinois' >"$dir/corpus/geocode_address/crossing"
cp loxmere/resources/data/STREET.ABB "$dir/corpus/geocode_lists/"
targets=()
for t in fuzz/fuzz_*.cpp; do
  name=$(basename "$t" .cpp)
  case "$name" in
    fuzz_filter_shp) libs=(-lshp -lproj) ;;
    fuzz_filter_dxf) libs=(-ldxflib) ;;
    fuzz_filter_img) libs=(-fPIC $(pkg-config --cflags --libs Qt6Gui) -lgeotiff -ltiff) ;;
    fuzz_filter_wks_dbf) libs=(-lshp) ;;
    fuzz_filter_*) libs=() ;;
    fuzz_wks_xlsx) libs=(-Iplatform/filters/wks -lzip -lexpat -lxlsxwriter) ;;
    fuzz_wks_xls) libs=(-Iplatform/filters/wks -lfreexl) ;;
    fuzz_wks_lotus) libs=(-Iplatform/filters/wks) ;;
    fuzz_geocode_*) libs=() ;;
    fuzz_basic_parser) libs=(platform/basic/*.cpp platform/com/*.cpp platform/win/*.cpp) ;;
    fuzz_settings) libs=(platform/win/*.cpp) ;;
    *) libs=("${objects[@]}") ;;
  esac
  $CXX "${flags[@]/fuzzer-no-link/fuzzer}" "$t" "${libs[@]}" -lpthread -o "$dir/$name" &
  pids+=($!)
  targets+=("$name")
done
for p in "${pids[@]}"; do wait "$p" || { echo "FUZZ BUILD FAILURE"; exit 1; }; done
targets+=(fuzz_document fuzz_objects fuzz_old_document)

status=0
run() {
  local name=$1 corpus="$dir/corpus/${1#fuzz_}" work="$dir/work/${1#fuzz_}"
  local supp="$PWD/scripts/sanitize.supp"
  # FreeXL itself loses a text of some damaged workbooks: it answers such a
  # file as opened but without a workbook, so the reader has nothing to free.
  [ "$name" = fuzz_wks_xls ] && supp="$PWD/fuzz/wks_xls.supp"
  mkdir -p "$work"
  if ! ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$supp" QT_QPA_PLATFORM=offscreen "$dir/$name" -seed=1 -runs=$((seconds * 1000)) -max_total_time=$((seconds * 5)) -malloc_limit_mb=512 -rss_limit_mb=2048 \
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
