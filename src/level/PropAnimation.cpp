// Every frame each prop is taken out of the scene, stepped by the time that
// passed and put back at its new frame: the frame arithmetic of the play and
// end modes, the placement of rigid parts between two frames, and the
// collision update of a prop that moved.
#include <algorithm>
#include <cmath>
#include <memory>

#include "level/GDProp.h"
#include "level/GameTimer.h"
#include "game/Configuration.h"
#include "game/GameplayMods.h"
#include "level/Prop.h"
#include "level/Trigger.h"
#include "objects/AnimObj.h"
#include "objects/PathAI.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "render/3dapi.h"
#include "objects/GrObject.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "world/PartyMovement.h"

// Turns elapsed time into animation frames for a prop and keeps its scene nodes and collision
// record in step with them. StepPropInWorld detaches the nodes, UpdateAnimation splits the elapsed
// time into whole frames and a remainder left in m_flFrameFraction, and UpdateScene reattaches the
// nodes using that remainder to blend toward the next frame. Rigid props interpolate each part
// along its own path, while other props show one node placed by a path or by their placement. When
// a run ends, PROP_SETTLE_PENDING carries over to the next update, which brings parts and
// collision to rest at the final frame.
bool gfPropRebuilt = false;

namespace
{
constexpr float FLOAT_EPSILON = 1.1920929e-7f;

// Null without an anim object, and the list itself may be null too, so callers test the result
// before they walk it.
std::vector<PathAI*>* PartPaths(AnimObj* pao)
{
    return pao != nullptr ? pao->aplsPartPaths[PROP_LOD] : nullptr;
}

bool SameMatrix(const Matrix3& a, const Matrix3& b)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (a.m[r][c] != b.m[r][c])
                return false;
    return true;
}

Matrix3 QuaternionToRotation(const Quaternion& q)
{
    // Dividing by the squared length lets a quaternion that is not quite unit length still give a
    // pure rotation. The length must not be zero.
    const float s = 2.0f / (q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    Matrix3 m;
    m.m[0][0] = 1 - (yy + zz), m.m[0][1] = xy - wz, m.m[0][2] = xz + wy;
    m.m[1][0] = xy + wz, m.m[1][1] = 1 - (xx + zz), m.m[1][2] = yz - wx;
    m.m[2][0] = xz - wy, m.m[2][1] = yz + wx, m.m[2][2] = 1 - (xx + yy);
    return m;
}

Matrix3 Slerp(const Matrix3& a, const Matrix3& b, float t)
{
    // Interpolates along the arc between the two rotations at constant angular speed. Halfway
    // between 0 and 90 degrees about one axis, dot is 0.7071, the angle is 45 degrees and both
    // weights are 0.5412, which gives the 45 degree rotation.
    const Quaternion qa = RotationToQuaternion(a);
    Quaternion qb = RotationToQuaternion(b);
    float dot = qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z;
    // A quaternion and its negative stand for the same rotation, so a negative dot means the two
    // lie on the long way round. Flipping one makes the part turn through the shorter arc.
    if (dot < 0)
    {
        dot = -dot;
        qb = {-qb.w, -qb.x, -qb.y, -qb.z};
    }
    // Plain linear weights serve when the rotations nearly coincide: sin(angle) would then be
    // close to zero and the division below would lose all precision.
    float wa = 1 - t, wb = t;
    if (1 - dot > FLOAT_EPSILON)
    {
        const float angle = std::acos(std::min(dot, 1.0f));
        const float s = std::sin(angle);
        wa = std::sin((1 - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    const Quaternion q{wa * qa.w + wb * qb.w, wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y,
                       wa * qa.z + wb * qb.z};
    return QuaternionToRotation(q);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3((1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y, (1 - t) * a.z + t * b.z);
}

// The node itself, or each of its children when it has any.
template <class Visit> void ForNodeOrChildren(srNode* pNode, Visit&& visit)
{
    // A node with children is not visited itself. Placing both it and its children would apply the
    // same transform twice. The visitor must not unlink a child, because the walk reads the next
    // sibling after the visit.
    if (pNode->getFirstChild() == nullptr)
    {
        visit(pNode);
        return;
    }
    for (srNode* p = pNode->getFirstChild(); p != nullptr; p = p->getNextSibling())
        visit(p);
}

void Detach(srNode* pNode)
{
    if (pNode == nullptr)
        return;
    // ShowNode undoes both steps when the prop is placed again.
    pNode->setFlag(SR_NODE_HIDDEN);
    pNode->setParent(nullptr);
}
} // namespace

Quaternion RotationToQuaternion(const Matrix3& mat)
{
    float m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = mat.m[i / 3][i % 3];
    // The trace equals 4w² - 1, so a positive trace means w is large enough to divide by. For the
    // identity the trace is 3, s is 2 and the result is (1, 0, 0, 0).
    const float trace = m[0] + m[4] + m[8];
    if (trace > 0)
    {
        const float s = std::sqrt(trace + 1);
        return {s / 2, (m[7] - m[5]) / (2 * s), (m[2] - m[6]) / (2 * s), (m[3] - m[1]) / (2 * s)};
    }
    // With w possibly near zero, the component with the largest diagonal element is solved first
    // and the others are divided by it. For a half turn about z the diagonal is (-1, -1, 1), so i
    // is 2, s is 2 and the result is (0, 0, 0, 1).
    int i = 0;
    if (m[4] >= m[0])
        i = 1;
    if (m[8] >= m[i * 4])
        i = 2;
    const int j = (i + 1) % 3, k = (j + 1) % 3;
    auto at = [&](int r, int c) { return m[r * 3 + c]; };
    const float s = std::sqrt(at(i, i) - at(j, j) - at(k, k) + 1);
    float q[3];
    q[i] = s / 2;
    q[j] = (at(i, j) + at(j, i)) / (2 * s);
    q[k] = (at(i, k) + at(k, i)) / (2 * s);
    return {(at(k, j) - at(j, k)) / (2 * s), q[0], q[1], q[2]};
}

// ---- collision --------------------------------------------------------------------

INT32 Prop::UpdateCollision()
{
    // Returns the surface count of the collision record, or 0 when the prop is not collidable or
    // its node is absent. The record is taken from the node, so the node has to be placed before
    // the call.
    if ((m_uiFlags & PROP_COLLIDABLE) == 0)
        return 0;
    if (!IsRigid())
        FatalError("Collidable props can be of Transform type only.");
    AnimObj* pao = m_pRep->pAnimObj;
    if (AnimObjMeshCount(pao, PROP_LOD) != 1)
        FatalError("Collideable props should have a single LOD.");
    srNode* pNode = AnimObjGetMorphNode(pao, PROP_LOD, 0);
    if (pNode == nullptr)
    {
        srAssertFail("pstInstance", __FILE__, __LINE__, nullptr);
        return 0;
    }
    const UINT8 ubA = m_pRep->aubCollision[0], ubB = m_pRep->aubCollision[1];
    // The first call only builds the record. It marks no rebuild and leaves gfPartySettled alone,
    // even for a prop that is already running.
    if (m_pGDProp == nullptr)
    {
        m_pGDProp = std::make_unique<GDProp>(pNode, GetName(), m_pRep->ubFrame, ubA, ubB);
        return m_pGDProp->m_iSurfaceCount;
    }
    // PROP_SETTLE_PENDING separates a prop at rest from one in motion. Only the resting update
    // passes the real frame, and only the moving one raises gfPropRebuilt, so callers that want a
    // resting update must set the flag first.
    const bool fSettled = (m_uiFlags & PROP_SETTLE_PENDING) != 0;
    m_pGDProp->Update(pNode, fSettled, fSettled ? m_pRep->ubFrame : 0, ubA, ubB);
    if (!fSettled)
        gfPropRebuilt = true;
    if (m_pRep->ubPlayMode == PROP_PLAY_ONCE)
        gfPartySettled = 0;
    return m_pGDProp->m_iSurfaceCount;
}

// ---- frame arithmetic -------------------------------------------------------------

void Prop::FinishedOnce()
{
    if (m_pTrigger != nullptr)
        m_pTrigger->FireRecipientsOnRelease();
    // A door that stopped may open or close a line of sight.
    gfSightRecheck = 1;
}

// Moves ubFrame by n whole frames within the first to last range, both ends included, and may
// change the direction or end the run. The result is held in c and stored only near the end, so
// ubFrame still has the old frame while FinishedOnce fires the trigger.
void Prop::AdvanceFrames(INT32 n, INT32 iFrameCount)
{
    PropRep& r = *m_pRep;
    // This mode passes the whole frame count rather than the first to last range. It returns
    // before the play mode is looked at, so a random run is not ended here.
    if (r.ubEndMode == PROP_END_RANDOM)
    {
        r.ubFrame = UINT8(Random(UINT32(std::max(iFrameCount, 0))));
        return;
    }
    // R counts the steps between the ends, so the range holds R + 1 frames. The wrapping sums
    // below therefore use R + 1, while a ping-pong leg uses R because an end frame is not shown
    // twice.
    const INT32 F = r.ubFirstFrame, L = r.ubLastFrame, R = L - F;
    INT32 c = r.ubFrame;
    const bool fForward = r.ubDirection == PROP_FORWARD;
    const bool fBackward = r.ubDirection == PROP_BACKWARD;
    if (r.ubPlayMode == PROP_PLAY_ONCE)
    {
        if (fForward)
        {
            // The comparison is strict, so landing exactly on the last frame also ends the run:
            // with L = 10, c = 8 and n = 2 stops it at 10.
            if (c + n < L)
                c += n;
            else
            {
                c = L, r.fRunning = 0, r.ubDirection = PROP_STOPPED_AT_LAST;
                FinishedOnce();
            }
        }
        else if (fBackward)
        {
            if (c - n > F)
                c -= n;
            else
            {
                c = F, r.fRunning = 0, r.ubDirection = PROP_STOPPED_AT_FIRST;
                FinishedOnce();
            }
        }
    }
    else if (R <= 0)
        c = F; // a range of one frame never moves (and never divides)
    else
    {
        // A step shorter than R crosses an end at most once, so one correction is enough. With F =
        // 2, L = 5, c = 4 and n = 2 moving forward, c reaches 6: ping-pong folds it back to 4 and
        // turns backward, while wrapping gives 6 - 3 - 1 = 2.
        const bool fPingPong = r.ubEndMode == PROP_END_PING_PONG;
        if (n < R && fForward)
        {
            c += n;
            if (c > L)
            {
                if (fPingPong)
                    c = 2 * L - c, r.ubDirection = PROP_BACKWARD;
                else
                    c = c - R - 1;
            }
        }
        else if (n < R && fBackward)
        {
            c -= n;
            if (c < F)
            {
                if (fPingPong)
                    c = 2 * F - c, r.ubDirection = PROP_FORWARD;
                else
                    c = R + c + 1;
            }
        }
        else if (fForward || fBackward)
        {
            // The offset from F along the unfolded run; a backward run starts
            // mirrored at 2F - c, so its offset is F - c + n.
            const INT32 a = fForward ? c - F + n : F - c + n;
            if (fPingPong)
            {
                // Each R steps make one leg, and an odd leg number runs backward. With F = 2, L =
                // 5, c = 4 and n = 7 moving forward, a is 9, q is 3 and m is 0, so the prop stands
                // at 5 heading backward. Wrapping the same step gives 2 + 9 % 4 = 3. In the
                // backward wrap a can be 0, and the second modulo keeps a - 1 = -1 from giving a
                // negative remainder.
                const INT32 q = a / R, m = a % R;
                if (q % 2 != 0)
                    c = L - m, r.ubDirection = PROP_BACKWARD;
                else
                    c = F + m, r.ubDirection = PROP_FORWARD;
            }
            else
                c = fForward ? F + a % (R + 1) : L - ((a - 1) % (R + 1) + R + 1) % (R + 1);
        }
    }
    // Taking the larger of F and L as the upper bound keeps std::clamp valid when the last frame
    // lies before the first.
    c = std::clamp(c, F, std::max(F, L));
    r.ubFrame = UINT8(c);
    // The part paths are moved to the new frame here because UpdatePartPositions later applies
    // each path at whatever position it holds.
    if (IsRigid())
        if (std::vector<PathAI*>* pPaths = PartPaths(r.pAnimObj))
            for (PathAI* pPath : *pPaths)
                if (pPath != nullptr)
                    PathAISetPosition(pPath, float(c));
}

// Gives the frame that the current one blends toward, without changing any state. A play-once run
// holds at its end and a stopped direction returns the current frame. The result can pass the last
// frame: a ping-pong range of only frame 4, moving backward, gives 5, which PlaceRigidParts checks
// for.
UINT8 Prop::GetNextFrame() const
{
    const PropRep& r = *m_pRep;
    const INT32 c = r.ubFrame, F = r.ubFirstFrame, L = r.ubLastFrame;
    const bool fPingPong = r.ubEndMode == PROP_END_PING_PONG;
    INT32 next = c;
    if (r.ubPlayMode == PROP_PLAY_ONCE)
    {
        if (r.ubDirection == PROP_FORWARD && c < L)
            next = c + 1;
        else if (r.ubDirection == PROP_BACKWARD && c > F)
            next = c - 1;
    }
    else if (r.ubDirection == PROP_FORWARD)
        next = c < L ? c + 1 : (fPingPong ? c - 1 : F);
    else if (r.ubDirection == PROP_BACKWARD)
        next = c > F ? c - 1 : (fPingPong ? F + 1 : L);
    return UINT8(std::clamp(next, 0, 255));
}

// ---- the per-frame steps ----------------------------------------------------------

void Prop::StartByChance()
{
    PropRep& r = *m_pRep;
    // A chance of 0 never starts the prop, since the draw is never below it. The draw is repeated
    // on each update while the prop stands still.
    const float flDraw = float(GameRand()) / float(GAME_RAND_MAX);
    if (!(flDraw < r.flRandomChance))
        return;
    // A run that stopped at the last frame is replayed forward from the first. Any other state,
    // including a direction still at PROP_FORWARD, plays backward from the last frame.
    if (r.ubDirection == PROP_STOPPED_AT_LAST)
        r.ubDirection = PROP_FORWARD, r.ubFrame = r.ubFirstFrame;
    else
        r.ubDirection = PROP_BACKWARD, r.ubFrame = r.ubLastFrame;
    // The new run is timed from this moment, not from when the prop last moved.
    m_pTimer->Restart();
    r.fRunning = 1;
}

// Converts the timer's reading into n whole frames and a remainder: 2.3 steps two frames and
// leaves 0.3 for blending. The collision update comes first, so it uses the node as it was last
// placed, before this step.
void Prop::StepRunning()
{
    PropRep& r = *m_pRep;
    m_flFrameFraction = m_pTimer->GetElapsedFraction();
    UpdateCollision();
    // A fraction from a broken clock steps nothing rather than a huge count.
    if (!std::isfinite(m_flFrameFraction) || m_flFrameFraction < 0.0f)
        m_flFrameFraction = 0.0f;
    // The cap keeps the conversion to INT32 in range, as converting a float that does not fit is
    // undefined.
    constexpr float MAX_STEP = 1e6f;
    const INT32 n = INT32(std::min(m_flFrameFraction, MAX_STEP));
    m_flFrameFraction -= float(n);
    r.ubFramesStepped = UINT8(std::min(n, 255));
    if (n == 0)
        return;
    // Reached only once at least one whole frame has passed, so a prop that was turned back keeps
    // its mark until it has really moved.
    m_fTurnedBack = false;
    AdvanceFrames(n, GetFrameCount());
    AnimObj* pao = r.pAnimObj;
    // With PROP_PATH_ADVANCE the object's path runs on by itself and stops at the frame count,
    // even while the frames loop. Otherwise it follows the current frame.
    if (pao->pPath != nullptr)
    {
        if (m_uiFlags & PROP_PATH_ADVANCE)
            r.iPathPosition = std::min(r.iPathPosition + n, INT32(pao->ubFrameCount));
        else
            r.iPathPosition = r.ubFrame;
        PathAISetPosition(pao->pPath, float(r.iPathPosition));
    }
    // AdvanceFrames may have ended the run. The flag is set now, but UpdateAnimation sampled it
    // before this call, so the settling happens on the next update, after the last frame has been
    // placed.
    if (r.fRunning == 0)
        m_uiFlags |= PROP_SETTLE_PENDING;
}

void Prop::UpdateAnimation()
{
    PropRep& r = *m_pRep;
    const bool fSettlePending = (m_uiFlags & PROP_SETTLE_PENDING) != 0;
    // An inactive prop is still updated while a play-once run is under way or a settle is due, so
    // it does not halt halfway or keep a moving prop's collision.
    if (r.ubActive == 0 && !(r.ubPlayMode == PROP_PLAY_ONCE && r.fRunning) && !fSettlePending)
        return;
    if (r.pAnimObj == nullptr)
        return;
    // Cleared so that a prop which does not run this time is placed exactly on its frame, not
    // between two.
    m_flFrameFraction = 0.0f;
    bool fFrameSet = false;
    // The value -1 means no request. A frame beyond the count is dropped, because the request is
    // cleared below whether or not it was used.
    if (r.sPendingFrame != -1 && r.sPendingFrame < GetFrameCount())
    {
        fFrameSet = r.ubFrame != UINT8(r.sPendingFrame);
        r.ubFrame = UINT8(r.sPendingFrame);
    }
    r.sPendingFrame = -1;
    if (GetFrameCount() < 2 || r.fStepByTrigger)
    {
        // A stepped prop jumps to its frame: its parts and collision follow
        // at once, as a run's last frame settles them.
        if (fFrameSet && IsRigid() && GetWorld() != nullptr)
        {
            // The flag is raised only around these calls, so that UpdateCollision treats the jump
            // as a resting update with the real frame and does not report a moving prop.
            m_uiFlags |= PROP_SETTLE_PENDING;
            UpdatePartPositions(GetWorld());
            UpdateCollision();
            m_uiFlags &= ~PROP_SETTLE_PENDING;
        }
        return;
    }
    if (!r.fRunning && r.fRandomStart)
        StartByChance();
    const bool fWasSettling = fSettlePending;
    if (r.fRunning)
        StepRunning();
    // The old flag value is tested so that a run which ended in this same update waits for the
    // next one. A prop that has started again is not settled either.
    if (!r.fRunning && fWasSettling)
    {
        UpdatePartPositions(GetWorld());
        UpdateCollision();
        m_uiFlags &= ~PROP_SETTLE_PENDING;
    }
}

void Prop::RemoveFromScene(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    // Keeps the frame shown before the step, since UpdateAnimation may change ubFrame next.
    m_pRep->ubHiddenFrame = m_pRep->ubFrame;
    if (!IsRigid())
    {
        Detach(GetNode());
        return;
    }
    const UINT8 ubParts = AnimObjMeshCount(m_pRep->pAnimObj, PROP_LOD);
    for (UINT8 k = 0; k < ubParts; ++k)
        Detach(AnimObjGetMorphNode(m_pRep->pAnimObj, PROP_LOD, k));
}

void Prop::ShowNode(srNode* pNode, World* pWorld)
{
    pNode->clearFlag(SR_NODE_HIDDEN);
    // The parent is set only when it differs, so a node already in the dynamic scene is not
    // attached again.
    if (pNode->getParent() != pWorld->pDynamicScene)
        pNode->setParent(pWorld->pDynamicScene);
    if (pNode->isKindOf(dvModelInstance::CLASS_ID))
    {
        auto* pInstance = static_cast<dvModelInstance*>(pNode);
        pInstance->SetColourOffsets(0.0f, 0.0f, 0.0f);
        // Byte 73 of the settings is the frame-blending switch.
        pInstance->SetBlendFactor(gConfig.fMonsterObjects != 0 ? m_flFrameFraction : 0.0f);
        dvMeshModel* pMesh = pInstance->GetMeshModel();
        constexpr UINT32 MESH_MODEL_FLAG = 0x1;
        // Only props without a trigger are marked, so those that have one can still be picked.
        if (pMesh != nullptr && (pMesh->GetMeshFlags() & MESH_MODEL_FLAG) && m_pTrigger == nullptr)
            pInstance->SetInstanceFlags(DV_INSTANCE_NOT_PICKABLE);
    }
}

// Places each part between the current and the next frame by m_flFrameFraction. A part without a
// path or path points is shown where its node already stands.
void Prop::PlaceRigidParts(World* pWorld)
{
    AnimObj* pao = m_pRep->pAnimObj;
    const UINT8 ubParts = AnimObjMeshCount(pao, PROP_LOD);
    for (UINT8 k = 0; k < ubParts; ++k)
    {
        srNode* pNode = AnimObjGetMorphNode(pao, PROP_LOD, k);
        if (pNode == nullptr)
            continue;
        ShowNode(pNode, pWorld);
        PathAI* pPath = AnimObjGetLODEntry(pao, PROP_LOD, k);
        const INT32 iPoints = pPath != nullptr ? PathAIPointCount(pPath) : 0;
        if (iPoints == 0)
            continue;
        float t = m_flFrameFraction;
        // A path may hold fewer points than the prop has frames, so both indices are limited to
        // its last point. With 5 points, frame 7 uses point 4.
        const INT32 c = std::min<INT32>(m_pRep->ubFrame, iPoints - 1);
        INT32 next = GetNextFrame();
        // There is nothing to blend toward past the last frame, so the part stays on its current
        // point.
        if (next > m_pRep->ubLastFrame)
            t = 0.0f;
        next = std::min(next, iPoints - 1);
        pNode->getRotation(m_mPreviousRotation);
        Matrix3 rotation;
        rotation.SetIdentity();
        // Rotations can be fewer than points, and the part is then unrotated. Equal matrices are
        // used as stored, which spares the quaternion round trip and its rounding.
        if (size_t(std::max(c, next)) < pPath->pRotations.size())
        {
            const Matrix3& A = pPath->pRotations[size_t(c)];
            const Matrix3& B = pPath->pRotations[size_t(next)];
            rotation = SameMatrix(A, B) ? A : Slerp(A, B, t);
        }
        m_mRotation = rotation;
        const Vector3 location = Lerp(pPath->plsPoints[size_t(c)], pPath->plsPoints[size_t(next)], t);
        // Without enough scales the node keeps the scale it already has, instead of being reset to
        // 1.
        const bool fScales = size_t(std::max(c, next)) < pPath->pvecScales.size();
        const Vector3 scale =
            fScales ? Lerp(pPath->pvecScales[size_t(c)], pPath->pvecScales[size_t(next)], t)
                    : Vector3(1, 1, 1);
        ForNodeOrChildren(pNode,
                          [&](srNode* p)
                          {
                              p->setRotation(rotation);
                              p->setLocation(srVector3T<float>(location.x, location.y, location.z));
                              if (fScales)
                                  p->setScale(scale.x, scale.y, scale.z);
                          });
        // These members hold one position for the whole prop, so with several parts the last one
        // placed decides them. A collidable prop has a single part, and for it the pair spans two
        // successive placements.
        m_vPreviousPosition = m_vPosition;
        m_vPosition = location;
    }
}

void Prop::UpdateScene(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    if (m_pRep->ubActive == 0 || m_pRep->pAnimObj == nullptr)
        return;
    if (IsRigid())
        PlaceRigidParts(pWorld);
    else if (srNode* pNode = GetNode())
    {
        ShowNode(pNode, pWorld);
        AnimObj* pao = m_pRep->pAnimObj;
        // A path on the anim object takes precedence over the prop's own placement. Its position
        // was set when the frame was stepped or by PlaceAtCurrentFrame.
        if (pao->pPath != nullptr)
            PathAIApplyToNode(pao->pPath, pNode);
        else
        {
            const Vector3 position = PlacementGetPosition(m_pRep.get());
            const Matrix3 orientation = m_pRep->mOrientation;
            ForNodeOrChildren(pNode,
                              [&](srNode* p)
                              {
                                  p->setLocation(
                                      srVector3T<float>(position.x, position.y, position.z));
                                  p->setRotation(orientation);
                              });
        }
    }
    // Builds the collision record on the first placement, when the node finally stands where it
    // belongs. For a prop that is not collidable the pointer stays null and the call returns 0 at
    // once.
    if (m_pGDProp == nullptr)
        UpdateCollision();
}

// Puts the prop straight onto ubFrame without timing or blending, and touches neither the node
// flags nor the parents.
void Prop::PlaceAtCurrentFrame()
{
    AnimObj* pao = m_pRep->pAnimObj;
    if (pao == nullptr)
        return;
    if (IsRigid())
    {
        const UINT8 ubParts = AnimObjMeshCount(pao, PROP_LOD);
        for (UINT8 k = 0; k < ubParts; ++k)
        {
            srNode* pNode = AnimObjGetMorphNode(pao, PROP_LOD, k);
            PathAI* pPath = AnimObjGetLODEntry(pao, PROP_LOD, k);
            if (pNode == nullptr || pPath == nullptr)
                continue;
            PathAISetPosition(pPath, float(m_pRep->ubFrame));
            PathAIApplyToNode(pPath, pNode);
            const srVector3T<double>& at = pNode->getLocation();
            // Both positions are set alike, so the jump does not look like movement between two
            // frames.
            m_vPosition = m_vPreviousPosition = Vector3(float(at.x), float(at.y), float(at.z));
        }
        // Raised before UpdateCollision so that an existing record gets a resting update. It stays
        // set until UpdateAnimation settles the prop and clears it.
        m_uiFlags |= PROP_SETTLE_PENDING;
        UpdateCollision();
        return;
    }
    if (pao->pPath != nullptr)
    {
        PathAISetPosition(pao->pPath, float(m_pRep->ubFrame));
        if (srNode* pNode = GetNode())
            PathAIApplyToNode(pao->pPath, pNode);
    }
}

// Applies each part's path at its stored position, with no blending. PlaceRigidParts may have left
// the part between two frames, so settling goes through here before the collision is updated.
void Prop::UpdatePartPositions(World* pWorld)
{
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    if (!IsRigid())
        return;
    AnimObj* pao = m_pRep->pAnimObj;
    const UINT8 ubParts = AnimObjMeshCount(pao, PROP_LOD);
    for (UINT8 k = 0; k < ubParts; ++k)
    {
        srNode* pNode = AnimObjGetMorphNode(pao, PROP_LOD, k);
        PathAI* pPath = AnimObjGetLODEntry(pao, PROP_LOD, k);
        if (pNode == nullptr)
        {
            srAssertFail("psrMesh", __FILE__, __LINE__, nullptr);
            continue;
        }
        if (pPath != nullptr)
            PathAIApplyToNode(pPath, pNode);
        const srVector3T<double>& at = pNode->getLocation();
        m_vPreviousPosition = m_vPosition;
        m_vPosition = Vector3(float(at.x), float(at.y), float(at.z));
    }
}

// The world's first prop has to be stepped before its others: gfPropRebuilt is cleared at that
// prop, and a rebuild reported earlier in the frame would be lost. Props of another world, such as
// a sky, do not clear it.
void StepPropInWorld(Prop* pProp, World* pWorld)
{
    if (pProp == nullptr || pWorld == nullptr)
        return;
    // The first prop of the level world starts the frame's rebuild record.
    if (pWorld == GetWorld() && !pWorld->plsProps.empty() && pWorld->plsProps[0] == pProp)
        gfPropRebuilt = false;
    pProp->RemoveFromScene(pWorld);
    pProp->UpdateAnimation();
    pProp->UpdateScene(pWorld);
}
