// SPDX-License-Identifier: MIT
// Fixture colours as the 32-bit pixels of Qt's images, for tests that look at what was drawn.
#pragma once

#include "tests/support/Fixtures.h"

#include <QRgb>

namespace Fixtures {

// `c` as an opaque pixel.
inline QRgb Opaque(Rgb c)
{
    return qRgb(c.r, c.g, c.b);
}

// Frame k's flat colour (FlatColour) as an opaque pixel.
inline QRgb FlatPixel(int k)
{
    return Opaque(FlatColour(k));
}

} // namespace Fixtures
