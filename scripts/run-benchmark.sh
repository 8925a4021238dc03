#!/bin/sh
# The decoder benchmark: installs the peer decoders (zxing-cpp, libdmtx),
# builds, renders the vial-position corpora (standard and hard cases), checks
# that our per-image outcomes still match bench/reference/, and writes the
# side-by-side table, with read rates by class, to build-bench/benchmark/table.md.
#
#   scripts/run-benchmark.sh                    # check outcomes, then time
#   scripts/run-benchmark.sh --write-reference  # renew the outcome references
#                                               # after a deliberate change
#
# The public sample corpus is taken from $QUORVEX_PUBLIC_CORPUS, or from
# ../shared/corpus/zxing-datamatrix-1 beside the repository when present.
set -eu
cd "$(dirname "$0")/.."
mode=${1:-}

scripts/install-deps.sh libzxing-dev libdmtx-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-bench --target Quorvex quorvex_bench make_vial_corpus bench_hostile_images

out=build-bench/benchmark
bin=build-bench/bin
mkdir -p "$out"
"$bin/make_vial_corpus" --out "$out/vials" --resolutions 10ppmm,150dpi,200dpi,254dpi,300dpi
"$bin/make_vial_corpus" --set hard --out "$out/vials-hard" --resolutions 10ppmm,150dpi,200dpi,300dpi

set -- --corpus "Vials, 10 px/mm=$out/vials/10ppmm" \
       --corpus "Vials, 150 dpi=$out/vials/150dpi" \
       --corpus "Vials, 300 dpi=$out/vials/300dpi"
public=${QUORVEX_PUBLIC_CORPUS:-../shared/corpus/zxing-datamatrix-1}
if [ -f "$public/manifest.csv" ]; then
    set -- "$@" --corpus "Public zxing-cpp samples=$public" \
                --accept "Public zxing-cpp samples=bench/public-corpus-readings.csv"
else
    echo "no public corpus at $public: measuring the vial corpora only" >&2
fi
# The decoder carries state from call to call, so corpora added later come
# last: the outcomes of the ones above stay comparable with older references.
set -- "$@" --corpus "Vials, 200 dpi=$out/vials/200dpi" \
            --corpus "Vials, 254 dpi=$out/vials/254dpi" \
            --corpus "Hard vials, 10 px/mm=$out/vials-hard/10ppmm" \
            --corpus "Hard vials, 150 dpi=$out/vials-hard/150dpi" \
            --corpus "Hard vials, 200 dpi=$out/vials-hard/200dpi" \
            --corpus "Hard vials, 300 dpi=$out/vials-hard/300dpi"

if [ "$mode" = "--write-reference" ]; then
    "$bin/quorvex_bench" "$@" --check-only --write-reference bench/reference/outcomes.tsv
    # The subset that ctest checks (OutcomeCheck.VialSubsetUnchanged).
    "$bin/make_vial_corpus" --out "$out/vial-subset" --positions 40
    "$bin/quorvex_bench" --check-only \
        --corpus "Vials, 10 px/mm=$out/vial-subset/10ppmm" \
        --corpus "Vials, 150 dpi=$out/vial-subset/150dpi" \
        --corpus "Vials, 300 dpi=$out/vial-subset/300dpi" \
        --write-reference bench/reference/vial-subset-outcomes.tsv
    echo "wrote bench/reference/outcomes.tsv and bench/reference/vial-subset-outcomes.tsv"
    exit 0
fi

status=0
"$bin/quorvex_bench" "$@" --reference bench/reference/outcomes.tsv --repeat 3 \
    --table "$out/table.md" --outcomes "$out/outcomes.tsv" || status=$?
[ -f "$out/table.md" ] && cat "$out/table.md"
echo "per-image readings and times: $out/outcomes.tsv" >&2

# The decoder's work bound: hostile pictures against typical ones of their size.
"$bin/bench_hostile_images" --scan samples/flatbed/rack100-96.jpg || status=$?
exit $status
