#!/usr/bin/env bash
# `make run` builds only what it runs (the game, its generated art and sounds,
# the contact-sheet tool), none of the tests or benchmarks; `make test` builds
# them all. Read from make's dry run and the build tree's own Ninja graph.
#   check_make_run.sh SOURCE_DIR BUILD_DIR
set -u
src="$1"
build="$2"

fail() { echo "FAIL: $*"; exit 1; }

# The commands the goal's `cmake --build` line runs in a fresh tree.
commands_of() {
    local line targets
    line=$(make -s -n -C "$src" "$1" BUILD="$build" | grep -m1 "^cmake --build ") ||
        fail "make $1 builds nothing"
    targets=all
    [[ "$line" == *" --target "* ]] && targets=${line##* --target }
    ninja -C "$build" -t commands $targets
}

run=$(commands_of run) || { echo "$run"; exit 1; }
test=$(commands_of test) || { echo "$test"; exit 1; }

# Test programs, benchmarks and fuzz programs compile in directories named
# after them.
extra=$(echo "$run" | grep -o -E "CMakeFiles/lq_([a-z0-9_]+_(tests|bench)|fuzz_[a-z0-9_]+)\.dir" | sort -u)
[ -z "$extra" ] || fail "make run builds what it does not run: $(echo $extra)"
for needed in "-o lanternquest" "lq_assetgen --out" "-o demo/lq_contact_sheet"; do
    echo "$run" | grep -q -F -- "$needed" || fail "make run does not build '$needed'"
done
echo "$test" | grep -q -E "CMakeFiles/lq_game_tests\.dir" || fail "make test does not build the tests"
echo "make run: $(echo "$run" | wc -l) build steps; make test: $(echo "$test" | wc -l)"
