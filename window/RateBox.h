// SPDX-License-Identifier: MIT
// How the rate box looks when its text gives no usable rate.
#pragma once

class QLineEdit;

namespace RateBox {

// Tinted towards red, with a tooltip that says the previous rate stays, while `usable` is false.
void ShowUsable(QLineEdit& box, bool usable);

} // namespace RateBox
