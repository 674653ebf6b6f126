BUILD ?= build
JOBS  ?= $(shell nproc)

# What `make run` needs: the program (with the gift-card stand-in it loads)
# and the tool that makes the demo database. The tests and benchmarks, most of
# a first build, wait for `make build` or `make test`.
RUN_TARGETS = timeclock BalanceLinkXE2 cvn-dbsetup

.PHONY: all deps configure build build-run test sanitize run format check-format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

# Under CI (CI=true) the sanitized suite runs too, so a leak or an overflow
# stops a landing; locally it is `make sanitize`, for its build takes minutes.
test: build
	@scripts/with-postgres.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@scripts/check-format.sh
	@scripts/check-house-rules.py
ifeq ($(CI),true)
	@$(MAKE) --no-print-directory sanitize
endif

# The whole suite built with AddressSanitizer and UBSan in its own folder, run
# beside its own PostgreSQL; any report (leaks included) fails the test that
# caused it. Leaks of libraries we do not write are suppressed in
# scripts/lsan-suppressions.txt, ours never. The plain build holds the line on
# warnings: the sanitizers' instrumentation makes the compiler see
# uninitialised values that are not there.
SANITIZE_BUILD ?= build-asan
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo --compile-no-warning-as-error \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/with-postgres.sh ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

run: build-run
	@scripts/run-demo.sh $(BUILD)

format:
	@find src tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

check-format: deps
	@scripts/check-format.sh

clean:
	@rm -rf $(BUILD)
