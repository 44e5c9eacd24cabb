# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: play test deps build bench clean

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

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/*_bench; do $$b; done

clean:
	rm -rf build build-test build-sanitize build-bench
