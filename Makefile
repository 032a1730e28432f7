# The two set-up commands are `make play` and `make test`; both install what is missing first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ARGS ?=

.PHONY: deps configure build play test bench fuzz soak clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

play: build
	$(BUILD_DIR)/game/wtp1 $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/tools/wtp1_bench

# The fuzz targets, built with clang in build-fuzz; FUZZ_SECONDS for each (see docs/fuzzing.md).
FUZZ_SECONDS ?= 20
fuzz: build
	bash scripts/run-fuzzers.sh $(FUZZ_SECONDS)

# The long soak: SOAK_HOURS of virtual time with the random player, seed SOAK_SEED (docs/testing.md).
SOAK_HOURS ?= 4
SOAK_SEED ?= 1
SOAK_FIXTURES := $(wildcard ../shared/fixtures/fli)
soak: build
	$(BUILD_DIR)/tools/wtp1-soak --seed $(SOAK_SEED) --hours $(SOAK_HOURS) \
	  $(if $(SOAK_FIXTURES),--drive D=$(abspath $(SOAK_FIXTURES)))

clean:
	rm -rf $(BUILD_DIR)
