#!/usr/bin/env bash
# Builds the Evaluate fuzzer with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/.
#   bash tests/fuzz/build.sh &&
#   build-fuzz/evaluate_fuzzer -dict=tests/fuzz/evaluate.dict -max_total_time=300 tests/fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/../.."
mkdir -p build-fuzz
clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I. $(pkg-config --cflags Qt6Core) \
    evaluator/*.cpp \
    framework/Exceptions.cpp framework/SpanishLocale.cpp framework/DateUtils.cpp framework/DateNumbers.cpp \
    framework/ListUtils.cpp framework/NumberUtils.cpp framework/TextUtils.cpp \
    tests/fuzz/EvaluateFuzzer.cpp \
    $(pkg-config --libs Qt6Core) -o build-fuzz/evaluate_fuzzer
