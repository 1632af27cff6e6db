#pragma once

#include <cmath>

namespace GX
{
    // Angle constants in single precision; every degree-radian conversion uses them.
    inline const float PI = 4.0f * std::atan(1.0f);
    inline const float DEG2RAD = PI / 180.0f;
    inline const float RAD2DEG = 180.0f / PI;
}
