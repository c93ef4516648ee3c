# The two commands: `make play` and `make test`. Both install what is missing, then build.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

SANITIZE_BUILD ?= build-sanitize

.PHONY: all setup configure build play test test-slurm test-sanitize soak soak-sanitize bench fuzz format clean

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The window opens on the loading scene and then the map; PLAY_ARGS="--play 1" goes straight
# into a level.
PLAY_ARGS ?=
play: build
	./$(BUILD)/zestoria $(PLAY_ARGS)

# `make test` also runs the sanitizer build (test-sanitize below); SANITIZE=0 skips it.
# SLURM=1 (set by .ci/run) adds the sweep on a one-machine Slurm cluster (test-slurm below).
SANITIZE ?= 1
SLURM ?= 0
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifneq ($(SANITIZE),0)
	@$(MAKE) --no-print-directory test-sanitize
endif
ifeq ($(SLURM),1)
	@$(MAKE) --no-print-directory test-slurm
endif

# A level sweep as a Slurm array job on a one-machine cluster of its own (scripts/slurm-local;
# as root), checked against a local run of the same seeds.
test-slurm: build
	@scripts/setup --slurm
	tests/slurm/sweep_test.sh $(BUILD)

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder; every
# test runs there and any sanitizer report fails it.
test-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZESTORIA_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every libFuzzer target for SECONDS seconds each, with the address and undefined behaviour
# sanitizers, in build-fuzz/ (clang from the set-up script). New inputs go to
# build-fuzz/fuzz-work/<name>/, crashes to build-fuzz/fuzz-work/crash-<name>-*; the seed corpus
# in tests/fuzz/corpus is only read.
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60
fuzz:
	@scripts/setup --fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DZESTORIA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target resources
	@targets=$$(ls tests/fuzz/fuzz_*.cpp | sed 's|.*/fuzz_||; s|\.cpp$$||'); \
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $$(for t in $$targets; do printf 'fuzz_%s ' $$t; done) && \
	mkdir -p $(FUZZ_BUILD)/fuzz-work && fail=0; \
	for t in $$targets; do \
	  mkdir -p $(FUZZ_BUILD)/fuzz-work/$$t; \
	  echo "== fuzz_$$t for $(SECONDS) s"; \
	  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZESTORIA_RESOURCES=$(CURDIR)/$(FUZZ_BUILD)/resources \
	    $(FUZZ_BUILD)/tests/fuzz/fuzz_$$t $(FUZZ_BUILD)/fuzz-work/$$t tests/fuzz/corpus/$$t \
	    -max_total_time=$(SECONDS) -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/fuzz-work/crash-$$t- 2>&1 | \
	    grep -E '^(#[0-9]+.*(INITED|DONE)|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==|SUMMARY|.*(ERROR|runtime error))' ; \
	  [ $${PIPESTATUS[0]} -eq 0 ] || { echo "fuzz_$$t FOUND A FAULT"; fail=1; }; \
	done; exit $$fail

# The long soak: 20,000 random swaps and boosters (SOAK_MOVES, SOAK_SEED to vary), in the
# normal build and in the sanitizer build.
SOAK_MOVES ?= 20000
SOAK_SEED ?= 1
soak: build
	cd $(BUILD) && ZESTORIA_SOAK_MOVES=$(SOAK_MOVES) ZESTORIA_SOAK_SEED=$(SOAK_SEED) ctest -V -R '^test_soak$$' --timeout 14400

soak-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZESTORIA_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target test_soak
	cd $(SANITIZE_BUILD) && ZESTORIA_SOAK_MOVES=$(SOAK_MOVES) ZESTORIA_SOAK_SEED=$(SOAK_SEED) ctest -V -R '^test_soak$$' --timeout 14400

bench: build
	@set -e; for b in $(BUILD)/bench/bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
