// The QNM writer behind imports: whatever frame count it was told to expect, the file it leaves
// is the one the frames make.
#include "convert/QnmSink.h"
#include "core/OutputFile.h"
#include "tests/support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

QnmWriter::Rgb Pixel(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(k * 40 + x), static_cast<std::uint8_t>(k * 40 + y + 100),
            static_cast<std::uint8_t>(k * 40 + x * y + 200)};
}

TEST(QnmSink, AnyExpectedCountGivesTheSameFile)
{
    constexpr int kWidth = 3, kHeight = 2, kFrames = 5;
    const std::vector<std::uint8_t> wanted = QnmWriter::Encode(kWidth, kHeight, kFrames, Pixel);
    Fixtures::ScratchDir dir;
    // Unknown, too few (frames spill), exact, too many (blocks move down).
    for (std::int32_t expected : {0, 1, 3, 5, 9}) {
        SCOPED_TRACE(expected);
        const std::string path = dir.Path("out" + std::to_string(expected) + ".qnm");
        Output::OutputFile file = Output::OutputFile::Create(path, Output::Existing::Refuse);
        Convert::QnmSink sink(file, kWidth * kHeight, expected);
        for (int k = 0; k < kFrames; ++k) {
            std::uint8_t planes[3][kWidth * kHeight];
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const QnmWriter::Rgb c = Pixel(k, x, y);
                    planes[0][y * kWidth + x] = c.r;
                    planes[1][y * kWidth + x] = c.g;
                    planes[2][y * kWidth + x] = c.b;
                }
            }
            sink.Add(planes[0], planes[1], planes[2]);
        }
        sink.Finish(kWidth, kHeight);
        file.Commit();
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(got, wanted);
    }
}

} // namespace
