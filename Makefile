BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps build test run format check-format clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@scripts/with-postgres.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@scripts/check-format.sh

run: build
	@scripts/run-demo.sh $(BUILD)

format:
	@find src tools tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

check-format: deps
	@scripts/check-format.sh

clean:
	@rm -rf $(BUILD)
