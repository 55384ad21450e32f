# The README's two commands: `make demo` and `make test`.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
VERSION  = $(shell sed -n 's/^project.kelvor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
CMAKE_FLAGS ?=

# Debian packages for building and testing; missing ones are installed.
BUILD_PACKAGES = cmake g++ make pkg-config
DEB_PACKAGES   = $(BUILD_PACKAGES) dpkg-dev debhelper
# The file systems a sysop keeps games on, each made, mounted and saved on by
# a test: the tools that make them and their FUSE drivers. The network
# share's test also needs sshd, which it starts on 127.0.0.1 alone; but
# installing openssh-server enables Debian's own sshd for good, so only CI's
# throwaway machine installs it (.ci/run), and elsewhere that test is skipped
# with its reason.
FILESYSTEM_PACKAGES = e2fsprogs xfsprogs btrfs-progs dosfstools fusefat exfatprogs exfat-fuse ntfs-3g \
                      sshfs openssh-client
# A Raspberry Pi's package is cross-built: the compiler, and the target's
# run-time libraries beside the host's (multiarch), where dpkg-shlibdeps
# finds what the program needs; the archive builds them at the host's
# version for these architectures, as multiarch wants.
PI_ARCHS       = arm64 armhf
deb_triple     = $(patsubst $(1):%,%,$(filter $(1):%,arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf amd64:x86_64-linux-gnu))
deb_cross_packages = g++-$(call deb_triple,$(1)) $(foreach p,libc6 libstdc++6 libgcc-s1,$(p):$(1))
# The package's tests build it for each, install it into a scratch root and
# run it (the Pi's under qemu-user), rotate its log and rate its units.
PACKAGE_PACKAGES = $(DEB_PACKAGES) lintian systemd logrotate qemu-user \
                   $(foreach arch,$(PI_ARCHS),$(call deb_cross_packages,$(arch)))
TEST_PACKAGES  = $(PACKAGE_PACKAGES) libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
                 tmux faketime util-linux acl attr man-db mandoc $(FILESYSTEM_PACKAGES)
# The Windows build's cross compilers, and wine to run its tests: the amd64
# wine, called by its own path. The `wine` wrapper picks a 32-bit wine
# first, which on a machine that builds for the Pi is armhf's (armhf is a
# foreign architecture there) and runs nothing of ours.
WINDOWS_PACKAGES = cmake make g++-mingw-w64-x86-64-posix wine64 googletest tmux
WINE       = /usr/lib/wine/wine64
WINESERVER = /usr/lib/wine/wineserver64
# `make test-system`: the booted Debian's image is made with mmdebstrap and
# run under qemu; the other helper is built with the host's C compiler.
SYSTEM_PACKAGES = $(DEB_PACKAGES) qemu-system-x86 mmdebstrap e2fsprogs gcc
# libFuzzer comes with clang: only `make fuzz` needs it.
FUZZ_PACKAGES  = $(BUILD_PACKAGES) clang-16 libclang-rt-16-dev
# `make bench`: the benchmark library, the timer of whole runs and the heap count.
BENCH_PACKAGES = $(BUILD_PACKAGES) libbenchmark-dev hyperfine valgrind

SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)
define install_missing
	@missing=""; for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
endef
# dpkg takes packages of these architectures too (installed only by name).
define add_architectures
	@for arch in $(1); do dpkg --print-foreign-architectures | grep -qx $$arch || $(SUDO) dpkg --add-architecture $$arch; done
endef

.PHONY: all build build-deps deb-deps test-deps fuzz-deps windows-deps bench-deps system-deps test test-sanitize \
        test-windows test-system fuzz \
        demo bench install uninstall deb clean cross-deps test-cross test-cross-all dist dist-check

all: build

# Each installs what is missing of its packages.
build-deps:
	$(call install_missing,$(BUILD_PACKAGES))
deb-deps:
	$(call install_missing,$(DEB_PACKAGES))
test-deps:
	$(call add_architectures,$(PI_ARCHS))
	$(call install_missing,$(TEST_PACKAGES))
fuzz-deps:
	$(call install_missing,$(FUZZ_PACKAGES))
windows-deps:
	$(call install_missing,$(WINDOWS_PACKAGES))
bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))
system-deps:
	$(call install_missing,$(SYSTEM_PACKAGES))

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
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -E '^Package\.'

# The Windows build, made with mingw-w64 and tested under wine in a prefix
# of its own, made before the build lists the tests under it. A wine server
# kept alive across the tests saves each of them the seconds of starting
# one; it goes a minute after the last. One still alive from a run before
# serves as well (wineserver -p then refuses to start a second). Under a
# full machine wine now and then fails a program's start or a directory's
# opening in a test that passes alone (about one run of the suite in four at
# -j15); a failed test is run again, up to three times in all, so only what
# fails every time fails the suite.
WINDOWS_BUILD = $(BUILD)-windows
WINE_ENV = WINEDEBUG=-all WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wineprefix
test-windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_TESTS=ON -DKELVOR_BENCH=OFF
	mkdir -p $(WINDOWS_BUILD)/wineprefix
	-$(WINE_ENV) $(WINESERVER) -p60
	$(WINE_ENV) $(WINE) wineboot --init
	$(WINE_ENV) cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:3

# Each libFuzzer target for FUZZ_SECONDS, from its seed corpus.
FUZZ_BUILD   = $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
fuzz: fuzz-deps
	CC=clang-16 CXX=clang++-16 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_SANITIZE=ON \
	  -DKELVOR_TESTS=OFF -DKELVOR_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Quietly: the build's own words go to a log, shown only when it fails.
DEMO_LOG = $(BUILD)/demo-build.log
demo: build-deps
	@mkdir -p $(BUILD)
	@echo "Building Kelvor in $(BUILD)/ (its log: $(DEMO_LOG))"
	@{ $(MAKE) --no-print-directory $(BUILD)/CMakeCache.txt && \
	   cmake --build $(BUILD) -j $(JOBS) --target kelvor make_demo_games show_last_played; } >$(DEMO_LOG) 2>&1 || \
	 { tail -n 40 $(DEMO_LOG); echo "The build failed: see $(DEMO_LOG)"; exit 1; }
	@sh tools/demo.sh $(BUILD)

# Builds only what it times, in the build of `make test` or of the demo.
bench: bench-deps $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DKELVOR_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target kelvor kelvor-nightly make_demo_games ansi_bench reals_bench
	sh bench/run.sh $(BUILD)

# Under $(DESTDIR) where given, as a package's staging does. The log's
# directory is /var/log/kelvor whatever the prefix: the night's default.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# What `make install` put under PREFIX; the log's directory and the logs in
# it stay.
INSTALLED = bin/kelvor sbin/kelvor-nightly share/man/man1/kelvor.1.gz share/man/man8/kelvor-nightly.8.gz \
            share/doc/kelvor/README.md share/doc/kelvor/changelog.gz share/doc/kelvor/copyright \
            lib/systemd/system/kelvor-nightly@.service lib/systemd/system/kelvor-nightly@.timer
uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED))
	rmdir $(DESTDIR)$(PREFIX)/share/doc/kelvor 2>/dev/null || true
	rmdir $(DESTDIR)$(PREFIX)/lib/systemd/system $(DESTDIR)$(PREFIX)/lib/systemd 2>/dev/null || true

# The Debian package, built by dpkg-buildpackage in a copy of the sources
# (it writes beside the tree it builds and leaves its work in it), for this
# machine or, with DEB_ARCH=arm64 or armhf, cross-built for a Raspberry Pi:
# $(BUILD)/deb/kelvor_$(VERSION)_$(DEB_ARCH).deb, with its .changes and
# .buildinfo.
DEB_ARCH    ?= $(shell dpkg --print-architecture)
DEB_DIR      = $(BUILD)/deb
DEB_TREE     = $(DEB_DIR)/$(DEB_ARCH)/kelvor-$(VERSION)
DEB_SOURCES  = CMakeLists.txt LICENSE README.md cmake debian fuzz man packaging src tools
HOST_ARCH   := $(shell dpkg --print-architecture)
DEB_FILE     = $(DEB_DIR)/kelvor_$(VERSION)_$(DEB_ARCH).deb
DEB_CROSS    = $(if $(filter $(DEB_ARCH),$(HOST_ARCH)),,$(call deb_triple,$(DEB_ARCH)))
deb:
	$(if $(DEB_CROSS),$(call add_architectures,$(DEB_ARCH)))
	$(call install_missing,$(DEB_PACKAGES) $(if $(DEB_CROSS),$(call deb_cross_packages,$(DEB_ARCH))))
	rm -rf $(DEB_DIR)/$(DEB_ARCH) && mkdir -p $(DEB_TREE)
	cp -R $(DEB_SOURCES) $(DEB_TREE)/
	cd $(DEB_TREE) && DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)" \
	  $(if $(DEB_CROSS),CC=$(DEB_CROSS)-gcc CXX=$(DEB_CROSS)-g++) dpkg-buildpackage -us -uc -b $(if $(DEB_CROSS),-a$(DEB_ARCH))
	mv $(addprefix $(DEB_DIR)/$(DEB_ARCH)/kelvor,_$(VERSION)_$(DEB_ARCH).deb _$(VERSION)_$(DEB_ARCH).changes \
	     _$(VERSION)_$(DEB_ARCH).buildinfo -dbgsym_$(VERSION)_$(DEB_ARCH).deb) $(DEB_DIR)/
	rm -rf $(DEB_DIR)/$(DEB_ARCH)

# The package of `make deb`, made again only when a file it is built from
# changed since: the package tests of `make test` leave this machine's.
$(DEB_FILE): $(shell find $(DEB_SOURCES) -type f 2>/dev/null)
	$(MAKE) --no-print-directory deb

# The package and the programs of the build, checked inside a Debian 12
# booted under qemu (tests/system/run.sh): its image is kept in
# /var/cache/kelvor-system, outside any clone; the console log, the checks'
# words and a failed check's journal in $(BUILD)-system/. CHECKS='a b' runs
# only the checks named (after the package's install), in one boot.
CHECKS ?=
test-system: system-deps $(DEB_FILE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target make_demo_games show_last_played
	sh tests/system/run.sh $(BUILD) $(BUILD)-system '$(CHECKS)'

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(BUILD)-cross $(BUILD)-dist $(BUILD)-system demo dist

# ---- Cross targets: the Debian cross compilers, the target's programs run
# under qemu-user (no binfmt_misc needed). `make test-cross TARGET=triple`.
CROSS_TARGETS = aarch64-linux-gnu arm-linux-gnueabihf s390x-linux-gnu
TARGET       ?= aarch64-linux-gnu
CROSS_BUILD   = $(BUILD)-cross/$(TARGET)
# The target's test libraries, unpacked from its Debian packages (see
# cmake/toolchains/linux-cross.cmake); libfaketime may be missing.
CROSS_ROOT    = $(BUILD)-cross/$(TARGET)-root
deb_arch      = $(word 2,$(subst :, ,$(filter $(1):%,aarch64-linux-gnu:arm64 arm-linux-gnueabihf:armhf \
                  s390x-linux-gnu:s390x x86_64-linux-gnu:amd64)))
CROSS_PACKAGES = $(BUILD_PACKAGES) g++-$(TARGET) qemu-user googletest tmux util-linux
TARGET_LIBRARIES = libvterm0 libvterm-dev libfaketime

cross-deps:
	$(call install_missing,$(CROSS_PACKAGES))

$(CROSS_ROOT)/.unpacked:
	rm -rf $(CROSS_ROOT) && mkdir -p $(CROSS_ROOT)/debs
	@cd $(CROSS_ROOT)/debs && dpkg --print-foreign-architectures | grep -qx $(call deb_arch,$(TARGET)) || \
	  { $(SUDO) dpkg --add-architecture $(call deb_arch,$(TARGET)) && $(SUDO) apt-get update -qq; }; \
	for p in $(TARGET_LIBRARIES); do \
	  apt-get download -q $$p:$(call deb_arch,$(TARGET)) 2>/dev/null || \
	  { $(SUDO) apt-get update -qq; apt-get download -q $$p:$(call deb_arch,$(TARGET)); } || \
	  echo "$$p: none for $(TARGET); the tests that need it are skipped"; \
	done; \
	for deb in *.deb; do dpkg-deb -x $$deb $(abspath $(CROSS_ROOT)); done
	touch $@

test-cross: cross-deps $(CROSS_ROOT)/.unpacked
	cmake -S . -B $(CROSS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$(TARGET).cmake \
	  -DKELVOR_TARGET_ROOT=$(abspath $(CROSS_ROOT)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVOR_TESTS=ON -DKELVOR_BENCH=OFF
	cmake --build $(CROSS_BUILD) -j $(JOBS)
	ctest --test-dir $(CROSS_BUILD) --output-on-failure -j $(JOBS) --timeout 300
	@ctest --test-dir $(CROSS_BUILD) -R '^Proof\.' -V | grep 'proof digest'

test-cross-all:
	for target in $(CROSS_TARGETS); do $(MAKE) test-cross TARGET=$$target || exit 1; done

# ---- Release binaries in dist/: kelvor and kelvor-nightly, stripped, for
# each target, with libstdc++ and libgcc linked in (glibc stays shared), so
# that one file runs on any distribution of its architecture; and SHA256SUMS
# of them all. Windows's is a zip whose top is what a sysop unzips into the
# programs' folder (C:\BBS\KELVOR): kelvor.exe, kelvor-nightly.exe, which
# runs the kelvor.exe beside it, and the licence with CR LF line ends.
DIST_BUILD   = $(BUILD)-dist
# triple:name of each Linux release; the host's needs no toolchain file.
DIST_LINUX   = x86_64-linux-gnu:x86_64 aarch64-linux-gnu:arm64 arm-linux-gnueabihf:armhf
WINDOWS_TOOLCHAIN = cmake/toolchains/x86_64-w64-mingw32.cmake
DIST_WINE_ENV = WINEDEBUG=-all WINEPREFIX=$(abspath $(DIST_BUILD))/wineprefix
WINDOWS_DIST = kelvor-$(VERSION)-windows-x86_64
# The zip's top, as unzipped into the programs' folder.
WINDOWS_ZIPPED = kelvor.exe kelvor-nightly.exe LICENSE.txt
DIST_PACKAGES = $(BUILD_PACKAGES) binutils $(foreach t,aarch64-linux-gnu arm-linux-gnueabihf,g++-$(t)) qemu-user \
                g++-mingw-w64-x86-64-posix wine64

# $(1) triple, $(2) toolchain file or nothing, $(3) strip program, $(4) each
# program's name in dist/, with % for kelvor or kelvor-nightly
define dist_binary
	cmake -S . -B $(DIST_BUILD)/$(1) $(if $(2),-DCMAKE_TOOLCHAIN_FILE=$(2)) -DCMAKE_BUILD_TYPE=Release \
	  -DKELVOR_TESTS=OFF -DKELVOR_BENCH=OFF -DKELVOR_STATIC_RUNTIME=ON
	cmake --build $(DIST_BUILD)/$(1) -j $(JOBS) --target kelvor kelvor-nightly
	$(3) -o dist/$(subst %,kelvor,$(4)) $(DIST_BUILD)/$(1)/kelvor$(if $(findstring windows,$(4)),.exe)
	$(3) -o dist/$(subst %,kelvor-nightly,$(4)) $(DIST_BUILD)/$(1)/kelvor-nightly$(if $(findstring windows,$(4)),.exe)

endef

dist:
	$(call install_missing,$(DIST_PACKAGES))
	rm -rf dist && mkdir dist
	$(call dist_binary,x86_64-linux-gnu,,strip,%-$(VERSION)-linux-x86_64)
	$(call dist_binary,aarch64-linux-gnu,cmake/toolchains/aarch64-linux-gnu.cmake,aarch64-linux-gnu-strip,%-$(VERSION)-linux-arm64)
	$(call dist_binary,arm-linux-gnueabihf,cmake/toolchains/arm-linux-gnueabihf.cmake,arm-linux-gnueabihf-strip,%-$(VERSION)-linux-armhf)
	mkdir dist/$(WINDOWS_DIST)
	$(call dist_binary,x86_64-w64-mingw32,$(WINDOWS_TOOLCHAIN),x86_64-w64-mingw32-strip,$(WINDOWS_DIST)/%.exe)
	sed 's/\r*$$/\r/' LICENSE > dist/$(WINDOWS_DIST)/LICENSE.txt
	cd dist/$(WINDOWS_DIST) && cmake -E tar cf ../$(WINDOWS_DIST).zip --format=zip $(WINDOWS_ZIPPED)
	rm -r dist/$(WINDOWS_DIST)
	cp LICENSE dist/
	cd dist && sha256sum kelvor-* > SHA256SUMS

# Each Linux release program runs (under its emulator) and needs no shared
# libstdc++ or libgcc; the sums match; the zip's top is its three files, and
# its kelvor-nightly.exe runs its kelvor.exe.
dist-check: dist
	cd dist && sha256sum -c SHA256SUMS
	@for entry in $(DIST_LINUX); do \
	  triple=$${entry%%:*}; \
	  case $$triple in x86_64-*) run="";; aarch64-*) run="qemu-aarch64 -L /usr/$$triple";; \
	    arm-*) run="qemu-arm -L /usr/$$triple";; esac; \
	  for program in "kelvor:Kelvor v$(VERSION) by Ashdown" "kelvor-nightly:kelvor-nightly (Kelvor) $(VERSION)"; do \
	    file=dist/$${program%%:*}-$(VERSION)-linux-$${entry##*:}; \
	    if readelf -d $$file | grep -E 'NEEDED.*(libstdc\+\+|libgcc_s)'; then echo "$$file: shared C++ run-time"; exit 1; fi; \
	    banner=$$($$run $$file --version 2>&1) || { echo "$$file --version failed: $$banner"; exit 1; }; \
	    [ "$$(printf '%s' "$$banner" | tr -d '\r')" = "$${program#*:}" ] || \
	      { echo "$$file --version said: $$banner"; exit 1; }; \
	    echo "$$file: runs, $$(readelf -d $$file | grep -c NEEDED) shared libraries, none of C++"; \
	  done; \
	done
	@mkdir -p $(DIST_BUILD)/wineprefix && $(DIST_WINE_ENV) $(WINE) wineboot --init >/dev/null 2>&1
	@rm -rf $(DIST_BUILD)/unzipped && mkdir $(DIST_BUILD)/unzipped && \
	  cd $(DIST_BUILD)/unzipped && cmake -E tar xf $(abspath dist/$(WINDOWS_DIST).zip)
	@top=$$(cd $(DIST_BUILD)/unzipped && ls | sort | tr '\n' ' '); \
	[ "$$top" = "$$(printf '%s\n' $(WINDOWS_ZIPPED) | sort | tr '\n' ' ')" ] || \
	  { echo "$(WINDOWS_DIST).zip: its top holds $$top"; exit 1; }
	@for program in "kelvor:Kelvor v$(VERSION) by Ashdown" "kelvor-nightly:kelvor-nightly (Kelvor) $(VERSION)"; do \
	  exe=$(DIST_BUILD)/unzipped/$${program%%:*}.exe; \
	  dlls=$$(x86_64-w64-mingw32-objdump -p $$exe | sed -n 's/^\tDLL Name: //p' | tr '\n' ' '); \
	  if printf '%s' "$$dlls" | grep -qiE 'libstdc|libgcc|libwinpthread'; then echo "$$exe: needs $$dlls"; exit 1; fi; \
	  banner=$$($(DIST_WINE_ENV) $(WINE) $$exe --version 2>&1) || { echo "$$exe --version failed: $$banner"; exit 1; }; \
	  [ "$$(printf '%s' "$$banner" | tr -d '\r')" = "$${program#*:}" ] || \
	    { echo "$$exe --version said: $$banner"; exit 1; }; \
	  echo "$$exe: runs under wine, needs only $$dlls"; \
	done
	@# The zip's night runs the zip's kelvor.exe: kelvor's own "no game here"
	@# ends the night of an empty folder 66, its banner in the log.
	@folder=$(abspath $(DIST_BUILD))/unzipped; mkdir $$folder/games; \
	said=$$(cd $$folder && $(DIST_WINE_ENV) $(WINE) ./kelvor-nightly.exe games - 2>&1); status=$$?; \
	{ [ $$status = 66 ] && printf '%s' "$$said" | grep -q 'Kelvor v$(VERSION) by Ashdown' && \
	  printf '%s' "$$said" | grep -q '^kelvor-nightly: no game found'; } || \
	  { echo "$(WINDOWS_DIST).zip: its kelvor-nightly.exe ended $$status: $$said"; exit 1; }; \
	echo "$(WINDOWS_DIST).zip: its kelvor-nightly.exe runs its kelvor.exe"
