# The two commands of the README. Each one sets up what is missing, builds, and runs.
BUILD ?= build
SAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup build demo test asan tsan screenshots clean pos fuzz package

all: build

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja: | setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo.sh $(BUILD)

# The payment console in a shop folder with the simulated agent and servers, on the user's display
# (without one: on Xvfb, a scripted payment, sales summary and cancel; pictures in build/pos_screenshots).
pos: build
	@bash scripts/pos.sh $(BUILD)

# The Debian package of the bridge and the integration kit (build/velka-pos-bridge_<version>_<arch>.deb),
# made from what the build made; it is never installed here.
package: build
	cd $(BUILD) && cpack --config CPackConfig.cmake -B .

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Pictures of every popup and of buttons in each state, and of every window of the console, under
# Xvfb (build/screenshots/*.png, build/screenshots/pos/*.png, build/screenshots/update/*.png).
screenshots: build
	bash scripts/screenshots.sh $(BUILD)
	bash scripts/pos_screenshots.sh $(BUILD)

# Sanitizer builds of the whole suite: address and undefined behaviour, and threads.
asan: setup
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKA_SANITIZE=address,undefined
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 900

tsan: setup
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKA_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 report_thread_leaks=0 suppressions=$(CURDIR)/tests/tsan.supp" ctest --output-on-failure -j $(JOBS) --timeout 900

# Every fuzz target with clang and libFuzzer (build-fuzz/), FUZZ_SECONDS (300) each.
fuzz: setup
	@bash scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD)
