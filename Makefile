# The two set-up commands are `make play` and `make test`; both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?=
# The FLI files made by other programs that some tests read; they skip where it is missing.
FIXTURES_DIR ?= ../shared/fixtures

.PHONY: deps deps-play configure build fuzz-build play test bench fuzz soak install package clean web serve-web web-for-tests \
  check format-check po-check werror tidy tsan

deps:
	@bash scripts/install-deps.sh test

# Only what building and playing the game needs: no tests, no video tools (README).
deps-play:
	@bash scripts/install-deps.sh play

# The fuzz targets get a clang build of their own beside the main one.
FUZZ_BUILD_DIR ?= $(BUILD_DIR)-fuzz

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DWTP1_TESTS=ON -DWTP1_FUZZ_BUILD_DIR=$(abspath $(FUZZ_BUILD_DIR)) \
	  -DWTP1_FIXTURES_DIR=$(abspath $(FIXTURES_DIR)) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# A build folder that `make test` set up keeps its tests; a fresh one is made without them.
play: deps-play
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ] && grep -q '^WTP1_TESTS:BOOL=ON' $(BUILD_DIR)/CMakeCache.txt; \
	 then $(MAKE) --no-print-directory build; \
	 else cmake -S . -B $(BUILD_DIR) -DWTP1_TESTS=OFF $(CMAKE_FLAGS) >/dev/null && \
	   cmake --build $(BUILD_DIR) -j $(JOBS); fi
	$(BUILD_DIR)/game/wtp1 $(ARGS)

fuzz-build: deps
	@[ -f $(FUZZ_BUILD_DIR)/CMakeCache.txt ] || CC=clang CXX=clang++ \
	  cmake -S . -B $(FUZZ_BUILD_DIR) -DWTP1_FUZZ=ON -DWTP1_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target wtp1_fuzzers

# ctest runs a short smoke of every fuzz target too (fuzz_smoke), and the page's browser tests.
test: build fuzz-build web-for-tests
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Then the FLI player's frames a second beside ffmpeg's decoder on the same files, and the page's
# CPU in a puzzle beside a plain page's (skipped without the browser build or chromium).
bench: build web-for-tests
	$(BUILD_DIR)/tools/wtp1_bench
	bash tests/bench/versus_ffmpeg.sh $(BUILD_DIR)/tools/wtp1_bench $(BUILD_DIR)/game
	bash tests/web/run_page_bench.sh $(WEB_BUILD_DIR) $(BUILD_DIR)

# Every fuzz target for FUZZ_SECONDS, side by side (see docs/fuzzing.md).
FUZZ_SECONDS ?= 20
fuzz: build fuzz-build
	GAME_DIR=$(abspath $(BUILD_DIR))/game bash scripts/run-fuzzers.sh $(FUZZ_SECONDS) $(FUZZ_BUILD_DIR)

# The long soak: SOAK_HOURS of virtual time with the random player, seed SOAK_SEED (docs/testing.md).
SOAK_HOURS ?= 4
SOAK_SEED ?= 1
SOAK_FIXTURES := $(wildcard $(FIXTURES_DIR)/fli)
soak: build
	$(BUILD_DIR)/tools/wtp1-soak --seed $(SOAK_SEED) --hours $(SOAK_HOURS) \
	  $(if $(SOAK_FIXTURES),--drive D=$(abspath $(SOAK_FIXTURES)))

# `make install PREFIX=... DESTDIR=...`: bin/, share/wtp1/ and the desktop's files (README).
PREFIX ?= /usr/local
DESTDIR ?=
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# The Debian package, wtp1_VERSION_ARCH.deb in the build folder.
package: build
	cd $(BUILD_DIR) && cpack

# The browser build: the native build makes the character sets, the game folder and the page's
# icons first.
WEB_BUILD_DIR ?= $(BUILD_DIR)-web
WEB_PORT ?= 8018
export NODE_PATH ?= /usr/share/nodejs
web: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target wtp1_fonts wtp1_catalog wtp1_animations wtp1_pictures wtp1_sounds \
	  wtp1_web_icons
	@[ -f $(WEB_BUILD_DIR)/CMakeCache.txt ] || emcmake cmake -S . -B $(WEB_BUILD_DIR) \
	  -DCMAKE_BUILD_TYPE=Release -DWTP1_NATIVE_BUILD_DIR=$(abspath $(BUILD_DIR)) >/dev/null
	@cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

# The page's tests skip without the browser build.
web-for-tests: build
	@if command -v emcc >/dev/null; then $(MAKE) --no-print-directory web; \
	 else echo "No emscripten: the page's tests will be skipped"; fi

serve-web: web
	@echo "The game: http://127.0.0.1:$(WEB_PORT)/index.html"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_BUILD_DIR)

# CI's checks beside the tests (docs/testing.md): the format, -Werror under GCC and clang,
# clang-tidy and the threaded tests under ThreadSanitizer.
check: format-check po-check werror tidy tsan

# The catalogs of the game's texts, as gettext checks them (the build checks that none is missing).
po-check: deps
	for po in po/*.po; do msgfmt --check --output-file=/dev/null "$$po" || exit 1; done

format-check: deps
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror

# GCC without the tests, which the main build compiles with GCC already; clang with them.
WERROR_GCC_DIR ?= $(BUILD_DIR)-werror-gcc
WERROR_CLANG_DIR ?= $(BUILD_DIR)-werror-clang
werror: deps
	@CC=gcc CXX=g++ cmake -S . -B $(WERROR_GCC_DIR) -DWTP1_WERROR=ON -DWTP1_TESTS=OFF >/dev/null
	cmake --build $(WERROR_GCC_DIR) -j $(JOBS)
	@CC=clang CXX=clang++ cmake -S . -B $(WERROR_CLANG_DIR) -DWTP1_WERROR=ON \
	  -DWTP1_FIXTURES_DIR=$(abspath $(FIXTURES_DIR)) >/dev/null
	cmake --build $(WERROR_CLANG_DIR) -j $(JOBS)

# Over src/ with the main build's compile commands; .clang-tidy says which checks.
tidy: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target wtp1_fonts wtp1_catalog
	run-clang-tidy -quiet -p $(BUILD_DIR) -j $(JOBS) '$(CURDIR)/src/' >$(BUILD_DIR)/tidy.log 2>&1 || \
	  { grep -vE '^clang-tidy|warnings? generated' $(BUILD_DIR)/tidy.log; exit 1; }

# Only the programs holding the tests that share sound between the main line and a device thread.
TSAN_BUILD_DIR ?= $(BUILD_DIR)-tsan
TSAN_TESTS := ^(PcSpeakerTest|Audio[A-Za-z]*Test|VirtualAudioOutputTest|SdlAudioTest|SoundBlaster[A-Za-z]*Test|DosRaceTest)\.
tsan: deps
	@CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD_DIR) -DWTP1_TSAN=ON \
	  -DWTP1_FIXTURES_DIR=$(abspath $(FIXTURES_DIR)) >/dev/null
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS) --target platform_tests sound_tests host_tests
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN_BUILD_DIR) --output-on-failure \
	  -j $(JOBS) -R '$(TSAN_TESTS)'

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_BUILD_DIR) $(WEB_BUILD_DIR) $(WERROR_GCC_DIR) $(WERROR_CLANG_DIR) \
	  $(TSAN_BUILD_DIR)
