#pragma once
// The level's props as the level loader uses them.

struct World;
class dvMaterial;

// Gives the sky's cloud props ("Clouds01" to "Clouds08") the cloud
// material on every mesh model of their current node.
void ApplyCloudMaterial(World* pSkyWorld, dvMaterial* pMaterial);
