# Set-up, build and tests on Debian 12. `make run` and `make test` install the
# Debian packages they need when they are missing (apt-get as root, else sudo).

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

BUILD_PACKAGES := build-essential cmake pkg-config gettext libsdl2-dev libpng-dev libvterm-dev \
                  libx11-dev libxext-dev libxtst-dev \
                  libgtest-dev libgmock-dev libbenchmark-dev
TEST_PACKAGES := clang-format clang libclang-rt-14-dev xvfb xauth desktop-file-utils groff-base \
                 python3 xdotool openbox x11-utils
# `make deb` (and the install test, which makes the package): CPack finds the
# programs' library dependencies with `file` and dpkg-shlibdeps.
DEB_PACKAGES := file
# The peers that bench/peer_compare.sh measures beside the program.
BENCH_PACKAGES := grafx2 mtpaint

.PHONY: run test build deps test-deps unit sanitize fuzz bench clean install uninstall deb \
        screenshots icons

run: deps build
	./$(BUILD_DIR)/pela

test: deps test-deps build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) sanitize
	$(MAKE) fuzz

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELA_WERROR=ON
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DPELA_WERROR=ON -DPELA_SANITIZE=ON -DPELA_SDL=OFF
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j$(JOBS)

# libFuzzer targets for the file readers, each run for a bounded time.
fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELA_FUZZ=ON -DPELA_SDL=OFF
	cmake --build $(FUZZ_DIR) -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run_fuzzers.sh $(FUZZ_DIR)

bench: deps test-deps build
	@bash scripts/install_packages.sh $(BENCH_PACKAGES)
	bash bench/run_benchmarks.sh $(BUILD_DIR)

# Installs the programs, menu entry, icon and man pages under PREFIX (inside
# DESTDIR when given); uninstall removes what the last install recorded. The
# record is a copy of CMake's install_manifest.txt, which every cpack run
# (make deb, the install test) rewrites with the package's own /usr paths.
INSTALL_RECORD ?= $(BUILD_DIR)/pela-installed-files.txt

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	cp $(BUILD_DIR)/install_manifest.txt "$(INSTALL_RECORD)"

# An install made before the record existed is found in CMake's manifest.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(if $(wildcard $(INSTALL_RECORD)),$(INSTALL_RECORD),$(BUILD_DIR)/install_manifest.txt)" \
		-P cmake/uninstall.cmake

# A Debian package of the same files (installs to /usr), in $(BUILD_DIR).
deb: deps build
	@bash scripts/install_packages.sh $(DEB_PACKAGES)
	cd $(BUILD_DIR) && cpack -G DEB
	@ls $(BUILD_DIR)/pela_*.deb

# The README's screenshots and the icon are drawn by the program itself.
screenshots: build
	bash doc/screenshots/make_screenshots.sh $(BUILD_DIR)/pela-headless
	bash doc/screenshots/make_doll_screenshots.sh $(BUILD_DIR)/pela-headless

icons: build
	python3 doc/icon/make_icons.py $(BUILD_DIR)/pela-headless

deps:
	@bash scripts/install_packages.sh $(BUILD_PACKAGES)

test-deps:
	@bash scripts/install_packages.sh $(TEST_PACKAGES) $(DEB_PACKAGES)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
