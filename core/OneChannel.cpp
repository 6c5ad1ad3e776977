// SPDX-License-Identifier: MIT
#include "core/OneChannel.h"

namespace Comparison {

Scaler::Frame OneChannel(const Scaler::Frame& frame, Channel channel)
{
    // Stays null for a value outside the four cases, so the result then has no planes at all.
    const std::uint8_t* plane = nullptr;
    switch (channel) {
    case Channel::Colour:
        return frame;
    case Channel::Red:
        plane = frame.red;
        break;
    case Channel::Green:
        plane = frame.green;
        break;
    case Channel::Blue:
        plane = frame.blue;
        break;
    }
    // The copy keeps every other field of the frame. Only the three plane pointers change, and no
    // pixel bytes are copied.
    Scaler::Frame grey = frame;
    grey.red = grey.green = grey.blue = plane;
    return grey;
}

Channel NextChannel(Channel channel)
{
    switch (channel) {
    case Channel::Colour:
        return Channel::Red;
    case Channel::Red:
        return Channel::Green;
    case Channel::Green:
        return Channel::Blue;
    case Channel::Blue:
        break;
    }
    // Blue wraps round to colour, and so does any value the switch does not name.
    return Channel::Colour;
}

std::string ChannelText(Channel channel)
{
    switch (channel) {
    case Channel::Colour:
        break;
    case Channel::Red:
        return "channel: red, as grey";
    case Channel::Green:
        return "channel: green, as grey";
    case Channel::Blue:
        return "channel: blue, as grey";
    }
    // Colour falls through to here, giving the empty text.
    return {};
}

} // namespace Comparison
