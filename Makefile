# The README's commands. Every target installs what is missing first: `run`
# only what building and running needs, the others the developer tools too.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan

.PHONY: deps deps-dev configure build test test-asan test-tsan run bench fuzz screenshots package clean

deps:
	@bash tools/install-deps.sh runtime

deps-dev:
	@bash tools/install-deps.sh dev

configure: deps-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_WITH_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then the core's tests once more under ASan and UBSan, and the
# copy engine's under ThreadSanitizer.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-asan: deps-dev
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_WITH_UI=OFF -DQUORVEL_WITH_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The engine's tests with its worker threads watched for data races. The
# out-of-memory tests replace the allocator, which ThreadSanitizer owns.
test-tsan: deps-dev
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TSAN=ON -DQUORVEL_WITH_UI=OFF -DQUORVEL_WITH_TESTS=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_engine
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --output-on-failure -j $(JOBS) -L engine -E OutOfMemory

# Removes the build folders but keeps $(BUILD)/ini, the settings of `make run`.
clean:
	@if [ -d $(BUILD) ]; then find $(BUILD) -mindepth 1 -maxdepth 1 ! -name ini -exec rm -rf {} +; fi
	@if [ -d $(BUILD) ] && [ -z "$$(ls -A $(BUILD))" ]; then rmdir $(BUILD); fi
	rm -rf $(ASAN_BUILD) $(TSAN_BUILD) build-fuzz

# Starts the program (needs a display; see the README for xvfb-run). Builds
# only the program, so it needs no test framework.
run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target quorvel
	./$(BUILD)/quorvel

# The Debian package, in $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# Speed of the engine against its peers; prints a table of medians, times per file and ratios.
bench: build
	bash bench/run.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS seconds from its seed corpus.
FUZZ_SECONDS ?= 30
fuzz: deps-dev
	bash fuzz/run.sh $(FUZZ_SECONDS)

# Renders every window under Xvfb into docs/screenshots/.
screenshots: build
	bash tools/screenshots.sh $(BUILD)
