# Entry points; CMake does the building. Every target first installs what is missing.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILDS := native native-asan win32 win64
FUZZ_SECONDS ?= 60


.PHONY: all setup demo test bench dist fuzz timed-reads $(BUILDS) $(addprefix test-,$(BUILDS)) clean

all: $(BUILDS)

setup:
	@bash tools/setup.sh

$(BUILDS): setup
	@cmake --preset $@ >/dev/null
	@cmake --build --preset $@ -j $(JOBS)

$(addprefix test-,$(BUILDS)): test-%: %
	@ctest --preset $* -j $(JOBS)

# Every build's tests; all three run even when one fails, and the result says if any did.
test: setup
	@status=0; for b in $(BUILDS); do $(MAKE) --no-print-directory test-$$b || status=1; done; \
	 if [ $$status = 0 ]; then echo "all builds' tests passed"; else echo "some tests failed"; fi; \
	 exit $$status

# Builds only what it shows, quietly.
demo: setup
	@JOBS=$(JOBS) bash tools/demo.sh win32

# The release zips of both Windows builds, with their SHA256SUMS, in dist/.
dist: win32 win64
	@bash tools/dist.sh dist build/win32 build/win64

# The library's own code over the simulated platform (optimised), then the real DLLs
# under Wine against virtual devices. ZHID_BENCH_PEER_DIR=DIR adds a peer library's open
# by identifiers and its feature report pair (its windows/hid.c and hidapi/hidapi.h) to
# the figures; hidapi 0.10.1 runs under Wine 8, later versions want configuration
# manager calls it lacks.
ZHID_BENCH_PEER_DIR ?=
bench: setup win32 win64
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@build/bench/bin/zhid_bench
	@for b in win32 win64; do \
	   cmake --preset $$b -DZHID_BENCH_PEER_DIR=$(ZHID_BENCH_PEER_DIR) >/dev/null && \
	   cmake --build --preset $$b --target zhid_dll_bench -j $(JOBS) && \
	   bash bench/dll/run.sh $$b build/$$b || exit 1; \
	 done

# The fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=600), from the seed corpus into
# build/fuzz-corpus; findings land in build/fuzz-findings.
fuzz: native-asan
	@bash fuzz/run.sh build/native-asan/bin/zhid_fuzz $(FUZZ_SECONDS)

# One minute of 1 ms timed reads with reports at random intervals on each DLL (the short
# form is part of make test): the peak thread count and the reports delivered, printed.
TIMED_READ_SECONDS ?= 60
timed-reads: setup win32 win64
	@for b in win32 win64; do \
	   ZHID_TIMED_READ_SECONDS=$(TIMED_READ_SECONDS) GTEST_FILTER='TimedReads.*' \
	     ctest --preset $$b -R '^e2e_threads$$' -V | grep -E '^[0-9]+: (timed reads|\[  (PASSED|FAILED)  \])' \
	     || exit 1; \
	 done

clean:
	rm -rf build dist
