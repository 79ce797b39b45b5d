# The README's commands. Every target installs what is missing first.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: deps configure build test test-asan run bench fuzz screenshots clean

deps:
	@bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test, then the core's tests once more under ASan and UBSan.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_WITH_UI=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz

# Starts the program (needs a display; see the README for xvfb-run).
run: build
	./$(BUILD)/quorvel

# Speed of the engine against its peers; prints a table of medians, times per file and ratios.
bench: build
	bash bench/run.sh $(BUILD)

# Each fuzz target for FUZZ_SECONDS seconds from its seed corpus.
FUZZ_SECONDS ?= 30
fuzz: deps
	bash fuzz/run.sh $(FUZZ_SECONDS)

# Renders every window under Xvfb into docs/screenshots/.
screenshots: build
	bash tools/screenshots.sh $(BUILD)
