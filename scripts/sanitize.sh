#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer into a build folder
# of its own (build-sanitize/) and runs them there: a leak, a use after free, an overflow or
# undefined behaviour fails the test that meets it. Exit status: 0 when every unit test passed.
# Extra arguments go to ctest, e.g. scripts/sanitize.sh -R file_log.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
SANITIZE_DIR=${MELLIWAX_SANITIZE_BUILD_DIR:-$ROOT_DIR/build-sanitize}

ensure_packages
# Unoptimised: the instrumented build compiles faster, and the unit tests are short.
configure_once "$SANITIZE_DIR" -DCMAKE_BUILD_TYPE=Debug -DMELLIWAX_SANITIZE=ON

# Only the unit test programs and what they link, not the program, UI tests or benchmarks.
targets=()
for source in "$ROOT_DIR"/tests/unit/*_test.cc; do
  targets+=("unit_$(basename "$source" .cc)")
done
# The sync client's store tests and the tests of what the clients share carry the unit label too.
for source in "$ROOT_DIR"/clients/sync/tests/store_*_test.cc; do
  targets+=("sync_client_$(basename "$source" .cc)")
done
for source in "$ROOT_DIR"/clients/shared/tests/*_test.cc; do
  targets+=("clients_$(basename "$source" .cc)")
done
cmake --build "$SANITIZE_DIR" --parallel "$(nproc)" --target "${targets[@]}"

# GLib's slice allocator hides blocks from the leak checker; plain malloc shows them.
export G_SLICE=always-malloc G_DEBUG=gc-friendly
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$ROOT_DIR/scripts/lsan-suppressions.txt:print_suppressions=0

ctest --test-dir "$SANITIZE_DIR" --output-on-failure --parallel "$(nproc)" -L unit "$@"
