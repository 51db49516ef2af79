#!/usr/bin/env bash
# `make run` and `make test` are the first commands of a fresh clone: on a
# build folder that was never configured each installs what is missing,
# configures the folder and builds, in that order, before it runs the game or
# the suite. `make run` builds only what it runs (the game, its generated art
# and sounds, the contact-sheet tool), none of the tests or benchmarks; `make
# test` builds them all. Read from make's dry run on a fresh folder and the
# build tree's own Ninja graph; nothing is installed, configured or built.
#   check_make_run.sh SOURCE_DIR BUILD_DIR
set -u
src="$1"
build="$2"

fail() { echo "FAIL: $*"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fresh="$tmp/build"  # not even made: a clone's first `make run`

# What `make GOAL` would run on the fresh folder, one command per line. The
# flags and variables of a make this check runs under stay out of it.
dry_run() {
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u MAKEOVERRIDES \
        make -s -n --no-print-directory -C "$src" "$1" BUILD="$fresh"
}

# Number of the first line of $plan matching the extended regex, or 0.
line_of() {
    local n
    n=$(echo "$plan" | grep -n -m1 -E -- "$1" | cut -d: -f1)
    echo "${n:-0}"
}

f=$(printf '%s' "$fresh" | sed 's/[][\.*^$+?(){}|]/\\&/g')  # as a regex
# Checks the order of the set-up for one goal; prints its build line.
set_up_of() {
    local goal="$1" last="$2" what="$3" deps conf bld end
    plan=$(dry_run "$goal") || fail "make -n $goal failed: $plan"
    deps=$(line_of "scripts/install-deps\.sh")
    conf=$(line_of "^cmake( .*)? -B ?$f( |$)")
    bld=$(line_of "^cmake --build $f( |$)")
    end=$(line_of "$last")
    [ "$deps" -gt 0 ] || fail "make $goal on a fresh build folder installs nothing:"$'\n'"$plan"
    [ "$conf" -gt 0 ] || fail "make $goal does not configure a fresh build folder:"$'\n'"$plan"
    [ "$bld" -gt 0 ] || fail "make $goal builds nothing in the build folder:"$'\n'"$plan"
    [ "$end" -gt 0 ] || fail "make $goal does not $what from the build folder:"$'\n'"$plan"
    [ "$deps" -lt "$conf" ] || fail "make $goal configures before it installs what is missing:"$'\n'"$plan"
    [ "$conf" -lt "$bld" ] || fail "make $goal builds before it configures:"$'\n'"$plan"
    [ "$bld" -lt "$end" ] || fail "make $goal does not build before it goes on to $what:"$'\n'"$plan"
    echo "$plan" | sed -n "${bld}p"
}

# The commands a `cmake --build` line runs, from the configured tree's graph.
commands_of() {
    local line="$1" targets=all
    [[ "$line" == *" --target "* ]] && targets=${line##* --target }
    ninja -C "$build" -t commands $targets
}

run_line=$(set_up_of run "($f/lanternquest|demo/play\.sh $f)( |$)" "run the game") || { echo "$run_line"; exit 1; }
test_line=$(set_up_of test "^ctest .*--test-dir $f( |$)" "test") || { echo "$test_line"; exit 1; }
[[ "$test_line" != *" --target "* ]] || fail "make test does not build everything: $test_line"

run=$(commands_of "$run_line") || { echo "$run"; exit 1; }
test=$(commands_of "$test_line") || { echo "$test"; exit 1; }

# Test programs, benchmarks and fuzz programs compile in directories named
# after them.
extra=$(echo "$run" | grep -o -E "CMakeFiles/lq_([a-z0-9_]+_(tests|bench)|fuzz_[a-z0-9_]+)\.dir" | sort -u)
[ -z "$extra" ] || fail "make run builds what it does not run: $(echo $extra)"
for needed in "-o lanternquest" "lq_assetgen --out" "-o demo/lq_contact_sheet"; do
    echo "$run" | grep -q -F -- "$needed" || fail "make run does not build '$needed'"
done
echo "$test" | grep -q -E "CMakeFiles/lq_game_tests\.dir" || fail "make test does not build the tests"
echo "make run: $(echo "$run" | wc -l) build steps; make test: $(echo "$test" | wc -l)"
