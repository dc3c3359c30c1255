#!/usr/bin/env bash
# Builds the fuzzers with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/:
#   evaluate_fuzzer     any script handed to Evaluate
#   compare_fuzzer      the same, each script run with blocks in the reader
#                       and run directly, any difference an abort
#   restriction_fuzzer  any restriction text checked against several values
# Usage:
#   bash tests/fuzz/build.sh &&
#   build-fuzz/evaluate_fuzzer -dict=tests/fuzz/evaluate.dict -max_total_time=300 tests/fuzz/corpus
#   build-fuzz/compare_fuzzer -dict=tests/fuzz/evaluate.dict -max_total_time=300 tests/fuzz/corpus
#   build-fuzz/restriction_fuzzer -dict=tests/fuzz/restriction.dict -max_total_time=300 tests/fuzz/restriction-corpus
# Corpus folders collect what the fuzzer finds; copy a run's corpus to a
# scratch folder first to keep the committed one small.
#
# The framework core goes into an archive, so the linker takes just the
# files the evaluator needs, whichever those are. The core declares no Qt
# objects, so nothing needs moc.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz
mkdir -p "$out/obj"

cxx=(clang++)
command -v ccache >/dev/null && cxx=(ccache clang++)
read -ra qtflags <<<"$(pkg-config --cflags Qt6Core)"
read -ra qtlibs <<<"$(pkg-config --libs Qt6Core)"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=address,undefined -fno-sanitize-recover=undefined -I. "${qtflags[@]}")

# Compiles one source into build-fuzz/obj and prints the object's path.
compile() {
    local object="$out/obj/$(echo "${1%.cpp}" | tr / _).o"
    "${cxx[@]}" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$1" -o "$object"
    echo "$object"
}

framework=()
for source in framework/core/*.cpp; do
    object=$(compile "$source")
    framework+=("$object")
done
rm -f "$out/libframework.a"
ar rcs "$out/libframework.a" "${framework[@]}"

evaluator=()
for source in evaluator/core/*.cpp; do
    object=$(compile "$source")
    evaluator+=("$object")
done

for target in Evaluate:evaluate Restriction:restriction; do
    "${cxx[@]}" "${flags[@]}" -fsanitize=fuzzer "tests/fuzz/${target%%:*}Fuzzer.cpp" "${evaluator[@]}" \
        "$out/libframework.a" "${qtlibs[@]}" -o "$out/${target##*:}_fuzzer"
done
"${cxx[@]}" "${flags[@]}" -DEVAL_FUZZ_COMPARE -fsanitize=fuzzer tests/fuzz/EvaluateFuzzer.cpp "${evaluator[@]}" \
    "$out/libframework.a" "${qtlibs[@]}" -o "$out/compare_fuzzer"
