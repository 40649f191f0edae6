// The game's draws from the engine's random table: values 0..32767 as fractions, signed
// fractions and directions.
#pragma once

#include "engine/foundation/Core.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreVector.h"

// r / 32767, in [0, 1].
inline float RandomUnit()
{
    return static_cast<float>(Core::Rand->Raw()) / 32767.0f;
}
// 2r / 32767 - 1, in [-1, 1].
inline float RandomSigned()
{
    return 2.0f * RandomUnit() - 1.0f;
}
// A normalised direction from one signed draw per component (x first); a zero draw on every
// axis gives the first axis.
inline coreVector3 RandomDirection3()
{
    const float x = RandomSigned();
    const float y = RandomSigned();
    const float z = RandomSigned();
    const coreVector3 direction(x, y, z);
    return direction.LengthSq() > 0.0f ? direction.Normalized() : coreVector3(1.0f, 0.0f, 0.0f);
}
inline coreVector2 RandomDirection2()
{
    const float x = RandomSigned();
    const float y = RandomSigned();
    const coreVector2 direction(x, y);
    return direction.LengthSq() > 0.0f ? direction.Normalized() : coreVector2(1.0f, 0.0f);
}
