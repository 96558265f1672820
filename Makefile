# Thin wrapper over CMake: make, make run, make test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j$(JOBS)

PREFIX ?= /usr/local
DESTDIR ?=
BENCH_BUILD ?= build-bench
BENCH_RUNS ?= 15
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60

.PHONY: all run test install uninstall deb bench fuzz clean

# Building and running need only what they use; the test libraries are
# looked for by make test, bench and fuzz.
all:
	@tools/deps build
	cmake -S . -B $(BUILD) -DGW_REQUIRE_TESTS=OFF
	cmake --build $(BUILD) -j$(JOBS) --target gatewrangler

# The user host file is a copy under build/, so that what the program
# writes never changes a tracked file.
run: all
	@test -f $(BUILD)/user-hosts || cp examples/user-hosts $(BUILD)/user-hosts
	./$(BUILD)/gatewrangler examples/hosts $(BUILD)/user-hosts examples/help

test:
	@tools/deps test
	cmake -S . -B $(BUILD) -DGW_REQUIRE_TESTS=ON
	cmake --build $(BUILD) -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DGW_SANITIZE=ON -DGW_REQUIRE_TESTS=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS)
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

# What install puts in place, and uninstall takes away again.
INSTALLED = bin/gatewrangler share/gatewrangler/help share/man/man1/gatewrangler.1 \
	share/doc/gatewrangler/examples/hosts share/doc/gatewrangler/examples/user-hosts \
	share/doc/gatewrangler/config.example \
	share/bash-completion/completions/gatewrangler \
	$(if $(filter /usr,$(PREFIX)),share/zsh/vendor-completions,share/zsh/site-functions)/_gatewrangler
OWN_DIRS = share/gatewrangler share/doc/gatewrangler/examples share/doc/gatewrangler

install:
	@test -f $(BUILD)/CMakeCache.txt || $(MAKE) all
	cmake --build $(BUILD) -j$(JOBS) --target gatewrangler
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED))
	-rmdir $(addprefix "$(DESTDIR)$(PREFIX)"/,$(OWN_DIRS)) 2>/dev/null

# A Debian package of what install puts under /usr, in $(BUILD); its path
# is the last line printed.
deb:
	@test -f $(BUILD)/CMakeCache.txt || $(MAKE) all
	cmake --build $(BUILD) -j$(JOBS) --target gatewrangler
	@tools/mkdeb $(BUILD)

# Benchmarks, not tests: a table of medians on stdout and in $(BENCH_BUILD)/results.md.
bench:
	@tools/deps bench
	cmake -S bench -B $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) -j$(JOBS)
	$(BENCH_BUILD)/gwbench --runs $(BENCH_RUNS) --out $(BENCH_BUILD)/results.md
	$(BENCH_BUILD)/gwsessions --runs $(BENCH_RUNS) --out $(BENCH_BUILD)/results.md

# Every fuzz target for FUZZ_TIME seconds; fails on any finding.
fuzz:
	@tools/deps fuzz
	cmake -S fuzz -B $(FUZZ_BUILD)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
