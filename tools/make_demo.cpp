// SPDX-License-Identifier: MIT
// qnm-make-demo: writes a small moving colour animation.
//   qnm-make-demo OUT.qnm [WIDTH HEIGHT FRAMES]
#include "tools/QnmWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s OUT.qnm [WIDTH HEIGHT FRAMES]\n", argv[0]);
        return 2;
    }
    int width = 320, height = 240, frames = 48;
    if (argc == 5) {
        width = std::atoi(argv[2]);
        height = std::atoi(argv[3]);
        frames = std::atoi(argv[4]);
    }
    if (width < 1 || height < 1 || frames < 1 || frames > 32768) {
        std::fprintf(stderr, "%s: sizes must be positive and frames at most 32768\n", argv[0]);
        return 2;
    }
    const auto bytes = QnmWriter::Encode(width, height, frames, [&](int k, int x, int y) {
        return QnmWriter::DemoPixel(k, x, y, width, height, frames);
    });
    if (!QnmWriter::WriteFile(argv[1], bytes)) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
