// SPDX-License-Identifier: MIT
// qnm-thumbnailer as a file manager runs it: frame 0 scaled so its longest side is SIZE, with
// exact pixels; nothing written and a failing exit for damaged files and bad arguments.
#include "core/Version.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Pixels.h"
#include "thumbnailer/Thumbnail.h"

#include <QImage>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using QnmWriter::Rgb;

// Runs the thumbnailer with `arguments` and returns its exit status (-1 if it did not exit); what
// it says on stderr goes to the test's own.
int RunThumbnailer(const std::vector<std::string>& arguments)
{
    const ChildProcess::Result result = ChildProcess::Run(QNM_THUMBNAILER, arguments);
    std::cerr << result.errors;
    return result.status;
}

// Runs the thumbnailer with one argument; returns its exit status and what it wrote to stdout.
std::pair<int, std::string> RunForText(const std::string& argument)
{
    const std::string command = std::string(QNM_THUMBNAILER) + " " + argument + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Every pixel different and none black; frame 1 differs from frame 0 everywhere.
Rgb Pattern(int k, int x, int y)
{
    return {static_cast<std::uint8_t>(40 + 23 * x + 100 * k),
            static_cast<std::uint8_t>(50 + 31 * y), static_cast<std::uint8_t>(60 + 7 * x + 11 * y)};
}

class Thumbnailer : public ::testing::Test
{
protected:
    std::string Animation(const std::string& name, int width, int height,
                          const QnmWriter::PixelFunction& pixel = Pattern) const
    {
        return dir_.Write(name, QnmWriter::Encode(width, height, 2, pixel));
    }
    QImage Thumbnail(const std::string& input, int size) const
    {
        const std::string output = dir_.Path("thumb.png");
        std::filesystem::remove(output);
        EXPECT_EQ(RunThumbnailer({"-s", std::to_string(size), input, output}), 0);
        return QImage(QString::fromStdString(output)).convertToFormat(QImage::Format_RGB32);
    }

    Fixtures::ScratchDir dir_;
};

TEST_F(Thumbnailer, ScalesFrameZeroWithExactPixels)
{
    struct Case
    {
        int width, height, size, factorUp, factorDown;
    };
    // Integer ratios, so every thumbnail pixel is a known frame pixel.
    const Case cases[] = {
        {4, 2, 8, 2, 1},  // enlarged, landscape
        {2, 4, 8, 2, 1},  // enlarged, portrait
        {5, 3, 5, 1, 1},  // same size
        {12, 6, 4, 1, 3}, // reduced: each thumbnail pixel covers 3 x 3 equal frame pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " -s " +
                     std::to_string(c.size));
        // Reduced frames are drawn in blocks of factorDown, so the mean of a block is its colour.
        const auto pixel = [&](int k, int x, int y) {
            return Pattern(k, x / c.factorDown, y / c.factorDown);
        };
        const QImage image = Thumbnail(Animation("a.qnm", c.width, c.height, pixel), c.size);
        ASSERT_EQ(image.size(),
                  QSize(c.width * c.factorUp / c.factorDown, c.height * c.factorUp / c.factorDown));
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int fx = x / c.factorUp, fy = y / c.factorUp;
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF,
                          Fixtures::Opaque(Pattern(0, fx, fy)) & 0xFFFFFF)
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(Thumbnailer, KeepsTheAspectWithTheLongestSideAtSizeAndNoBorder)
{
    struct Case
    {
        int width, height, size;
        QSize want;
    };
    const Case cases[] = {
        {7, 3, 10, {10, 4}}, // 4.29 rows: the scaler's rounding must not leave a black column
        {3, 7, 10, {4, 10}}, {320, 240, 128, {128, 96}}, {1000, 1, 128, {128, 1}},
        {1, 1, 5, {5, 5}},   {64, 48, 256, {256, 192}},
    };
    const auto bright = [](int, int, int) { return Rgb{200, 150, 100}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " -s " +
                     std::to_string(c.size));
        const QImage image = Thumbnail(Animation("b.qnm", c.width, c.height, bright), c.size);
        ASSERT_EQ(image.size(), c.want);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), qRgb(200, 150, 100)) << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(Thumbnailer, DamagedFilesAndBadArgumentsWriteNothing)
{
    const auto good = QnmWriter::Encode(4, 4, 2, Pattern);
    auto cut = [&](std::size_t bytes) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + bytes);
    };
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case damaged[] = {
        {"empty", {}},
        {"magic only", cut(4)},
        {"header cut short", cut(13)},
        {"wrong magic",
         [&] {
             auto b = good;
             b[3] = '2';
             return b;
         }()},
        {"negative width", QnmWriter::Header(-2, 3, 1)},
        {"too many frames", QnmWriter::Header(3, 3, 40000)},
    };
    const std::string output = dir_.Path("out.png");
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        const std::string input = dir_.Write("damaged.qnm", c.bytes);
        EXPECT_EQ(RunThumbnailer({"-s", "64", input, output}), 1);
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    EXPECT_EQ(RunThumbnailer({"-s", "64", dir_.Path("missing.qnm"), output}), 1);
    EXPECT_EQ(RunThumbnailer({"-s", "64", dir_.Path(""), output}), 1); // a directory
    EXPECT_FALSE(std::filesystem::exists(output));

    const std::string input = dir_.Write("good.qnm", good);
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{},
                                               {input, output},
                                               {"-s", "0", input, output},
                                               {"-s", "4097", input, output},
                                               {"-s", "12px", input, output},
                                               {"-s", "-5", input, output},
                                               {"-s", "64", input}}) {
        EXPECT_EQ(RunThumbnailer(bad), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(output));

    // A failed run leaves an earlier thumbnail as it was.
    std::ofstream(output) << "earlier";
    EXPECT_EQ(RunThumbnailer({"-s", "64", dir_.Path("missing.qnm"), output}), 1);
    std::ifstream earlier(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
}

// As the viewer shows them: the bytes a truncated file lacks are black, and an animation with no
// frames is a black picture of its frames' shape.
TEST_F(Thumbnailer, ShortAndEmptyFilesLookAsTheViewerShowsThem)
{
    const Rgb colour{200, 150, 100};
    const auto good = QnmWriter::Encode(4, 4, 2, [&](int, int, int) { return colour; });
    const auto cut = [&](std::size_t bytes) {
        return std::vector<std::uint8_t>(good.begin(), good.begin() + bytes);
    };
    constexpr std::size_t kPlane = 16; // the red planes of both frames come first, then green
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int size;
        QSize want;
        // The colour of thumbnail pixel (x, y).
        std::function<QRgb(int x, int y)> pixel;
    };
    const auto black = [](int, int) { return qRgb(0, 0, 0); };
    const Case cases[] = {
        {"no pixel data", cut(20), 4, {4, 4}, black},
        {"cut after two rows of frame 0's red plane",
         cut(20 + kPlane / 2),
         4,
         {4, 4},
         [](int, int y) { return qRgb(y < 2 ? 200 : 0, 0, 0); }},
        {"cut after two rows of frame 0's blue plane",
         cut(20 + 4 * kPlane + kPlane / 2),
         4,
         {4, 4},
         [](int, int y) { return qRgb(200, 150, y < 2 ? 100 : 0); }},
        {"only frame 1 cut", cut(good.size() - 3), 4, {4, 4}, [](int, int) { return 0xFFC89664; }},
        {"no frames", QnmWriter::Header(3, 1, 0), 8, {8, 4}, black},
        // No planes are made for an empty animation, so no size is too large for it.
        {"no frames, frames of 2^31 - 1 x 1",
         QnmWriter::Header(INT32_MAX - 1, 0, 0),
         16,
         {16, 1},
         black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = Thumbnail(dir_.Write("short.qnm", c.bytes), c.size);
        ASSERT_EQ(image.size(), c.want);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ASSERT_EQ(image.pixel(x, y), c.pixel(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

// Under a real address-space limit of 1 GiB the budget is 512 MiB: frames whose planes and image
// would pass it are refused with the sizes, before anything is allocated; frames within it are
// made, whatever the file holds.
TEST_F(Thumbnailer, FramesOverTheMemoryBudgetAreRefusedWithTheSizes)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "AddressSanitizer reserves terabytes for its shadow: it cannot start under the cap";
#endif
    // A header whose frames are large, in a sparse file long enough to pass the length check.
    const auto sparse = [&](const std::string& name, int side) {
        std::string path = dir_.Write(name, QnmWriter::Header(side - 1, side - 1, 1));
        std::filesystem::resize_file(path, 20 + 3 * std::uintmax_t(side) * std::uintmax_t(side));
        return path;
    };
    const std::string output = dir_.Path("out.png");
    const auto capped = [&](const std::string& input) {
        return ChildProcess::Run("prlimit",
                                 {"--as=1073741824", QNM_THUMBNAILER, "-s", "256", input, output});
    };
    // 768 MiB of planes in a sparse file.
    const std::string big = sparse("big.qnm", 16384);
    const ChildProcess::Result refused = capped(big);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors,
              "qnm-thumbnailer: " + big +
                  ": frames of 16384 x 16384 pixels are too large for this computer's memory "
                  "(769 MiB needed, 512 MiB at most)\n");
    EXPECT_FALSE(std::filesystem::exists(output));

    // The same header alone: its frame lies wholly past the end of the file, so it is black and
    // needs no planes at all.
    const ChildProcess::Result headerOnly =
        capped(dir_.Write("short.qnm", QnmWriter::Header(16383, 16383, 1)));
    EXPECT_EQ(headerOnly.status, 0) << headerOnly.errors;
    EXPECT_EQ(QImage(QString::fromStdString(output)).pixel(128, 128), qRgb(0, 0, 0));
    std::filesystem::remove(output);

    const ChildProcess::Result made = capped(sparse("fits.qnm", 8192)); // 192 MiB
    EXPECT_EQ(made.status, 0) << made.errors;
    const QImage image(QString::fromStdString(output));
    EXPECT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixel(128, 128), qRgb(0, 0, 0));
}

TEST_F(Thumbnailer, OutputIsARegularFileOrNothingAndItsNameIsItsBytes)
{
    const std::string input = Animation("c.qnm", 4, 4);
    const std::string fifo = dir_.Path("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device through a link: were it ever replaced, only the link would go.
    const std::string device = dir_.Path("device.png");
    std::filesystem::create_symlink("/dev/null", device);
    const std::string folder = dir_.Path("folder.png");
    std::filesystem::create_directory(folder);
    for (const std::string& output : {fifo, device, folder}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(RunThumbnailer({"-s", "8", input, output}), 1);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::filesystem::read_symlink(device), "/dev/null");
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    const std::string odd = dir_.Path("") + "/o\xff.png"; // not UTF-8
    EXPECT_EQ(RunThumbnailer({"-s", "8", input, odd}), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(odd));
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("") + "/o\xEF\xBF\xBD.png"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path(""))) {
        ++files;
    }
    EXPECT_EQ(files, 5u); // c.qnm, the three refused outputs and the thumbnail: no temporary file
}

// A frame the scaler refuses gives no image rather than one of uninitialised pixels.
TEST(ThumbnailerOptions, HelpAndVersionAnswerOnStdoutWithStatusZero)
{
    for (const char* help : {"--help", "-h"}) {
        const auto [status, out] = RunForText(help);
        EXPECT_EQ(status, 0) << help;
        EXPECT_EQ(out.rfind("usage: qnm-thumbnailer -s SIZE INPUT OUTPUT.png", 0), 0u) << out;
    }
    for (const char* version : {"--version", "-v"}) {
        EXPECT_EQ(RunForText(version),
                  std::make_pair(0, "qnm-thumbnailer " + std::string(Version::kVersion) + "\n"))
            << version;
    }
    // Only alone: with other arguments they are a usage error like any other.
    EXPECT_EQ(RunForText("--help -s 64").first, 2);
}

TEST(ThumbnailScale, ARefusedFrameGivesNoImage)
{
    FirstFrame::Frame frame{"four.qnm", 4, 4, {}}; // no planes: the scaler gets null pointers
    EXPECT_THROW(Thumbnail::Scale(frame, 8), Failure);
}

} // namespace
