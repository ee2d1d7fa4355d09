# The two commands a new user needs:
#   make run   installs what is missing, builds, and plays the demo game
#   make test  installs what is missing, builds, and runs every test headless
BUILD ?= build
JOBS ?= $(shell nproc)
# make fuzz: seconds of new fuzzing per target, and targets run at a time.
SECONDS ?= 60
FUZZ_JOBS ?= 4
# Seconds a test shard may run; the sanitizer build runs several times slower.
TEST_TIMEOUT ?= 240

.PHONY: deps build run test bench fuzz clean

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run-demo.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT) -LE 'xvfb|by-name'

# Runs every benchmark, then lists the goals (ratios of two measures taken
# in the same run) again at the end.
bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench_*; do [ -x "$$b" ] && "$$b"; done | tee build-bench/bench-output.txt
	@echo; echo "Goals ($$(nproc) cores: $$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
	@grep '^goal:' build-bench/bench-output.txt | sed 's/^goal: /  /'

# Builds the fuzz targets with clang and runs each over its corpus, then for
# SECONDS of new fuzzing; prints executions, coverage and findings.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DEMAKI_FUZZ=ON -DEMAKI_BENCH=OFF $(CMAKE_ARGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-targets
	@bash scripts/run-fuzz.sh build-fuzz $(SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
