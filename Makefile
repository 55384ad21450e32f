# The README's two commands: `make demo` and `make test`.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# Debian packages for building and testing; missing ones are installed.
BUILD_PACKAGES = cmake g++ make pkg-config
DEB_PACKAGES   = $(BUILD_PACKAGES) dpkg-dev
TEST_PACKAGES  = $(DEB_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
                 tmux faketime util-linux acl attr man-db mandoc
# The Windows build's cross compilers, and wine to run its tests.
WINDOWS_PACKAGES = cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest
# libFuzzer comes with clang: only `make fuzz` needs it.
FUZZ_PACKAGES  = $(BUILD_PACKAGES) clang-16 libclang-rt-16-dev

SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: all build build-deps deb-deps test-deps fuzz-deps windows-deps test test-sanitize test-windows fuzz \
        demo bench install uninstall deb clean

all: build

# `make NAME-deps` installs what is missing of NAME_PACKAGES.
build-deps deb-deps test-deps fuzz-deps windows-deps: %-deps:
	$(call install_missing,$($(shell echo $* | tr a-z A-Z)_PACKAGES))

# The demo needs only a compiler: a first configuration leaves the tests out;
# `make test` turns them on.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_TESTS=OFF -DKELVOR_BENCH=OFF $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: test-deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_TESTS=ON -DKELVOR_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# The preloaded fault shim cannot come before the sanitizer's runtime.
SANITIZE_BUILD = $(BUILD)-sanitize
test-sanitize: test-deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_SANITIZE=ON -DKELVOR_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The Windows build, made with mingw-w64 and tested under wine in a prefix
# of its own, made before the build lists the tests under it. A wine server
# kept alive across the tests saves each of them the seconds of starting
# one; it goes a minute after the last.
WINDOWS_BUILD = $(BUILD)-windows
WINE_ENV = WINEDEBUG=-all WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix
test-windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_TESTS=ON -DKELVOR_BENCH=OFF
	mkdir -p $(WINDOWS_BUILD)/wineprefix
	$(WINE_ENV) wineserver -p60
	$(WINE_ENV) wine wineboot --init
	$(WINE_ENV) cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS, from its seed corpus.
FUZZ_BUILD   = $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
fuzz: fuzz-deps
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_SANITIZE=ON \
	  -DKELVOR_TESTS=OFF -DKELVOR_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: build-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target kelvor make_demo_games
	sh tools/demo.sh $(BUILD)

bench: test
	sh bench/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# What `make install` put under PREFIX.
INSTALLED = bin/kelvor share/man/man1/kelvor.1.gz share/doc/kelvor/README.md share/doc/kelvor/changelog.gz \
            share/doc/kelvor/examples/kelvor-nightly
uninstall:
	rm -f $(addprefix $(PREFIX)/,$(INSTALLED))
	rmdir $(PREFIX)/share/doc/kelvor/examples $(PREFIX)/share/doc/kelvor 2>/dev/null || true

deb: deb-deps build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) demo
