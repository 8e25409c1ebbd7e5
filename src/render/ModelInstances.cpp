/*
 * Creates mesh models and model instance nodes and copies instances. Allocation does not throw, so
 * a failed creation comes back as null and callers must test for it. DV_CreateInstance builds on
 * ConstructModelInstance, then names the node and gives it its model.
 */
#include "render/ModelInstances.h"

#include <new>

#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"

dvMeshModel* ConstructMeshObject(INT32 iPolygons, INT32 iVertices)
{
    // The constructor takes vertices first, the reverse of this function's parameter order.
    dvMeshModel* pModel = new (std::nothrow) dvMeshModel(iVertices, iPolygons);
    // A non-null pointer only proves the object itself was allocated; the counts show whether it
    // reached the requested size.
    if (pModel && (pModel->getVertexCount() != iVertices || pModel->getPolygonCount() != iPolygons))
    {
        // The arrays could not be had.
        delete pModel;
        return nullptr;
    }
    return pModel;
}

void LinkMeshModels(dvMeshModel* pModel, dvMeshModel* pNext)
{
    if (pModel)
        pModel->SetNext(pNext);
}

dvModelInstance* DV_CreateInstance(dvMeshModel* pModel)
{
    if (!pModel)
    {
        srAssertFail("pstMeshModel", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    // The node starts without a parent.
    dvModelInstance* pNode = ConstructModelInstance(nullptr);
    if (!pNode)
    {
        srAssertFail("pstHeadInstance", __FILE__, __LINE__, nullptr);
        return nullptr;
    }
    pNode->setName("DV_CreateInstance");
    pNode->setModel(pModel);
    return pNode;
}

dvModelInstance* ConstructModelInstance(srNode* pParent)
{
    return new (std::nothrow) dvModelInstance(pParent);
}

void CopyModelInstance(dvModelInstance* pDestination, const dvModelInstance* pSource)
{
    if (!pDestination || !pSource || pDestination == pSource)
        return;
    // The base assignment copies the srModelInstance part and copyFields the rest, so both steps
    // are needed.
    static_cast<srModelInstance&>(*pDestination) = static_cast<const srModelInstance&>(*pSource);
    pDestination->copyFields(*pSource);
}

dvModelInstance2D* ConstructModelInstance2D(srNode* pParent)
{
    return new (std::nothrow) dvModelInstance2D(pParent);
}

void CopyModelInstance2D(dvModelInstance2D* pDestination, const dvModelInstance2D* pSource)
{
    if (!pDestination || !pSource || pDestination == pSource)
        return;
    static_cast<srModelInstance&>(*pDestination) = static_cast<const srModelInstance&>(*pSource);
    pDestination->copyFields(*pSource);
}
