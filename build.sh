#!/usr/bin/env bash
# Fresh-machine entry point.
#   ./build.sh start   install what is missing, build, start the tray and the client's
#                      offline chooser (without a display: a demonstration analysis)
#   ./build.sh test    install what is missing, build, run every test (plain and
#                      under AddressSanitizer + UndefinedBehaviorSanitizer), and
#                      the client's thread tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")"

# ORVEL_JOBS limits parallel compiles and tests on a shared machine.
JOBS=${ORVEL_JOBS:-$(nproc)}

PACKAGES=(cmake ninja-build g++ pkg-config qtbase5-dev libqt5websockets5-dev
          libopencv-dev libxlsxwriter-dev libgtest-dev libbenchmark-dev
          xvfb xauth clang-format python3-openpyxl poppler-utils ffmpeg opencv-doc)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    # The tray's test with an independent WebSocket client needs node and npm;
    # a node that is already there (from Debian or elsewhere) is kept.
    command -v node >/dev/null 2>&1 || missing+=(nodejs)
    command -v npm >/dev/null 2>&1 || missing+=(npm)
    ((${#missing[@]} == 0)) && return 0
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() {  # build DIR [cmake args...] [--target NAME]
    local dir=$1; shift
    local args=() target=()
    while (($#)); do
        if [[ $1 == --target ]]; then target=(--target "$2"); shift 2; else args+=("$1"); shift; fi
    done
    cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
    cmake --build "$dir" -j "$JOBS" "${target[@]}"
}

check_format() {
    local files
    mapfile -t files < <(find engine client tray platform tools tests bench \
                              -name '*.cpp' -o -name '*.h' | sort)
    clang-format --dry-run --Werror "${files[@]}" ||
        { echo "These files differ from .clang-format: run clang-format -i on them." >&2; return 1; }
}

run_tests() {  # run_tests DIR
    ctest --test-dir "$1" --output-on-failure --timeout 600 -j "$JOBS"
}

case "${1:-}" in
    start)
        install_missing
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
            # A desktop: the tray in the notification area (it stays when the
            # client ends; a second tray gives way to the first) and the
            # client's offline task chooser. The rendered run is there too,
            # for a machine without a camera (README: the training client).
            build/run/OrvelZethDemo build/demo --render-only
            (cd build/run && nohup ./OrvelZethTray "$PWD" >/dev/null 2>&1 &)
            cd build/run && exec ./OrvelZethClient
        fi
        # No display: a rendered run analysed by the client without a window.
        exec build/run/OrvelZethDemo build/demo
        ;;
    test)
        install_missing
        check_format
        build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
        run_tests build
        build build-asan -DCMAKE_BUILD_TYPE=Debug -DORVEL_SANITIZE=ON -DORVEL_BUILD_BENCH=OFF
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
        LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            run_tests build-asan
        # Only the thread tests need ThreadSanitizer; Qt and OpenCV are not
        # instrumented, and tests/tsan.supp names what lies inside them.
        build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_TSAN=ON -DORVEL_BUILD_BENCH=OFF \
              --target test_client_threads
        local_supp=$PWD/tests/tsan.supp
        (cd build-tsan/tests &&
            QT_QPA_PLATFORM=offscreen NO_PROXY=127.0.0.1,localhost no_proxy=127.0.0.1,localhost \
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$local_supp" \
                ./test_client_threads)
        ;;
    *)
        echo "usage: $0 start|test" >&2
        exit 2
        ;;
esac
