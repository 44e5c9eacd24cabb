# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: help play test deps deps-play build bench clean fuzz web serve-web web-test web-test-run

# `make` alone only says what it can do: every other target may install packages.
help:
	@echo "vingurkas: make TARGET, where TARGET is one of"
	@echo "  play        build the game (installing what it needs) and play it in a window;"
	@echo "              ARGS='--fullscreen' passes options (see ./build/src/app/vingurkas --help)"
	@echo "  build       build the game into build/ without starting it"
	@echo "  test        every test: a warnings-as-errors build, the same under ASan and UBSan,"
	@echo "              the fuzz targets and the browser test (installs what they need)"
	@echo "  bench       the benchmarks"
	@echo "  fuzz        the fuzz targets side by side for FUZZ_SECONDS (default 30)"
	@echo "  web         the web page into build-web/site"
	@echo "  serve-web   the web page on http://localhost:WEB_PORT (default 8080)"
	@echo "  web-test    the page end to end in headless Chromium"
	@echo "  deps, deps-play   only install what the tests, or playing, need (tools/install-deps.sh)"
	@echo "  clean       remove every build folder"

# Looked at once a run: the makes a target starts for the next phase are told it is done
# (without apt-get offering everything, every look would update the package lists).
deps:
	@$(if $(deps_done),:,tools/install-deps.sh test)

deps-play:
	@tools/install-deps.sh play

build: deps-play
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_TESTS=OFF -DVINGURKAS_BENCH=OFF >/dev/null
	cmake --build build -j $(JOBS)

play: build
	./build/src/app/vingurkas $(ARGS)

# Every test twice: a warnings-as-errors build, then the same under ASan and UBSan.
# Many tests spend their time waiting (on a window's pace, a slow path, a child), so
# ctest runs TEST_JOBS of them at once, more than the cores; the longest start first
# (tests/test_costs.cmake).
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 3 )))
# The test trees are made with Ninja where it is installed: under it a file compiles as
# soon as the headers it needs exist, where make's trees hold each library's files until
# the libraries it links are built. A tree keeps the generator it was made with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja 2>/dev/null),-G Ninja))
# Their debugging information is the line tables alone (-g1): enough for a backtrace and
# the sanitizers' reports to name each function and line, where the whole of it, for
# Beast's templates above all, makes a file that uses Beast take a third longer.
line_tables = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_DEBUG=-g1
test_tree = cmake $(call generator,build-test) -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo $(line_tables) -DVINGURKAS_WERROR=ON >/dev/null
# Each phase says how long it took.
timed = tools/timed.sh
test: deps
	$(test_tree)
	$(timed) "the warnings-as-errors build" cmake --build build-test -j $(JOBS)
	cd build-test && ../$(timed) "the warnings-as-errors tests" ctest --output-on-failure -j $(TEST_JOBS)
	cmake $(call generator,build-sanitize) -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug $(line_tables) -DVINGURKAS_WERROR=ON -DVINGURKAS_SANITIZE=ON -DVINGURKAS_BENCH=OFF >/dev/null
	$(timed) "the ASan and UBSan build" cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ../$(timed) "the ASan and UBSan tests" ctest --output-on-failure -j $(TEST_JOBS)
	$(timed) "the fuzz targets" $(MAKE) --no-print-directory fuzz deps_done=1
	$(timed) "the page's tests" $(MAKE) --no-print-directory web-test deps_done=1

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_TESTS=OFF >/dev/null
	cmake --build build-bench -j $(JOBS)
	bench/run_benchmarks.sh build-bench/bench

# The fuzz targets in a clang tree of their own (ASan, UBSan and the fuzzer's coverage),
# all at once, each run for FUZZ_SECONDS from the committed seeds: fuzz/NAME_fuzzer.cpp
# is a target, fuzz/corpus/NAME its seeds. New inputs go to build-fuzz/corpus/NAME, so
# the seeds stay as committed; a failing input is saved as build-fuzz/NAME-crash-*.
# Each target's output is shown whole once it is done.
# A longer run: make fuzz FUZZ_SECONDS=3600
# The compiler is the first clang++ on PATH that links with libFuzzer; FUZZ_CXX=... chooses one.
FUZZ_SECONDS ?= 30
# A count that is not a whole number from 1 up stops make before anything runs: cmake
# would refuse it only after the packages are installed, and libFuzzer reads a time of
# "abc" or 0 as no limit and never ends.
no_digits = $(subst 0,,$(subst 1,,$(subst 2,,$(subst 3,,$(subst 4,,$(subst 5,,$(subst 6,,$(subst 7,,$(subst 8,,$(subst 9,,$(1)))))))))))
whole_count = $(if $(and $(filter 1,$(words $($(1)))),$(filter-out 0%,$($(1))),$(if $(call no_digits,$($(1))),,digits)),,$(error vingurkas: $(1)=$($(1)) is not a whole number from 1 up))
ifneq ($(filter-out help clean,$(or $(MAKECMDGOALS),help)),)
$(foreach count,JOBS TEST_JOBS FUZZ_SECONDS,$(call whole_count,$(count)))
endif
FUZZ_CXX ?= $$(tools/find-fuzz-clang.sh)
FUZZ_TARGETS := $(patsubst fuzz/%_fuzzer.cpp,%,$(wildcard fuzz/*_fuzzer.cpp))
fuzz: deps
	cxx="$(FUZZ_CXX)" && [ -n "$$cxx" ] && \
	  cmake $(call generator,build-fuzz) -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(line_tables) -DVINGURKAS_FUZZ=ON -DVINGURKAS_TESTS=OFF -DVINGURKAS_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS:%=%_fuzzer)
	$(MAKE) --no-print-directory --output-sync=target -j $(words $(FUZZ_TARGETS)) $(FUZZ_TARGETS:%=fuzz-run-%)

fuzz-run-%:
	mkdir -p build-fuzz/corpus/$*
	build-fuzz/fuzz/$*_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=60 -print_final_stats=1 \
	  -artifact_prefix=build-fuzz/$*- build-fuzz/corpus/$* fuzz/corpus/$*

# The web page (README, "Browser"): the test build converts the fonts and draws the icon,
# then Debian's Emscripten builds the page's program from the same sources into
# build-web/site, a folder of static files. Emscripten's JavaScript optimizer needs Debian's node modules.
WEB_PORT ?= 8080
web_env = NODE_PATH=/usr/share/nodejs
web: deps web/node_modules/.package-lock.json
	$(test_tree)
	cmake --build build-test -j $(JOBS) --target vingurkas_font_tables vingurkas_install_files
	$(web_env) emcmake cmake $(call generator,build-web) -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVINGURKAS_WERROR=ON \
	  -DVINGURKAS_FONT_TABLES=$(CURDIR)/build-test/tools/generated/font_glyphs.cpp \
	  -DVINGURKAS_PAGE_ICONS=$(CURDIR)/build-test/packaging >/dev/null
	$(web_env) cmake --build build-web -j $(JOBS)

# The page's npm packages (the QR code's library, and playwright-core for its test), at
# the versions of web/package-lock.json; playwright-core drives Debian's Chromium and
# downloads no browser of its own.
web/node_modules/.package-lock.json: web/package.json web/package-lock.json | deps
	cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

serve-web: web
	node web/serve.mjs --port $(WEB_PORT) build-web/site

# The page end to end in headless Chromium (playwright-core), compared with the native
# game's headless runs. Skipped, saying so, only where the system offers no Emscripten,
# Chromium or npm for tools/install-deps.sh to install.
web-test: deps
	@if command -v emcc >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && \
	    { command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1; }; then \
	  $(MAKE) --no-print-directory web-test-run deps_done=1; \
	else \
	  echo "vingurkas: the browser test is SKIPPED: this system's packages offer no emscripten, chromium or npm"; \
	fi

# Two files of page tests at a time: most of their time is the game's pace in the page.
# The native peers they start keep their seats in the build's folder, not the user's home.
web-test-run: web
	cmake --build build-test -j $(JOBS) --target vingurkas
	cd web && XDG_STATE_HOME=$(CURDIR)/build-test/web-test-state VINGURKAS_BINARY=$(CURDIR)/build-test/src/app/vingurkas node --test --test-concurrency=2 test/*.test.mjs

clean:
	rm -rf build build-test build-sanitize build-bench build-fuzz build-web build-web-native
