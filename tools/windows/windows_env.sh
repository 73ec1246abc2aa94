# Shared settings of the Windows cross build, sourced by the scripts beside it.
# Dependencies are built once into a cache outside the checkout.
GLIMMERFEN_WINDOWS_DEPS=${GLIMMERFEN_WINDOWS_DEPS:-$HOME/.cache/glimmerfen/windows-deps}
export GLIMMERFEN_WINDOWS_DEPS
windows_prefix=$GLIMMERFEN_WINDOWS_DEPS/prefix
windows_sources=$GLIMMERFEN_WINDOWS_DEPS/src
windows_host=x86_64-w64-mingw32
windows_sysroot=/usr/$windows_host
# The mingw runtime DLLs (libstdc++-6, libgcc_s_seh-1) of the POSIX-thread compiler.
windows_gcc_runtime=$(dirname "$($windows_host-g++-posix -print-libgcc-file-name 2>/dev/null || echo /none/x)")

# Folders where a program's DLLs are found, in search order.
windows_dll_dirs() {
    echo "$windows_prefix/bin" "$windows_prefix/lib" "$windows_gcc_runtime" "$windows_sysroot/lib"
}

# Sets up the Wine prefix of the Windows build once (no Mono/Gecko prompts), and the DLL path.
glimmerfen_wine_prefix() {
    export WINEPREFIX=${WINEPREFIX:-$GLIMMERFEN_WINDOWS_DEPS/wineprefix}
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEARCH=win64
    local path="" dir
    for dir in $(windows_dll_dirs); do
        path+="Z:${dir};"
    done
    export WINEPATH="$path${WINEPATH:-}"
    if [[ ! -f "$WINEPREFIX/.glimmerfen-ready" ]]; then
        mkdir -p "$WINEPREFIX"
        (
            flock 9
            if [[ ! -f "$WINEPREFIX/.glimmerfen-ready" ]]; then
                WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
                wineserver --wait
                touch "$WINEPREFIX/.glimmerfen-ready"
            fi
        ) 9>"$WINEPREFIX.lock"
    fi
}
