// SPDX-License-Identifier: MIT
#include "convert/Import.h"

#include "convert/InputFrames.h"
#include "convert/Interrupt.h"
#include "convert/QnmSink.h"
#include "core/OutputFile.h"
#include "core/QnmFormat.h"

#include <optional>

namespace Convert {
namespace {

// The refusal of frames past the format's 32-bit offset limit: `frames` is the count expected
// (up front, an estimate) or the one the next frame would make.
std::string PastOffsetLimit(std::int32_t width, std::int32_t height, std::int64_t frames,
                            bool estimate)
{
    const std::int32_t fit = QnmFormat::FramesWithinOffsetLimit(std::int64_t{width} * height);
    return std::string(estimate ? "has about " + std::to_string(frames) + " frames"
                                : "has more than " + std::to_string(fit) + " frames") +
           " of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; a QNM file holds " + std::to_string(fit) +
           " at this size, its planes starting within 2^31 - 1 bytes: cut it with --duration, "
           "--frames or --every, make the frames smaller with --size, or write it anyway with "
           "--allow-large (qnmview reads such files, other readers may not)";
}

class Importer
{
public:
    Importer(const Options& o, Progress& progress) : o_(o), progress_(progress) {}

    ImportReport Run()
    {
        // The output is checked before any work, so a refused output costs nothing.
        Output::CheckTarget(o_.output,
                            o_.force ? Output::Existing::Replace : Output::Existing::Refuse);
        const std::unique_ptr<InputFrames> input =
            OpenFrames(o_.input, o_, InputFrames::Damage::Skip);
        InputFrames& frames = *input;
        progress_.SetTotal(frames.Expected());
        while (frames.Next()) {
            Keep(frames);
        }
        if (!sink_ || sink_->Count() == 0) {
            if (frames.Undecodable() > 0) {
                throw Failure(o_.input, "no frame could be decoded (" +
                                            std::to_string(frames.Undecodable()) + " damaged)");
            }
            throw Failure(o_.input, o_.startUs > 0 ? "no frames after --start" : "no frames");
        }
        Interrupt::TestPoint("finishing");
        sink_->Finish(frames.Width(), frames.Height());
        Interrupt::TestPoint("committing");
        Interrupt::Check(); // a signal while finishing still means nothing is written
        output_.Commit();
        return {
            frames.Undecodable(),  frames.MissingNumbers(), frames.FirstDamaged(), frames.Resized(),
            frames.FirstResized(), frames.Width(),          frames.Height(),       frames.Note()};
    }

private:
    void Keep(const InputFrames& frames)
    {
        const std::int64_t plane = std::int64_t{frames.Width()} * frames.Height();
        const std::int32_t fit = QnmFormat::FramesWithinOffsetLimit(plane);
        if (!sink_) {
            // The first kept frame fixes the output's frame size, and with the count expected,
            // whether the file stays within the offset limit: refused before anything is written.
            if (!o_.allowLarge && frames.Expected() > fit) {
                throw Failure(o_.input, PastOffsetLimit(frames.Width(), frames.Height(),
                                                        frames.Expected(), true));
            }
            output_ = Output::OutputFile::Create(o_.output, o_.force ? Output::Existing::Replace
                                                                     : Output::Existing::Refuse);
            sink_.emplace(output_, plane, static_cast<std::int32_t>(frames.Expected()));
        }
        if (!o_.allowLarge && sink_->Count() == fit) {
            throw Failure(o_.input,
                          PastOffsetLimit(frames.Width(), frames.Height(), fit + 1, false));
        }
        sink_->Add(frames.Plane(0), frames.Plane(1), frames.Plane(2));
        progress_.Update(sink_->Count());
    }

    const Options& o_;
    Progress& progress_;
    Output::OutputFile output_;
    std::optional<QnmSink> sink_;
};

} // namespace

ImportReport Import(const Options& options, Progress& progress)
{
    return Importer(options, progress).Run();
}

} // namespace Convert
