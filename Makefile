# Thin wrapper over CMake: make, make run, make test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS ?= --output-on-failure -j$(JOBS)

.PHONY: all run test clean

all:
	@tools/deps build
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS) --target gatewrangler

# The user host file is a copy under build/, so that what the program
# writes never changes a tracked file.
run: all
	@test -f $(BUILD)/user-hosts || cp examples/user-hosts $(BUILD)/user-hosts
	./$(BUILD)/gatewrangler examples/hosts $(BUILD)/user-hosts examples/help

test:
	@tools/deps test
	cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DGW_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) $(CTEST_FLAGS)
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
