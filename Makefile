# make run   — install what is missing, build, start the program
# make test  — install what is missing, build, run every test
# make package — build the Debian package quorvane_VERSION_amd64.deb in $(BUILD) and check it with lintian
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench package package-check clean

all: build

deps:
	@./scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	@./scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

# The package needs the programs, their files and the packaging tools, not the tests.
package: configure
	@./scripts/package-deps.sh
	cmake --build $(BUILD) --target qv_package_files
	rm -f $(BUILD)/quorvane_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/quorvane_*_amd64.deb

# Installs the package into a fresh Debian 12 root and runs it there (downloads a base system).
package-check: package
	@./scripts/package-deps.sh check
	./scripts/package-check.sh $(BUILD)/quorvane_*_amd64.deb

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BUILD)-bench
	./scripts/bench.sh $(BUILD)-bench

clean:
	rm -rf $(BUILD) $(BUILD)-bench
