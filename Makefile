# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test deps build bench clean fuzz

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_TESTS=OFF -DVINGURKAS_BENCH=OFF >/dev/null
	cmake --build build -j $(JOBS)

play: build
	./build/src/app/vingurkas $(ARGS)

# Every test twice: a warnings-as-errors build, then the same under ASan and UBSan.
test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINGURKAS_WERROR=ON >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVINGURKAS_WERROR=ON -DVINGURKAS_SANITIZE=ON -DVINGURKAS_BENCH=OFF >/dev/null
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/*_bench; do $$b; done

# The fuzz targets in a clang tree of their own (ASan, UBSan and the fuzzer's coverage),
# each run for FUZZ_SECONDS from the committed seeds. New inputs go to build-fuzz/corpus,
# so the seeds stay as committed; a failing input is saved as build-fuzz/crash-*.
# A longer run: make fuzz FUZZ_SECONDS=3600
FUZZ_SECONDS ?= 30
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINGURKAS_FUZZ=ON -DVINGURKAS_TESTS=OFF -DVINGURKAS_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target game_fuzzer key_script_fuzzer
	mkdir -p build-fuzz/corpus/game build-fuzz/corpus/key_script
	build-fuzz/fuzz/game_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=60 -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus/game fuzz/corpus/game
	build-fuzz/fuzz/key_script_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus/key_script fuzz/corpus/key_script

clean:
	rm -rf build build-test build-sanitize build-bench build-fuzz
