#include "core/Module1.h"

#include "core/QnmFormat.h"

#include <array>
#include <ostream>

namespace Module1 {
namespace {

// Nearest integer of frameCount / 5; a fifth never falls exactly on a half.
std::int16_t FifthRounded(std::int32_t frameCount)
{
    return static_cast<std::int16_t>((frameCount + 2) / 5);
}

// Reads and checks the header of a freshly opened file. Returns the reason to reject it, or
// nothing when `header` holds a playable header. Throws FileError when the read fails outright.
std::optional<std::string> ReadHeader(const AnimationFile& file, const std::string& path,
                                      QnmFormat::Header& header)
{
    std::array<std::uint8_t, QnmFormat::kHeaderSize> bytes{};
    const std::int64_t got = file.ReadAt(0, bytes);
    if (got < 0) {
        throw FileError(path, "the header could not be read");
    }
    header = QnmFormat::ParseHeader(bytes);
    if (got < 4 || header.magic != QnmFormat::kMagic) {
        return kNotAnAnimation;
    }
    if (got < QnmFormat::kHeaderSize) {
        return "damaged Quenmoor animation: the header is incomplete";
    }
    return QnmFormat::CheckHeader(header, file.Size());
}

void ReadPlane(const ViewerState& state, QnmFormat::Channel channel, std::int32_t k, Plane& plane)
{
    const auto offset =
        QnmFormat::PlaneOffset(state.MaxX, state.MaxY, state.FrameCount, channel, k);
    if (offset) {
        state.FileNumber.ReadAt(*offset, plane); // a failed read leaves the plane as it was
    }
}

} // namespace

void Main(ViewerState& state, const std::function<void()>& createAndShowMainWindow)
{
    state.LoadState = -1;
    createAndShowMainWindow();
}

void Form_Load(ViewerState& state, Toolkit::MainWindow& window, const std::string& commandLine,
               std::ostream& errors)
{
    if (commandLine.empty()) {
        return;
    }
    try {
        LoadSequence(state, window, commandLine);
    } catch (const std::exception& e) {
        errors << "qnmview: " << e.what() << '\n';
    }
}

std::int16_t LoadAnimation(ViewerState& state, Toolkit::MainWindow& window,
                           const std::string& path)
{
    // Open the new file first, so a file that cannot be opened leaves the current one playing.
    AnimationFile file = AnimationFile::Open(path);
    state.FileNumber.Close();

    QnmFormat::Header header;
    if (const auto rejection = ReadHeader(file, path, header)) {
        window.MsgBox(*rejection);
        return -1;
    }
    state.MaxX = header.MaxX;
    state.MaxY = header.MaxY;
    state.FrameCount = header.FrameCount;
    // No frame of an empty animation is ever drawn, so it needs no planes.
    const auto planeSize =
        header.FrameCount > 0 ? static_cast<std::size_t>(*QnmFormat::PlaneSize(header.MaxX, header.MaxY))
                              : 0;
    state.RedPlane.assign(planeSize, 0);
    state.GreenPlane.assign(planeSize, 0);
    state.BluePlane.assign(planeSize, 0);
    state.FileNumber = std::move(file);

    window.FrameScrollBar().SetValue(0); // may show frame 0 at once, through the change handler
    window.FrameScrollBar().SetMax(static_cast<std::int16_t>(state.FrameCount - 1));
    if (state.FrameCount > 5) {
        window.FrameScrollBar().SetLargeChange(FifthRounded(state.FrameCount));
    }
    return 0;
}

void ShowFrame(ViewerState& state, Toolkit::MainWindow& window, std::int32_t k)
{
    // Negative indices would address bytes before the pixel data.
    if (k > state.FrameCount - 1 || k < 0) {
        return;
    }
    if (state.LoadState == -1) {
        return;
    }
    ReadPlane(state, QnmFormat::Channel::Red, k, state.RedPlane);
    ReadPlane(state, QnmFormat::Channel::Green, k, state.GreenPlane);
    ReadPlane(state, QnmFormat::Channel::Blue, k, state.BluePlane);

    Dib_Related::DrawPlanes(window.Picture(), state.MaxX, state.MaxY, state.RedPlane,
                            state.GreenPlane, state.BluePlane);
    window.Picture().Refresh();
    window.SetCaption(std::to_string(k));
}

void LoadSequence(ViewerState& state, Toolkit::MainWindow& window, const std::string& path)
{
    state.LoadState = LoadAnimation(state, window, path);
    ShowFrame(state, window, 0);
}

} // namespace Module1
