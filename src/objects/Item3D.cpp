/*
 * Reads an item model from disk and then drives its placement, spin, glow, highlight and trigger.
 * LoadItemRep checks the name and the version byte, then passes the open file to
 * ItemRep::ReadFromFile, which takes a reference on the mesh and sets ITEM_FLAG_LOADED. ItemUpdate
 * and ItemAddToWorld return early until that flag is set. Position and orientation live in the
 * ItemRep, and small helpers copy them to the scene nodes. The free functions take the rep and
 * reach the owning Item through its back pointer.
 */
#include "objects/Item3D.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "game/UtilityFunctions.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Fatal.h"
#include "platform/FileManager.h"
#include "platform/Input.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/ReadMesh.h"
#include "render/Video2.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srScene.h"

namespace
{
// Times ITEM_GLOW_STEP this spans the whole glow range: 20 * 0.05 = 1.0.
constexpr UINT32 GLOW_STEPS = 20;
constexpr INT32 ITEM_CHAIN_VALUE = 4;
constexpr INT32 FIRE_ANY_ACTION = -1;
// Action states a firing leaves that mean the taking is refused.
constexpr INT32 TRIGGER_OUTCOME_NOT_FIRED = 1;
constexpr INT32 TRIGGER_OUTCOME_FAILED = 4;

// Closes the file when the scope ends, so the early returns in LoadItemRep need no close of their
// own.
struct FileCloser
{
    FileHandle hFile;
    ~FileCloser() { FileClose(hFile); }
};

// A mesh with children has the rotation written to each child and its own node left alone; a mesh
// without children takes it itself. An unread mesh is ignored, so callers need not test for one.
void GiveOrientation(ItemRep* pRep)
{
    if (pRep->m_psrMesh == nullptr)
        return;
    srNode* pChild = pRep->m_psrMesh->getFirstChild();
    if (pChild == nullptr)
    {
        pRep->m_psrMesh->setRotation(pRep->mOrientation);
        return;
    }
    for (; pChild != nullptr; pChild = pChild->getNextSibling())
        pChild->setRotation(pRep->mOrientation);
}

// Follows the same child rule as GiveOrientation but also sets the location. The mesh must not be
// null here; ItemAddToWorld tests it beforehand.
void GivePlacement(ItemRep* pRep)
{
    srNode* pChild = pRep->m_psrMesh->getFirstChild();
    if (pChild == nullptr)
    {
        pRep->m_psrMesh->setLocation(pRep->vPosition);
        pRep->m_psrMesh->setRotation(pRep->mOrientation);
        return;
    }
    for (; pChild != nullptr; pChild = pChild->getNextSibling())
    {
        pChild->setLocation(pRep->vPosition);
        pChild->setRotation(pRep->mOrientation);
    }
}

// A name from an item record names one file of the model folder: nothing
// that walks out of it.
bool IsPlainName(const char* pacName)
{
    // Empty names fail too, and ".." is refused anywhere in the name, so "a..b" is rejected
    // although it holds no separator.
    return pacName[0] != '\0' && std::strpbrk(pacName, "\\/:") == nullptr &&
           std::strstr(pacName, "..") == nullptr;
}
} // namespace

ItemRep::~ItemRep()
{
    if (m_psrMesh == nullptr)
        return;
    // Detaching comes first because the release gives up the reference that keeps the node alive
    // for this rep.
    m_psrMesh->setParent(nullptr);
    m_psrMesh->release();
    m_psrMesh = nullptr;
}

bool ItemRep::ReadFromFile(MeshReadInfo* pInfo, const char* pacName, bool fFresh)
{
    // The bitmap folder is swapped just for the read and put back before the result is tested, so
    // the caller gets its own folder back on failure as well.
    const std::string strOwnDir = pInfo->strBitmapDir;
    pInfo->strBitmapDir = ITEM_BITMAP_FOLDER;
    dvModelInstance* pNode = nullptr;
    const bool fSuccess = ReadMeshObject(pInfo, &pNode, fFresh ? nullptr : pacName);
    pInfo->strBitmapDir = strOwnDir;
    if (!fSuccess || pNode == nullptr)
    {
        srAssertFail("fSuccess && psrMesh", __FILE__, __LINE__,
                     FormatString("ItemRep::ReadFromFile: ERROR - cannot read the model of %s",
                                  pInfo->strFileName.c_str()));
        // A failed read can still hand back a node. It is released here only if nobody holds a
        // reference to it.
        if (pNode != nullptr && pNode->getReferenceCount() == 0)
            pNode->release();
        return false;
    }
    // This is the reference that ~ItemRep releases.
    pNode->addReference();
    pNode->setName(ITEM_NODE_NAME);
    pNode->SetInstanceFlags(DV_INSTANCE_ITEM_INDICATOR);
    SetChainMember(pNode, ITEM_CHAIN_VALUE);
    m_psrMesh = pNode;
    uiFlags |= ITEM_FLAG_LOADED;
    UpdateBounds();
    return true;
}

// Merges the boxes of the mesh's model chain into one. On one axis, boxes 0..2 and -1..1 give
// -1..2. If no model has a box, the previous box is kept.
void ItemRep::UpdateBounds()
{
    if (m_psrMesh == nullptr)
        return;
    bool fAny = false;
    for (dvMeshModel* pModel = m_psrMesh->GetMeshModel(); pModel != nullptr;
         pModel = pModel->GetNext())
    {
        srVector3T<float> a, b;
        if (!pModel->getBoundingBox(a, b))
            continue;
        // The first box replaces the stored one instead of being merged with it; otherwise the
        // initial zero box would pull the origin into the result.
        if (!fAny)
        {
            vBoxMin = Vector3(a.x, a.y, a.z);
            vBoxMax = Vector3(b.x, b.y, b.z);
            fAny = true;
            continue;
        }
        vBoxMin = Vector3(std::fmin(vBoxMin.x, a.x), std::fmin(vBoxMin.y, a.y),
                          std::fmin(vBoxMin.z, a.z));
        vBoxMax = Vector3(std::fmax(vBoxMax.x, b.x), std::fmax(vBoxMax.y, b.y),
                          std::fmax(vBoxMax.z, b.z));
    }
    const Vector3 diagonal(vBoxMax.x - vBoxMin.x, vBoxMax.y - vBoxMin.y, vBoxMax.z - vBoxMin.z);
    // Half the box diagonal: a box of 2 by 3 by 6 has a diagonal of 7 and a radius of 3.5.
    flRadius = diagonal.Length() * 0.5f;
}

Item::Item()
{
    ubKind = GROBJECT_KIND_ITEM;
    iId = NextObjectId();
    uiTimer = GetClock();
    m_pRep = new ItemRep();
    // The timer and trigger functions receive just the rep and reach the item through this
    // pointer.
    m_pRep->pItem = this;
    // The random start may lie below ITEM_GLOW_MIN; the rising flag is on by default, so
    // ItemUpdate lifts the level into range.
    m_pRep->flGlowLevel = static_cast<float>(Random(GLOW_STEPS)) * ITEM_GLOW_STEP;
}

Item::~Item()
{
    delete m_pRep;
}

bool LoadItemRep(void* pWorld, const char* pacName, Item** ppItem, bool fFresh)
{
    if (pacName == nullptr || ppItem == nullptr)
    {
        srAssertFail("pacName && ppItem", __FILE__, __LINE__, nullptr);
        return false;
    }
    *ppItem = nullptr;
    // The output was nulled just above, so each failure from here on leaves the caller with a null
    // item.
    if (!IsPlainName(pacName))
    {
        DEBUG_MSG(FormatString("LoadItemRep: ERROR - bad model name %s", pacName));
        return false;
    }
    const std::string strPath = std::string(ITEM_MODEL_FOLDER) + "\\" + pacName + ".itm";
    const FileHandle hFile =
        FileOpen(strPath.c_str(), FILE_ACCESS_READ | FILE_OPEN_EXISTING, false);
    if (hFile == 0)
        FatalError(FormatString("Couldn't load %s", strPath.c_str()));
    FileCloser closer{hFile};
    UINT8 ubVersion = 0;
    UINT32 uiRead = 0;
    // Reading this one byte also leaves the file position at the mesh record that ReadFromFile
    // expects.
    if (!FileRead(hFile, &ubVersion, 1, &uiRead) || uiRead != 1 || ubVersion != ITEM_FILE_VERSION)
    {
        DEBUG_MSG(FormatString("LoadItemRep: ERROR - %s is not a version %d model", strPath.c_str(),
                               ITEM_FILE_VERSION));
        return false;
    }
    // Held by a unique_ptr so that a failed model read frees the item and its rep.
    auto pItem = std::make_unique<Item>();
    MeshReadInfo info;
    info.pWorld = pWorld;
    info.hFile = hFile;
    info.strBitmapDir = ITEM_MODEL_FOLDER;
    info.strFileName = strPath;
    if (!pItem->m_pRep->ReadFromFile(&info, pacName, fFresh))
        return false;
    *ppItem = pItem.release();
    return true;
}

// Returns the whole flag word after the change. Flags 0x60 with mask 0x3 switched on give 0x63;
// switching the mask off again gives 0x60.
UINT32 ItemSetRepFlags(ItemRep* pRep, UINT32 uiMask, bool fOn)
{
    if (fOn)
        pRep->uiFlags |= uiMask;
    else
        pRep->uiFlags &= ~uiMask;
    return pRep->uiFlags;
}

void ItemSetPosition(ItemRep* pRep, const Vector3& position)
{
    PlacementSetPosition(pRep, position);
}

void ItemSetFacing(ItemRep* pRep, float flAngle)
{
    // Starting from the identity makes the angle absolute: any spin gathered by ItemUpdate is
    // discarded.
    pRep->mOrientation.SetIdentity();
    pRep->mOrientation.RotateY(NormalizeAngle(flAngle));
    GiveOrientation(pRep);
}

void ItemUpdate(ItemRep* pRep)
{
    if ((pRep->uiFlags & ITEM_FLAG_LOADED) == 0)
        return;
    // While fCtrlDown is set the spin stops, but the glow below goes on.
    if ((pRep->uiFlags & ITEM_FLAG_SPINNING) != 0 && !fCtrlDown)
    {
        // A sixteenth of pi per update, so a full turn takes 32 updates.
        pRep->mOrientation.RotateY(ITEM_SPIN_STEP);
        GiveOrientation(pRep);
    }
    if ((pRep->uiFlags & ITEM_FLAG_GLOWING) == 0)
        return;
    // The level runs up and down between 0.25 and 1.0, 15 steps of 0.05 each way. It is clamped at
    // the end before the direction flag flips, so rounding cannot carry it outside.
    if ((pRep->uiFlags & ITEM_FLAG_GLOW_RISING) != 0)
    {
        pRep->flGlowLevel += ITEM_GLOW_STEP;
        if (pRep->flGlowLevel >= ITEM_GLOW_MAX)
        {
            pRep->flGlowLevel = ITEM_GLOW_MAX;
            pRep->uiFlags &= ~ITEM_FLAG_GLOW_RISING;
        }
    }
    else
    {
        pRep->flGlowLevel -= ITEM_GLOW_STEP;
        if (pRep->flGlowLevel <= ITEM_GLOW_MIN)
        {
            pRep->flGlowLevel = ITEM_GLOW_MIN;
            pRep->uiFlags |= ITEM_FLAG_GLOW_RISING;
        }
    }
    ItemSetHighlight(pRep, true);
}

void ItemAddToWorld(ItemRep* pRep, World* pWorld)
{
    if (pWorld == nullptr)
        return srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
    if ((pRep->uiFlags & ITEM_FLAG_LOADED) == 0)
        return;
    if (pRep->m_psrMesh == nullptr)
        return srAssertFail("psrMesh", __FILE__, __LINE__, nullptr);
    if (pRep->m_psrMesh->getFirstChild() == nullptr)
        pRep->m_psrMesh->clearFlag(SR_NODE_HIDDEN);
    // An already attached mesh is not attached again, so repeated calls are harmless. Without a
    // dynamic scene the parent stays as it is.
    if (pWorld->pDynamicScene != nullptr && pRep->m_psrMesh->getParent() != pWorld->pDynamicScene)
        pRep->m_psrMesh->setParent(pWorld->pDynamicScene);
    GivePlacement(pRep);
}

void ItemRemoveFromWorld(ItemRep* pRep, World* pWorld)
{
    if (pWorld == nullptr)
        return srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
    if (pRep->m_psrMesh == nullptr)
        return srAssertFail("psrMesh", __FILE__, __LINE__, nullptr);
    // The rep still holds its reference, so the detached mesh survives and can be added again.
    pRep->m_psrMesh->setFlag(SR_NODE_HIDDEN);
    pRep->m_psrMesh->setParent(nullptr);
}

void ItemUpdateSceneNode(ItemRep* pRep)
{
    if (pRep->m_psrMesh == nullptr)
        return srAssertFail("m_pRep->m_psrMesh", __FILE__, __LINE__, nullptr);
    // Writes to the mesh node itself, without the child walk of GivePlacement.
    pRep->m_psrMesh->setLocation(pRep->vPosition);
    pRep->m_psrMesh->setRotation(pRep->mOrientation);
}

// The box is in model space; ItemGetWorldBounds gives it shifted to the item's position.
bool ItemGetBounds(const ItemRep* pRep, Vector3* pMin, Vector3* pMax)
{
    *pMin = pRep->vBoxMin;
    *pMax = pRep->vBoxMax;
    return true;
}

Vector3 ItemGetTopPosition(const ItemRep* pRep)
{
    Vector3 top = pRep->vPosition;
    // The height of the box counts, not its upper edge: position y 10 with a box from -1 to 2
    // gives 10 + 0.66 * 3 = 11.98.
    top.y += ITEM_TOP_FRACTION * (pRep->vBoxMax.y - pRep->vBoxMin.y);
    return top;
}

bool ItemGetWorldBounds(const ItemRep* pRep, Vector3* pMin, Vector3* pMax)
{
    if (pRep == nullptr)
        return false;
    // The box is moved by the position and not turned with the orientation.
    Vector3Add(*pMin, pRep->vBoxMin, pRep->vPosition);
    Vector3Add(*pMax, pRep->vBoxMax, pRep->vPosition);
    return true;
}

void ItemSetHighlight(ItemRep* pRep, bool fOn)
{
    float* h = pRep->aflHighlight;
    h[0] = h[1] = h[2] = h[3] = 0.0f;
    if (!fOn)
        return;
    // Cyan is tested first and wins when both colour flags are set. With neither set the four
    // values stay zero even when fOn is true.
    if ((pRep->uiFlags & ITEM_FLAG_CYAN) != 0)
        h[2] = h[3] = 1.0f;
    else if ((pRep->uiFlags & ITEM_FLAG_MAGENTA) != 0)
        h[1] = h[3] = 1.0f;
}

bool ItemIsUnderMouse(const ItemRep* pRep)
{
    // Without the null test an item that has no mesh would match a null picked node.
    return pRep->m_psrMesh != nullptr && GetPickedNode() == pRep->m_psrMesh;
}

float ItemDistanceToCamera(const ItemRep* pRep, World* pWorld)
{
    srCamera* pCamera = WorldCamera(pWorld);
    // A real distance cannot be negative, so -1 tells the caller that there is no camera or no
    // mesh.
    if (pCamera == nullptr || pRep->m_psrMesh == nullptr)
        return -1.0f;
    Vector3 centre = pRep->vPosition;
    centre.z += (pRep->vBoxMax.z - pRep->vBoxMin.z) * 0.5f;
    const srVector3T<double> eye = pCamera->getWorldSpaceLocation();
    const Vector3 d(static_cast<float>(eye.x) - centre.x, static_cast<float>(eye.y) - centre.y,
                    static_cast<float>(eye.z) - centre.z);
    return d.Length();
}

void ItemStartTimer(ItemRep* pRep)
{
    // The deadline is kept in the item, not the rep; ItemTimerRunning compares it with the clock.
    pRep->pItem->uiTimer = ClockAfter(ITEM_TIMER_MS);
}

bool ItemTimerRunning(const ItemRep* pRep)
{
    return ClockRemaining(pRep->pItem->uiTimer) != 0;
}

// Tells whether the item may be taken. An item without a trigger may be; a null rep or a rep
// without its item may not.
bool ItemFireTrigger(ItemRep* pRep)
{
    if (pRep == nullptr || pRep->pItem == nullptr)
        return false;
    Trigger* pTrigger = pRep->pItem->pTrigger;
    if (pTrigger == nullptr)
        return true;
    LevelServices& level = GetLevelServices();
    // The state must be read after the firing, because the firing sets the outcome tested below.
    level.TriggerFire(pTrigger, FIRE_ANY_ACTION);
    // The firing leaves its outcome in the action state: idle (it did not
    // fire) or action C (a condition failed) refuse the taking.
    const INT32 iOutcome = level.TriggerState(pTrigger);
    return iOutcome != TRIGGER_OUTCOME_NOT_FIRED && iOutcome != TRIGGER_OUTCOME_FAILED;
}
