# The two commands of the README. Both install what is missing first (as root on Debian 12).
BUILD   ?= build
WINBLD  := $(BUILD)/win
NATBLD  := $(BUILD)/native
JOBS    ?= $(shell nproc)
GUI     ?= 0

.PHONY: demo test dist build bootstrap native clean layers

bootstrap:
	@bash tools/bootstrap.sh

$(WINBLD)/Makefile:
	cmake -S . -B $(WINBLD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(NATBLD)/Makefile:
	CC=clang CXX=clang++ cmake -S native -B $(NATBLD) -DCMAKE_BUILD_TYPE=Debug

# The includes of src/ go down the layer map of src/README.md.
layers: bootstrap
	python3 tools/check-layers

build: bootstrap $(WINBLD)/Makefile
	cmake --build $(WINBLD) -j $(JOBS)

native: bootstrap $(NATBLD)/Makefile
	cmake --build $(NATBLD) -j $(JOBS)

# Checks the layers, builds everything and runs every test: the native sanitizer build and fuzzers, then the
# tests under Wine.
test: layers build native
	cd $(NATBLD) && ctest --output-on-failure -j $(JOBS)
	cd $(WINBLD) && ctest --output-on-failure -j $(JOBS)

# Builds and runs the sample product (GUI=1 also runs the interactive wizard under Xvfb with screenshots).
demo: build
	@bash tools/demo.sh $(WINBLD) $(GUI)

# Builds, then writes the sample's CD image with stripped programs and modules (debug information in
# separate files beside it) and checks their sizes.
dist: build
	@bash tools/dist.sh $(WINBLD)

clean:
	rm -rf $(BUILD)
