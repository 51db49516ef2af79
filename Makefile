# Set-up, build, run and test in two commands: `make run` and `make test`.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: all deps configure build run test test-asan test-tsan bench clean format

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What `make run` needs: the game (its generated art and sounds come with
# it) and the demo's contact-sheet tool; not the tests or the benchmarks.
RUN_TARGETS = lanternquest assets lq_contact_sheet

# A window when a display is there; otherwise the demo plays a whole game
# headless (the touch script of the --device given in ARGS, phone by
# default) and writes its telling frames and a contact sheet to out/run/.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/lanternquest $(ARGS); \
	else \
	  bash demo/play.sh $(BUILD) out/run $(ARGS); \
	fi

test: build
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLQ_SANITIZE=address,undefined -DLQ_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS)

# The suite, or the tests TSAN_TESTS names (a ctest regular expression),
# under ThreadSanitizer. Not part of CI: the sanitizer slows every test, and
# the threaded tests are what it is for, e.g.
#   make test-tsan TSAN_TESTS='Notification|PlayerEnding|PlayersEnding|WeakReference|DelegateGone'
TSAN_BUILD ?= build-tsan
TSAN_TESTS ?=
# Programs run in the build (the test programs listing their tests) use the
# tests' suppressions too.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLQ_SANITIZE=thread -DLQ_BENCH=OFF $(CMAKE_FLAGS)
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp cmake --build $(TSAN_BUILD) -j $(JOBS)
	ctest --test-dir $(TSAN_BUILD) $(CTEST_FLAGS) $(if $(TSAN_TESTS),-R '$(TSAN_TESTS)')

# Formats every C++ source in place; `make test` fails on an unformatted one.
format: deps
	@find Classes engine host services sound tests bench fuzz tools demo main.cpp -type f \
	  \( -name "*.cpp" -o -name "*.h" -o -name "*.c" -o -name "*.hpp" \) -print0 \
	  | xargs -0 -r -P $(JOBS) -n 32 clang-format-14 -i

bench: build
	@for b in $(BUILD)/bench/lq_*_bench; do echo "== $$b"; $$b; done

# Every build tree the targets make, and the demo's frames.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) out

# Fuzzes every file reader (fuzz/targets/) with libFuzzer for FUZZ_SECONDS
# each, FUZZ_PARALLEL at a time, and prints reader, executions and findings.
# FUZZ_READERS="tga wav" fuzzes only those. Corpora and findings stay in
# $(FUZZ_BUILD)/fuzz/; see README "Fuzzing".
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 4
FUZZ_READERS ?=
.PHONY: fuzz
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DLQ_FUZZ=ON -DLQ_SANITIZE=address,undefined -DLQ_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
	  "-DCMAKE_C_FLAGS_DEBUG=-g -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target lq_fuzz_all
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_READERS)
