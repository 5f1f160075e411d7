# Entry points; CMake does the building. Every target first installs what is missing.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILDS := native win32 win64


.PHONY: all setup demo test bench dist $(BUILDS) $(addprefix test-,$(BUILDS)) clean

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

bench: native
	@build/native/bin/zhid_bench

clean:
	rm -rf build dist
