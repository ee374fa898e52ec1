#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a short while from the seed files:
# the picture decoders, the metafile player, the containers documents arrive in, sound
# schemes, WAVE sound files, the RTF reader, the RTF round trip (read, save as RTF, read again), the DOCX
# round trip (RTF read, saved as DOCX, read, saved and read again), the same round trip
# through the Word 97-2003 writer, the Word, Write, DOCX
# and OpenDocument text readers, the spelling dictionaries (compressed lexicons, word lists
# and word-count caches), find patterns run over a document, the word lists of the list
# editor, the stored toolbar layouts, the calculator on arithmetic typed in a document, the
# index entry and index instructions, the field-instruction parsers, and address books
# with the CSV files imported into them.
# Usage: fuzz/smoke.sh [seconds per target, default 20] [runs per target, default 3000]
#        fuzz/smoke.sh --replay
# The first form explores: libFuzzer mutates the seeds, and what it finds depends on how fast
# the machine is and on the order the coverage arrives in, so two runs differ. The second
# form runs each target once over its seeds and over the inputs that once found a fault
# (fuzz/regressions/<target>/, where a fixed fault's input goes; the round trips also share
# fuzz/regressions/roundtrip/): the same inputs every
# time, which is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
replay=0
if [ "${1:-}" = "--replay" ]; then
  replay=1
  shift
fi
seconds="${1:-20}"
runs="${2:-3000}"
build=build-fuzz
if ! command -v clang++ >/dev/null; then
  echo "fuzz/smoke.sh: clang++ is not installed; nothing to do" >&2
  exit 0
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELMORAN_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(png tiff jpeg gif pcx targa photocd metafile xml zip encrypted transfer vsn wave rtf rtfroundtrip docxroundtrip docroundtrip cfb doc wri
  docx odt zlx wordlist wordcache inflcache find strlist toolbars calc indexfields fieldcodes addrbook autocorrect_pairs)
cmake --build "$build" --target "${targets[@]/#/fuzz_}"
seeds=tests/fixtures/pictures
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp"
# The targets are built with -fsanitize=undefined and -fno-sanitize-recover=undefined (see
# VELMORAN_FUZZ in the top-level CMakeLists.txt): undefined behaviour such as a signed
# overflow stops the target and fails the run, with the stack that led to it.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  case "$t" in
    png) cp "$seeds"/*.png "$corpus"/ 2>/dev/null || true ;;
    tiff) cp "$seeds"/*.tif "$corpus"/ 2>/dev/null || true ;;
    jpeg) cp "$seeds"/*.jpg "$corpus"/ 2>/dev/null || true ;;
    gif) cp "$seeds"/*.gif "$corpus"/ 2>/dev/null || true ;;
    pcx) cp "$seeds"/*.pcx "$corpus"/ 2>/dev/null || true ;;
    targa) cp "$seeds"/*.tga "$corpus"/ 2>/dev/null || true ;;
    photocd) cp "$seeds"/*.pcd "$corpus"/ 2>/dev/null || true ;;
    metafile) cp tests/fixtures/metafiles/* "$corpus"/ 2>/dev/null || true ;;
    rtfroundtrip | docxroundtrip | docroundtrip) cp tests/fixtures/seeds/rtf/* "$corpus"/ 2>/dev/null || true ;;
    *) cp tests/fixtures/seeds/"$t"/* "$corpus"/ 2>/dev/null || true ;;
  esac
  # the round trips also share theirs, as they share their seeds
  regressions=("fuzz/regressions/$t")
  case "$t" in *roundtrip) regressions+=(fuzz/regressions/roundtrip) ;; esac
  for dir in "${regressions[@]}"; do
    if compgen -G "$dir/*" >/dev/null; then
      cp "$dir"/* "$corpus"/
    fi
  done
  if [ "$replay" = 1 ]; then
    echo "fuzz/smoke.sh: $t over $(find "$corpus" -type f | wc -l) inputs"
    inputs=("$corpus"/*)
    [ -e "${inputs[0]}" ] || continue
    "$build/fuzz/fuzz_$t" -timeout=10 -rss_limit_mb=2048 "${inputs[@]}" \
      >"$build/fuzz-$t.log" 2>&1 || {
      tail -40 "$build/fuzz-$t.log"
      echo "fuzz/smoke.sh: $t failed on an input it passed before" >&2
      exit 1
    }
    continue
  fi
  echo "fuzz/smoke.sh: $t for ${seconds}s"
  "$build/fuzz/fuzz_$t" -runs="$runs" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/" "$corpus" 2>"$build/fuzz-$t.log" || {
    tail -40 "$build/fuzz-$t.log"
    echo "fuzz/smoke.sh: $t found a fault" >&2
    exit 1
  }
done
echo "fuzz/smoke.sh: no faults"
