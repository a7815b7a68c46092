# The front door: every target installs what is missing first.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: deps deps-programs deps-package configure configure-programs configure-package build \
        programs run test test-asan bench exhaustive format install package screenshot fuzz \
        check-fresh

deps:
	@scripts/install-deps all

deps-programs:
	@scripts/install-deps programs

deps-package:
	@scripts/install-deps package

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=ON \
	  $(CMAKE_FLAGS) >/dev/null

# A first configure leaves the tests out; a tree that `make test` configured keeps them.
configure-programs: deps-programs
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=OFF \
	    $(CMAKE_FLAGS) >/dev/null; \
	fi

# What is installed and packed: the programs and the Python module, with or without the tests.
configure-package: deps-package
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD_DIR) -DZELMORA_PYTHON=ON $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMORA_TESTS=OFF \
	    -DZELMORA_PYTHON=ON $(CMAKE_FLAGS) >/dev/null; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

programs: configure-programs
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zelmora zelmora-cli

run: programs
	$(BUILD_DIR)/bin/zelmora

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

install: configure-package
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: configure-package
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && cpack -G DEB

test-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORA_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# `make run`, `make test` and the packages installed, from a clean clone of HEAD on a bare
# Debian 12 (root, network).
check-fresh:
	@JOBS=$(JOBS) scripts/check-fresh

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DZELMORA_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS)

# The README's pictures, drawn without a display from examples/cache.bin.
screenshot: build
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/zelmora-screenshot examples/cache.bin \
	  docs/window-empty.png docs/window-browsing.png
	$(BUILD_DIR)/bin/zelmora-cli map examples/cache.bin -o docs/map-example.png

# Each benchmark prints its ratios on all cores and held to two; every one is listed again at the end.
bench: build
	@summary=$(BUILD_DIR)/bench-ratios.txt; : > $$summary; \
	for b in $(BUILD_DIR)/bin/bench-*; do echo "== $$b"; ZELMORA_BENCH_SUMMARY=$$summary $$b; done; \
	echo "== every ratio, on all cores and held to two"; cat $$summary

exhaustive: build
	$(BUILD_DIR)/bin/value-text-exhaustive

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i
