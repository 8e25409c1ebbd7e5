#pragma once
// A point or direction of the world: three floats x, height, z. The world
// geometry owns its arithmetic; the lower subsystems only hand points over.

struct Vector3
{
    float x;
    float y; // the height
    float z;
};
static_assert(sizeof(Vector3) == 12);
