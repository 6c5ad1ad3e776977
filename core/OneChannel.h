// SPDX-License-Identifier: MIT
// One channel of a frame shown as grey: the same plane as red, green and blue, so the scaler
// draws it without a copy and every grey level is the channel's own value.
#pragma once

#include "core/CompareSettings.h"
#include "render/View.h"

#include <string>

namespace Comparison {

// `frame` as `channel` shows it: itself in colour, else that plane three times. A frame without
// planes stays black.
Scaler::Frame OneChannel(const Scaler::Frame& frame, Channel channel);

// What C shows next: colour, red, green, blue, colour again.
Channel NextChannel(Channel channel);

// What the info box says while one channel is shown ("channel: red, as grey"); empty in colour.
std::string ChannelText(Channel channel);

} // namespace Comparison
