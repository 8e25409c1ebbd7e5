#pragma once
// Making the engine's meshes and model instances: a sized mesh model, the
// link of a sub-mesh chain, the instance node that draws a mesh, and the
// construction and copy of both instance classes.

#include "platform/Types.h"

class dvMeshModel;
class dvModelInstance;
class dvModelInstance2D;
class srNode;

// A new mesh model sized to the counts, or null.
dvMeshModel* ConstructMeshObject(INT32 iPolygons, INT32 iVertices);
// Links next behind the model (the model holds a reference on it).
void LinkMeshModels(dvMeshModel* pModel, dvMeshModel* pNext);
// A new instance node named "DV_CreateInstance" that draws the model.
dvModelInstance* DV_CreateInstance(dvMeshModel* pModel);

dvModelInstance* ConstructModelInstance(srNode* pParent);
void CopyModelInstance(dvModelInstance* pDestination, const dvModelInstance* pSource);
dvModelInstance2D* ConstructModelInstance2D(srNode* pParent);
void CopyModelInstance2D(dvModelInstance2D* pDestination, const dvModelInstance2D* pSource);
