# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit ARM with Debian's g++-aarch64-linux-gnu; programs run under
# qemu-aarch64 (scripts/test-aarch64.sh sets the loader and library paths for it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Headers from /usr/include (the same for every architecture), libraries from the arm64 ones.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
