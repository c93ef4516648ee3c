# The two commands: `make play` and `make test`. Both install what is missing, then build.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
# Compiler warnings fail `make test` (and CI); `make play` on a fresh build folder only shows
# them, so that a newer compiler's new warning does not stop a player's build. `make play`
# keeps what the folder was configured with (no rebuild between `make test` and `make play`);
# WERROR=ON/OFF sets it for either.
WERROR ?=
WERROR_FLAG = $(if $(WERROR),-DZESTORIA_WERROR=$(WERROR))

.PHONY: all setup configure build play test test-slurm test-sanitize soak soak-sanitize bench fuzz \
	format format-check test-tsan clean web web-prefix serve-web test-web

all: build

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) $(WERROR_FLAG) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The window opens on the loading scene and then the map; PLAY_ARGS="--play 1" goes straight
# into a level.
PLAY_ARGS ?=
play: build
	./$(BUILD)/zestoria $(PLAY_ARGS)

# `make test` checks the formatting, builds with warnings as errors, runs every test, then the
# sanitizer builds (test-sanitize below); SANITIZE=0 skips those. SLURM=1 (set by .ci/run) adds
# the sweep on a one-machine Slurm cluster (test-slurm below).
# WEB=1 (set by .ci/run) adds the browser build and its tests in headless Chromium (test-web
# below); without it, a browser build folder that exists is brought up to date, untested.
SANITIZE ?= 1
SLURM ?= 0
WEB ?= 0
test test-sanitize test-tsan: WERROR = ON
test: format-check build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifeq ($(WEB),1)
	@$(MAKE) --no-print-directory test-web WERROR=$(WERROR)
else
	@if [ -f $(WEB_BUILD)/build.ninja ]; then $(MAKE) --no-print-directory web WERROR=$(WERROR); fi
endif
ifneq ($(SANITIZE),0)
	@$(MAKE) --no-print-directory test-sanitize WERROR=$(WERROR)
endif
ifeq ($(SLURM),1)
	@$(MAKE) --no-print-directory test-slurm
endif

# A level sweep as a Slurm array job on a one-machine cluster of its own (scripts/slurm-local;
# as root), checked against a local run of the same seeds.
test-slurm: build
	@scripts/setup --slurm
	tests/slurm/sweep_test.sh $(BUILD)

# What the tests run, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder; every test runs there and any sanitizer report fails it. Then the threaded parts (the
# tests labelled "threads") with ThreadSanitizer in a small folder of their own.
test-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZESTORIA_SANITIZE=ON \
	  $(WERROR_FLAG) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-tsan WERROR=$(WERROR)

# The suites that start threads: the scheduler's queue fed from other threads, the parallel
# picture decoding, the audio device, the HTTP client's workers.
TSAN_TESTS ?= ^test_(engine|media)\.(SchedulerTest|TextureDecode|AudioFiles|AudioVolume|HttpClientTest|HttpHost)\.
test-tsan: setup
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZESTORIA_TSAN=ON \
	  $(WERROR_FLAG) >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_engine test_media
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L threads -R '$(TSAN_TESTS)'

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

FORMAT_FILES = git ls-files -z '*.c' '*.cpp' '*.h'
format:
	@$(FORMAT_FILES) | xargs -0 clang-format -i

# Fails, naming them, when tracked C/C++ files differ from what clang-format (.clang-format)
# makes of them; `make format` fixes them.
format-check: setup
	@off=$$($(FORMAT_FILES) | xargs -0 clang-format --dry-run 2>&1 | \
	  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u); \
	if [ -n "$$off" ]; then \
	  echo "format-check: not formatted as .clang-format asks (make format fixes them):"; \
	  printf '  %s\n' $$off; exit 1; \
	fi

# The browser build: the libraries from Debian's source packages into a prefix cached in the
# user's cache folder (scripts/web-prefix; built once per recipe and source versions), the
# resources from the native artgen, then the game with Emscripten into $(WEB_BUILD)/site/.
# WEB_PREFIX_JOBS caps the prefix build's parallelism.
WEB_BUILD ?= build-web
WEB_PREFIX_JOBS ?= $(shell j=$(JOBS); [ $$j -gt 4 ] && j=4; echo $$j)
NODE_PATH_WEB = $(or $(NODE_PATH),/usr/share/nodejs)

web-prefix:
	@scripts/setup --web
	@WEB_JOBS=$(WEB_PREFIX_JOBS) scripts/web-prefix

web: configure
	@scripts/setup --web
	@cmake --build $(BUILD) -j $(JOBS) --target resources
	@prefix=$$(WEB_JOBS=$(WEB_PREFIX_JOBS) scripts/web-prefix | tail -n 1) && [ -n "$$prefix" ] && \
	NODE_PATH=$(NODE_PATH_WEB) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DZESTORIA_WEB_PREFIX="$$prefix" \
	  -DZESTORIA_NATIVE_BUILD=$(CURDIR)/$(BUILD) $(WERROR_FLAG) \
	  -DCMAKE_CROSSCOMPILING_EMULATOR="$$(command -v node);--no-experimental-fetch" >/dev/null
	@NODE_PATH=$(NODE_PATH_WEB) cmake --build $(WEB_BUILD) -j $(JOBS)
	@echo "web: $(WEB_BUILD)/site ($$(cd $(WEB_BUILD)/site && du -ch zestoria.wasm zestoria.data zestoria.js | tail -n 1 | cut -f1) for the game's files; make serve-web serves it)"

serve-web:
	@scripts/serve-web $(WEB_BUILD)/site

# The browser tests (tests/web) in headless Chromium against the site, with the native headless
# game as the reference they compare with.
test-web: web
	@cmake --build $(BUILD) -j $(JOBS) --target zestoria
	CHROMIUM="$$(command -v chromium)" node tests/web/run.mjs --site $(WEB_BUILD)/site \
	  --native $(BUILD)/zestoria

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
