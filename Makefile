# Entry points; each target configures and builds what it needs.
BUILD     ?= build
GENERATOR ?= $(if $(shell command -v ninja),Ninja,Unix Makefiles)
CMAKE_FLAGS ?=
JOBS      ?= $(shell nproc)

configure = cmake -S . -B $(1) -G "$(GENERATOR)" -DXKT_WERROR=ON $(CMAKE_FLAGS) $(2)

.PHONY: soak all demo test sanitize-test clang-test bench bench-large bench-readme bench-smoke fuzz windows-test format-check clean

all:
	$(call configure,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

# The main job on the shipped example, in a build folder of its own that
# has only the libraries and xktlang: no tests, benchmarks or design-time
# library, so a compiler and CMake are all it needs. Where Cairo, Pango and
# fontconfig are installed it then draws the example form in each of its
# languages into DEMO_PICTURES (DEMO_PICTURES=examples renews the pictures
# README shows).
DEMO_BUILD = $(BUILD)-demo
DEMO_FLAGS = -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF -DXKT_BUILD_DESIGN=OFF -DXKT_BUILD_RENDER=IF_FOUND
DEMO_PICTURES ?= $(BUILD)/demo

demo:
	$(call configure,$(DEMO_BUILD),$(DEMO_FLAGS))
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target xktlang
	$(DEMO_BUILD)/cli/xktlang demo
	set -e; if $(DEMO_BUILD)/cli/xktlang render --help >/dev/null 2>&1; then \
	  mkdir -p $(DEMO_PICTURES); \
	  for language in $$($(DEMO_BUILD)/cli/xktlang languages examples/lang.ini); do \
	    $(DEMO_BUILD)/cli/xktlang render examples/MainForm.dfm --language $$language \
	      -o $(DEMO_PICTURES)/MainForm.$$language.png; \
	    echo "drew $(DEMO_PICTURES)/MainForm.$$language.png"; \
	  done; \
	else \
	  echo "demo: built without Cairo, Pango or fontconfig: the example form is not drawn"; \
	fi

# Builds everything and runs the whole test suite.
test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# LeakSanitizer's count of the suppressions used, which it prints at the exit
# of a program that uses the drawing libraries, is kept out of the standard
# error the tests compare.
sanitize-test:
	$(call configure,$(BUILD)-asan,-DXKT_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DXKT_BUILD_BENCH=OFF)
	cmake --build $(BUILD)-asan -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

clang-test:
	CXX=clang++ $(call configure,$(BUILD)-clang,)
	cmake --build $(BUILD)-clang -j $(JOBS)
	ctest --test-dir $(BUILD)-clang --output-on-failure -j $(JOBS)

# Runs the benchmarks in a Release build: a table on the terminal, Google
# Benchmark's JSON in $(BUILD)/bench/results.json and the summary's figures
# in $(BUILD)/bench/summary.txt; then the same on two cores (-2cores).
# BENCH_FLAGS passes flags on, for example --sizes=5MB or
# --benchmark_filter=Switch; BENCH_RUN is added to the names of the files.
BENCH_FLAGS ?=
BENCH_RUN ?=
BENCH_OUT = $(BUILD)/bench

bench:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS) --target xkt_bench
	$(BENCH_OUT)/xkt_bench --benchmark_out=$(BENCH_OUT)/results$(BENCH_RUN).json \
	  --summary-out=$(BENCH_OUT)/summary$(BENCH_RUN).txt $(BENCH_FLAGS)
	taskset -c 0,1 $(BENCH_OUT)/xkt_bench --benchmark_out=$(BENCH_OUT)/results-2cores$(BENCH_RUN).json \
	  --summary-out=$(BENCH_OUT)/summary-2cores$(BENCH_RUN).txt $(BENCH_FLAGS)

# The same with a language file ten times the largest (500 MB, generated
# for the run; about 4 GB of memory and a quarter of an hour), outside CI.
bench-large:
	$(MAKE) bench BENCH_FLAGS="--sizes=0.5MB,5MB,50MB,500MB $(BENCH_FLAGS)"

# What README's performance section shows: three whole runs of `make bench`
# (each with its three repetitions), then the summaries with every figure
# the median of the three runs', on all cores and on two.
bench-readme:
	set -e; for run in 1 2 3; do $(MAKE) --no-print-directory bench BENCH_RUN=-$$run; done
	$(BENCH_OUT)/xkt_bench --combine=$(BENCH_OUT)/summary-1.txt,$(BENCH_OUT)/summary-2.txt,$(BENCH_OUT)/summary-3.txt
	$(BENCH_OUT)/xkt_bench --combine=$(BENCH_OUT)/summary-2cores-1.txt,$(BENCH_OUT)/summary-2cores-2.txt,$(BENCH_OUT)/summary-2cores-3.txt

# What CI runs of the benchmarks through CTest: the smallest size once, to
# catch a crash; no figure is judged.
bench-smoke:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS) --target xkt_bench
	ctest --test-dir $(BUILD) -R '^BenchSmoke$$' --output-on-failure

# Runs every fuzz target for FUZZ_SECONDS, built with clang, libFuzzer and
# the sanitizers in $(BUILD)-fuzz, on FUZZ_WORKERS processes that share one
# corpus (libFuzzer's -fork), with the target's dictionary fuzz/NAME.dict
# where there is one. What the fuzzer finds goes to a corpus in that folder;
# the seeds in fuzz/corpus stay as committed.
FUZZ_SECONDS ?= 30
FUZZ_WORKERS ?= 1
FUZZ_FLAGS ?=
FUZZ_TARGETS = IniFile LangFile FormFile FormBinary Exchange

fuzz:
	CXX=clang++ $(call configure,$(BUILD)-fuzz,-DXKT_BUILD_FUZZ=ON -DXKT_BUILD_TESTS=OFF -DXKT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
	cmake --build $(BUILD)-fuzz -j $(JOBS) --target $(FUZZ_TARGETS:=Fuzzer)
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$t; \
	  dict=; if [ -f fuzz/$$t.dict ]; then dict=-dict=fuzz/$$t.dict; fi; \
	  $(BUILD)-fuzz/fuzz/$${t}Fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	    $(if $(filter-out 1,$(FUZZ_WORKERS)),-fork=$(FUZZ_WORKERS)) $$dict $(FUZZ_FLAGS) \
	    -artifact_prefix=$(BUILD)-fuzz/$$t- $(BUILD)-fuzz/corpus/$$t fuzz/corpus/$$t; \
	done

# The library, the tool and the tests cross-built with mingw-w64 and run
# under Wine, in a fresh Wine prefix inside the build folder. The prefix is
# made before the build because test discovery already runs the programs.
# Under a full load Wine now and then fails to start a program, which then
# ends at once printing nothing; a failed test is therefore run once more,
# and one that fails twice fails the run.
WINDOWS_BUILD = $(BUILD)-windows
WINEPREFIX_DIR = $(abspath $(WINDOWS_BUILD))/wineprefix

windows-test:
	$(call configure,$(WINDOWS_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DXKT_BUILD_BENCH=OFF -DXKT_WINEPREFIX=$(WINEPREFIX_DIR))
	rm -rf $(WINEPREFIX_DIR)
	WINEPREFIX=$(WINEPREFIX_DIR) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --repeat until-pass:2 -j $(JOBS)
	WINEPREFIX=$(WINEPREFIX_DIR) wineserver -w

# Fails when a tracked C++ file is not laid out as .clang-format says;
# changes no file. Debian's clang-format-14 is the formatter of record.
CLANG_FORMAT ?= clang-format-14

format-check:
	git ls-files -z -- '*.h' '*.cpp' | xargs -0 $(CLANG_FORMAT) --dry-run --Werror

clean:
	rm -rf $(BUILD) $(BUILD)-demo $(BUILD)-asan $(BUILD)-clang $(BUILD)-fuzz $(BUILD)-windows

# Long runs of the kill and concurrency tests, outside `make test`: each
# round kills writers at random moments and runs writers against readers.
# The tests' output goes to SOAK_LOG; the figures of every round and their
# totals are printed at the end.
SOAK_ROUNDS ?= 20
SOAK_LOG ?= $(BUILD)/soak.log

soak: all
	ctest --test-dir $(BUILD) -R '^(CrashSafetyTest|ConcurrencyTest|SysFilesTest)' \
		--repeat until-fail:$(SOAK_ROUNDS) -j $(JOBS) -V -Q --output-log $(SOAK_LOG); \
	status=$$?; awk -f tests/soak-summary.awk $(SOAK_LOG) || status=1; exit $$status
