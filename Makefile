# The two commands of the README: `make run` and `make check`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run check build deps bench clean

deps:
	@scripts/setup-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/app/velmoran $(ARGS)

check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*_bench; do $$b; done

clean:
	@rm -rf $(BUILD)
