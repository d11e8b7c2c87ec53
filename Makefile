# Thin wrapper over CMake: `make run`, `make test`, `make bench`, `make fuzz`, `make package`.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
CASH_HOME ?= $(CURDIR)/var
export CASH_HOME

.PHONY: all deps configure build run test bench fuzz demo-db clean package

all: build

deps:
	bash scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# A small demo database in var/ (made once), then the terminal.
demo-db: build
	@mkdir -p $(CASH_HOME)
	@if [ ! -f $(CASH_HOME)/LORVANTA.FDB ]; then \
	    $(BUILD_DIR)/tools/cash-admin/cash-admin create-db $(CASH_HOME)/LORVANTA.FDB && \
	    ($(BUILD_DIR)/tools/cash-admin/cash-admin demo-data $(CASH_HOME)/LORVANTA.FDB --lots 300 || \
	     (rm -f $(CASH_HOME)/LORVANTA.FDB; false)); \
	fi

run: demo-db
	$(BUILD_DIR)/src/app/cash

test: build
	bash scripts/test.sh $(BUILD_DIR)

# The Debian package (CPack) in $(BUILD_DIR), then its check: files, Depends, lintian.
package: build
	rm -f $(BUILD_DIR)/cash_*.deb
	cmake --build $(BUILD_DIR) --target package
	bash scripts/check-package.sh $(BUILD_DIR)/cash_*.deb

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCASH_BUILD_BENCH=ON -DCASH_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	bash scripts/bench.sh $(BENCH_DIR)

# libFuzzer harnesses built with clang (ASan, UBSan), each run FUZZ_SECONDS.
fuzz:
	bash scripts/deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCASH_BUILD_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh $(FUZZ_DIR)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(FUZZ_DIR)
