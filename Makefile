# make run:  installs what is missing, builds and starts the application.
# make test: installs what is missing, builds with the sanitizers and runs every test.
JOBS ?= $(shell nproc)
# ccache (when installed) shares its cache between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# A new build folder is made with Ninja (when installed), which starts a target's sources as soon
# as what they include exists; a folder keeps the generator it was made with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja),-G Ninja))

.PHONY: deps deps-test run test bench build syntax-check

# What the program needs to build and run; the tests and benchmarks need more.
deps:
	@bash scripts/install-deps.sh run

deps-test:
	@bash scripts/install-deps.sh test

# The program is optimised and keeps line tables only (-g1): enough for a backtrace to name
# functions and lines, at a fraction of the compile time of full debug information.
build: deps
	cmake -S . -B build $(call generator,build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DFONDO_TESTS=OFF -DFONDO_BENCH=OFF
	cmake --build build -j $(JOBS) --target fondofijo fondofijo-usuario

run: build
	./build/src/app/fondofijo

# The test build is compiled by clang, in a third of the time GCC takes over the same sources with
# both sanitizers; its AddressSanitizer also finds a use of a stack frame after its function has
# returned. It keeps line tables only (-g1): all the sanitizers' reports need, at a fraction of the
# time and size of full debug information. It is not optimised (-O0): with both sanitizers
# instrumenting every function, optimising doubles the compile time and the tests run no faster.
# The program itself is built by GCC (`make run`, `make bench`), so the syntax check then runs
# GCC over the product's sources. The benchmarks are built by `make bench` alone.
test: deps-test
	cmake -S . -B build-test $(call generator,build-test) -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O0" -DFONDO_SANITIZE=ON -DFONDO_BENCH=OFF
	cmake --build build-test -j $(JOBS)
	python3 scripts/syntax-check.py build-test -j $(JOBS)
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps-test
	cmake -S . -B build-bench $(call generator,build-bench) -DCMAKE_BUILD_TYPE=Release -DFONDO_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@bash scripts/run-benchmarks.sh build-bench

# The sources also compile with the other compiler: a syntax-only pass with -Werror over the
# batches of the test build's libraries, run by GCC over a clang build (a minute or two with two
# jobs); `make test` runs it before the tests.
syntax-check: deps-test
	python3 scripts/syntax-check.py build-test -j $(JOBS)
