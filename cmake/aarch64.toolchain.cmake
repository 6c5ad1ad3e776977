# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit ARM with Debian's g++-aarch64-linux-gnu (the "aarch64" preset;
# scripts/install-deps.sh --aarch64 installs what it needs). Programs, test discovery included,
# run under qemu-aarch64 with the cross toolchain's loader and C/C++ libraries (a loader from one
# glibc build with the C library of another hangs in thread start-up) and Highway and GoogleTest
# from Debian's arm64 packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Headers from /usr/include (the same for every architecture), libraries from the arm64 ones.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-aarch64 -L /usr/aarch64-linux-gnu
    -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu)
