# Everything a fresh Debian 12 machine needs: `make run` and `make test` install what is
# missing, configure, build and go.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# ccache, where installed, lets several checkouts of the tree share their compiled objects.
CCACHE := $(shell command -v ccache 2> /dev/null)
export CCACHE_BASEDIR ?= $(abspath ..)
CMAKE_CONFIGURE = cmake -S . -G "Unix Makefiles" -Wno-dev $(if $(CCACHE),-DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))

.PHONY: all deps test format-check test-native test-windows run install package package-check bench bench-windows fuzz screenshots screenshots-windows windows-package format clean

all: test

deps:
	@scripts/install-deps.sh

# Warnings are errors and every native test runs under AddressSanitizer and UBSan; the
# Qt-free parts are also cross-built for Windows and tested under Wine.
test: format-check test-native test-windows

# Unformatted code fails the build, with the formatter the install script pins.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run -Werror

test-native: deps
	$(CMAKE_CONFIGURE) -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DKVX_WERROR=ON -DKVX_SANITIZE=ON
	cmake --build $(BUILD)/test -j$(JOBS)
	cd $(BUILD)/test && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		ctest --output-on-failure --timeout 600 -j$(JOBS)

test-windows: deps
	JOBS=$(JOBS) scripts/test-windows.sh $(BUILD)/windows

# A build folder is configured once; later builds re-run CMake by themselves when a
# CMakeLists.txt changes.
run: deps
	@[ -f $(BUILD)/run/CMakeCache.txt ] || \
		$(CMAKE_CONFIGURE) -B $(BUILD)/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVX_BUILD_TESTS=OFF
	cmake --build $(BUILD)/run -j$(JOBS)
	@if [ -x $(BUILD)/run/src/app/kvx_importer ]; then \
		$(BUILD)/run/src/app/kvx_importer $(BUILD)/run/assets/sample.pst \
			$$(ls $(BUILD)/run/assets/sample-*.pst 2> /dev/null); \
	else \
		echo "The wizard is not built yet: nothing to run."; exit 1; \
	fi

# Installed copies and the Debian package come from a Release build with Debian's hardening
# flags. `make install PREFIX=$HOME/.local` needs no root; DESTDIR is honoured.
PREFIX ?= /usr/local
PKG_FLAGS := -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2
$(BUILD)/pkg/CMakeCache.txt:
	$(CMAKE_CONFIGURE) -B $(BUILD)/pkg -DCMAKE_BUILD_TYPE=Release -DKVX_BUILD_TESTS=OFF \
		"-DCMAKE_C_FLAGS=$(PKG_FLAGS)" "-DCMAKE_CXX_FLAGS=$(PKG_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now"

install: $(BUILD)/pkg/CMakeCache.txt
	cmake --build $(BUILD)/pkg -j$(JOBS)
	cmake --install $(BUILD)/pkg --prefix "$(PREFIX)"

package: deps $(BUILD)/pkg/CMakeCache.txt
	cmake --build $(BUILD)/pkg -j$(JOBS)
	rm -rf $(BUILD)/pkg/package
	cd $(BUILD)/pkg && cpack -G DEB -B package
	@ls $(BUILD)/pkg/package/*.deb

# Installs the package on this machine for real, runs the installed programs, removes it.
package-check: package
	scripts/package-check.sh $(BUILD)/pkg/package/*.deb $(BUILD)/pkg/assets/sample.pst

bench: deps
	$(CMAKE_CONFIGURE) -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DKVX_BUILD_TESTS=OFF -DKVX_BUILD_BENCH=ON
	cmake --build $(BUILD)/bench -j$(JOBS)
	@for b in $(BUILD)/bench/bench/*_bench; do [ -x "$$b" ] && "$$b"; done; true
	@$(MAKE) --no-print-directory bench-windows

# The Win32 window's benchmark, cross-built and run under Wine; ICU and libcsv for mingw come
# from the Windows test build's folder.
bench-windows: deps
	JOBS=$(JOBS) scripts/bench-windows.sh $(BUILD)/windows-bench $(BUILD)/windows

# The card readers (fuzz-cards), the contacts reader, then the data-file reader, seeded
# with the shared real files (where present) and stores written from the sample description.
fuzz: deps fuzz-cards
	CC=clang CXX=clang++ $(CMAKE_CONFIGURE) -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKVX_BUILD_FUZZ=ON -DKVX_WITH_GUI=OFF -DKVX_BUILD_TESTS=ON
	cmake --build $(BUILD)/fuzz -j$(JOBS) --target fuzz_reader fuzz_pst_reader kvx-pstwrite
	mkdir -p $(BUILD)/fuzz/corpus $(BUILD)/fuzz/pst-corpus $(BUILD)/fuzz/pst-seeds
	$(BUILD)/fuzz/tests/fuzz/fuzz_reader -max_total_time=$(FUZZ_SECONDS) -max_len=200000 -rss_limit_mb=2048 -timeout=10 \
		$(BUILD)/fuzz/corpus tests/fuzz/corpus
	$(BUILD)/fuzz/tools/pstwriter/kvx-pstwrite assets/sample.store $(BUILD)/fuzz/pst-seeds/sample.pst > /dev/null
	$(BUILD)/fuzz/tools/pstwriter/kvx-pstwrite --ost4k --compress assets/sample.store $(BUILD)/fuzz/pst-seeds/sample-4k.ost > /dev/null
	-cp ../shared/fixtures/outlook/*.pst ../shared/fixtures/outlook/real/*.pst $(BUILD)/fuzz/pst-seeds/ 2> /dev/null
	$(BUILD)/fuzz/tests/fuzz/fuzz_pst_reader -max_total_time=$(FUZZ_SECONDS) -max_len=1048576 -rss_limit_mb=2048 \
		-timeout=10 $(BUILD)/fuzz/pst-corpus $(BUILD)/fuzz/pst-seeds

# The vCard and CSV readers, each fuzzed for FUZZ_SECONDS on the seeds of tests/fuzz.
.PHONY: fuzz-cards
fuzz-cards: deps
	CC=clang CXX=clang++ $(CMAKE_CONFIGURE) -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKVX_BUILD_FUZZ=ON -DKVX_WITH_GUI=OFF -DKVX_BUILD_TESTS=ON
	cmake --build $(BUILD)/fuzz -j$(JOBS) --target fuzz_vcard fuzz_csv
	for format in vcard csv; do \
		mkdir -p $(BUILD)/fuzz/corpus-$$format && \
		$(BUILD)/fuzz/tests/fuzz/fuzz_$$format -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -rss_limit_mb=2048 \
			-timeout=10 $(BUILD)/fuzz/corpus-$$format tests/fuzz/corpus-$$format || exit 1; \
	done

# Every page and both dialogs as PNG files, drawn under a private Xvfb server.
screenshots: deps
	$(CMAKE_CONFIGURE) -B $(BUILD)/screenshots -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/screenshots -j$(JOBS) --target wizard_screenshots
	scripts/screenshots.sh $(BUILD)/screenshots/tests/wizard/wizard_screenshots $(BUILD)/screenshots/png

# The Win32 wizard's pages under Wine; the Windows build folder must exist (make test-windows).
screenshots-windows: deps
	cmake --build $(BUILD)/windows -j$(JOBS) --target win32_screenshots
	scripts/screenshots-windows.sh $(BUILD)/windows $(BUILD)/windows/screenshots

# The Windows installer (NSIS) from a Release cross build, in $(BUILD)/windows-package.
windows-package: deps
	JOBS=$(JOBS) scripts/windows-package.sh $(BUILD)/windows-package $(BUILD)/windows

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i

clean:
	rm -rf $(BUILD)
