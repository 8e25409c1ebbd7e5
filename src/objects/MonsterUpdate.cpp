// The monster's behaviour per frame: shade in the sun's shadow, fades, the
// idle/transition/walk/talk cycle rules, the frame clock, and its placement
// in the world with mouth, shrink and the signs above its head.

#include <algorithm>
#include <cmath>
#include <string>

#include "game/CharacterRecord.h"
#include "game/UtilityFunctions.h"
#include "objects/AnimObj.h"
#include "objects/Monster.h"
#include "objects/MonsterRecords.h"
#include "objects/MonsterServices.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "render/3d.h"
#include "render/3dapi.h"
#include "render/dvLight.h"
#include "render/dvMeshModel.h"
#include "render/dvModelInstance.h"
#include "render/dvTextureAnim.h"
#include "services/CombatServices.h"
#include "services/LevelServices.h"
#include "services/RenderServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "sr/srNode.h"
#include "sr/srScene.h"
#include "sr/srTexture.h"
#include "world/Navigator.h"
#include "world/Octree.h"
#include "world/PartyCamera.h"

namespace
{
// Shade moves between these two levels in steps of 0.05, at most one step per 0.025 s, so going
// from 0.75 to 0 takes about 15 steps, or close to 0.4 s at the quickest.
constexpr float SHADE_LIT = 0.75f;
constexpr float SHADE_DARK = 0.0f;
constexpr float SHADE_STEP = 0.05f;
constexpr float SHADE_STEP_SECONDS = 0.025f;
constexpr float FULL_LIGHT = 1.0f;
constexpr UINT32 COMBAT_STATUS_IN_PROGRESS = 2; // the combat action status of a running action
constexpr float FADE_OUT_SECONDS = 3.0f;
constexpr float DEATH_WAIT_SECONDS = 5.0f;
constexpr UINT32 TALK_BASE_MS = 2000;
constexpr UINT32 TALK_RANDOM_MS = 2000;
constexpr UINT32 MOUTH_CHANGE_MS = 120;
// There are more draws than frames on purpose of the fold in RandomMouthFrame: a draw of 4 or
// above becomes frame 0, which so comes up more often than the others.
constexpr UINT32 MOUTH_DRAWS = 6;
constexpr INT32 MOUTH_FRAMES = 4;
constexpr UINT32 CONDITION_SLOWED = 5;
// This is a threshold, not a single condition: a worst condition of 14 or higher holds the
// monster.
constexpr UINT32 WORST_CONDITION_HELD = 14;
constexpr float SHRINK_STEP = 0.1f;
constexpr float HALF_TURN = 3.1415925f;
// The sign scale is the camera distance times this, so 1000 units give 0.4 and the cap of 1 is
// reached at 2500 units.
constexpr float SIGN_SCALE_PER_UNIT = 0.0004f;
constexpr float TRIANGLE_RAISE = 30.0f;
// The index is the character's colour, with the party slot as the fallback; see SetTargetTriangle.
const char* const TRIANGLE_TEXTURES[MONSTER_PARTY_SLOTS] = {
    "TriRed.tga",    "TriGreen.tga",  "TriPurple.tga", "TriBlue.tga",
    "TriOrange.tga", "TriYellow.tga", "TriPink.tga",   "TriBrown.tga"};
constexpr float SPELL_ICON_RAISE = 255.0f;
constexpr float SPELL_ROW_HEIGHT = 75.0f;
constexpr size_t SPELL_ICONS_PER_ROW = 4;
// At 0.2 units per millisecond a damage number climbs 200 units a second, and it is destroyed once
// it is more than DAMAGE_NUMBER_REACH from the monster's vertex position.
constexpr float DAMAGE_RISE_PER_MS = 0.2f;
constexpr float DAMAGE_NUMBER_REACH = 1000.0f;
constexpr const char* HOME_POSITION = "NP_Balbrakhome";
constexpr const char* SCREG_VARIABLE = "ScregActive";
constexpr UINT8 DIRECTION_FORWARD = 1;
constexpr UINT8 DIRECTION_BACKWARD = 3;
// The draw value of a monster's mesh chain in the renderer's passes.
constexpr INT32 MONSTER_DRAW_VALUE = 4;

// One arrangement of signs. Entries past the arrangement's own count stay 0 and are not meant to
// be read, so the index into SIGN_ROWS has to match the number of signs placed.
struct SignRow
{
    float aflX[8];
    float aflY[8];
    // Multiplies the node's scale alone; the offsets above are not affected by it.
    float flSize;
};

// Sign positions on the camera's right and up axes by the number of signs.
constexpr SignRow SIGN_ROWS[9] = {
    {{}, {}, 0.0f},
    {{0}, {0}, 0.3f},
    {{-75, 75}, {0, 0}, 0.2f},
    {{-75, 0, 75}, {0, 0, 0}, 0.15f},
    {{-112.5f, -37.5f, 37.5f, 112.5f}, {0, 0, 0, 0}, 0.15f},
    {{-112.5f, -37.5f, 37.5f, 112.5f, 0}, {0, 0, 0, 0, 75}, 0.15f},
    {{-112.5f, -37.5f, 37.5f, 112.5f, -37.5f, 37.5f}, {0, 0, 0, 0, 75, 75}, 0.15f},
    {{-112.5f, -37.5f, 37.5f, 112.5f, -75, 0, 75}, {0, 0, 0, 0, 75, 75, 75}, 0.15f},
    {{-112.5f, -37.5f, 37.5f, 112.5f, -112.5f, -37.5f, 37.5f, 112.5f},
     {0, 0, 0, 0, 75, 75, 75, 75},
     0.15f},
};

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vector3 PartyCamera()
{
    Vector3 p(0, 0, 0);
    GetGDCameraPosition(&p);
    return p;
}

// Without a world the light counts as full, so the shade code sees no drop in light.
float WorldLightLevel()
{
    const World* pWorld = GetWorld();
    return pWorld != nullptr ? pWorld->flLightValue : FULL_LIGHT;
}

// The kind check has to come before the cast, since a cycle's node need not be a model instance;
// null in or a wrong kind gives null out.
srMeshModel* MeshModelOf(srNode* pNode)
{
    if (pNode == nullptr || !pNode->isKindOf(dvModelInstance::CLASS_ID))
        return nullptr;
    return static_cast<dvModelInstance*>(pNode)->GetMeshModel();
}

dvModelInstance* AsInstance(srNode* pNode)
{
    return pNode != nullptr && pNode->isKindOf(dvModelInstance::CLASS_ID)
               ? static_cast<dvModelInstance*>(pNode)
               : nullptr;
}

// Places one sign: an offset on the camera's axes, scaled and added to a base.
void PlaceSign(srNode* pNode, const Matrix3& rotation, float x, float y, float g,
               const Vector3& base, float flSize, bool fHidden)
{
    if (pNode == nullptr)
        return;
    // Offset and size share the factor g, so a row keeps its proportions at any distance. With x =
    // 75, g = 0.5 and flSize = 0.2 the sign sits 37.5 units along the camera's right axis at scale
    // 0.1.
    Vector3 offset(x * g, y * g, 0.0f), turned;
    rotation.Transform(turned, offset);
    pNode->setLocation(Vector3(base.x + turned.x, base.y + turned.y, base.z + turned.z));
    pNode->setScale(g * flSize, g * flSize, g * flSize);
    if (fHidden)
        pNode->setFlag(SR_NODE_HIDDEN);
    else
        pNode->clearFlag(SR_NODE_HIDDEN);
}
} // namespace

// Draws until the result differs from the current frame, so the mouth visibly changes each time.
// With frame 0 showing, draws of 0, 4 and 5 are all rejected.
INT32 RandomMouthFrame(INT32 iCurrent)
{
    for (;;)
    {
        INT32 iDraw = static_cast<INT32>(Random(MOUTH_DRAWS));
        if (iDraw >= MOUTH_FRAMES)
            iDraw = 0;
        if (iDraw != iCurrent)
            return iDraw;
    }
}

// ---- fades --------------------------------------------------------------------

void Monster::StartFadeIn(float flSeconds)
{
    if (iFadeState == FADE_IN)
        return;
    MonsterRep& rep = *Rep();
    fadeTimer.SetDuration(flSeconds);
    fadeTimer.Restart();
    // A fade out that is turned round carries on from the present blend: at blend 0.4 the timer is
    // set to 0.4, and RunFade then computes 0.4 again, so there is no jump. From another state the
    // fade starts at 0.
    if (iFadeState == FADE_OUT)
        fadeTimer.SetElapsedFraction(rep.flBlend);
    else
    {
        rep.flBlend = 0.0f;
        rep.fUseBlend = 1;
    }
    iFadeState = FADE_IN;
    uiFlags &= ~MONSTER_FADED_OUT;
}

void Monster::FadeOut(float flSeconds)
{
    // A negative state makes the call do nothing, so a fade already under way in such a state is
    // not restarted.
    if (iFadeState < 0)
        return;
    MonsterRep& rep = *Rep();
    const bool fFadingIn = iFadeState == FADE_IN;
    fadeTimer.SetDuration(flSeconds);
    fadeTimer.Restart();
    // The mirror of StartFadeIn: RunFade uses one minus the fraction when fading out, so a blend
    // of 0.3 needs a fraction of 0.7 to continue smoothly.
    if (fFadingIn)
        fadeTimer.SetElapsedFraction(1.0f - rep.flBlend);
    else
    {
        rep.flBlend = 1.0f;
        rep.fUseBlend = 1;
    }
    iFadeState = FADE_OUT;
}

// The record leaves play at the start of the fade, not at its end. MONSTER_FADING_OUT makes
// IsActive answer true without asking the record, so the monster stays drawn while it fades,
// unless it is forced inactive.
void Monster::StartFadeOut(INT8 iAction)
{
    uiFlags |= MONSTER_FADING_OUT;
    FadeOut(FADE_OUT_SECONDS);
    MonsterRecordRemoveFromPlay(iGameplayId);
    iPostFadeAction = iAction;
}

// Only starts the wait; the blend is left as it is. RunFade begins the real fade when the 5 s are
// over, so the monster is gone about 8 s after this call.
void Monster::FadeOutAfterDeath()
{
    uiFlags |= MONSTER_FADING_OUT;
    iFadeState = FADE_WAIT;
    fadeTimer.SetDuration(DEATH_WAIT_SECONDS);
    fadeTimer.Restart();
}

void Monster::ApplyPostFadeAction()
{
    if (iPostFadeAction == POST_FADE_GO_HOME)
    {
        float position[3] = {0, 0, 0};
        // If the level has no such location the monster stays where it is, rather than being moved
        // to the zero position set above.
        if (FindNamedLocation(HOME_POSITION, position, nullptr, nullptr))
            SetLocation(Vector3(position[0], position[1], position[2]));
    }
    else if (iPostFadeAction == POST_FADE_CLEAR_VARIABLE)
    {
        LevelServices& level = GetLevelServices();
        const INT32 iVariable = level.FindTriggerVariable(SCREG_VARIABLE);
        // A negative index means the level does not have the variable, and nothing is written.
        if (iVariable >= 0)
            level.SetTriggerVariable(iVariable, 0);
    }
}

void Monster::RunFade()
{
    if (iFadeState == FADE_NONE)
        return;
    MonsterRep& rep = *Rep();
    const float w = fadeTimer.ElapsedFraction();
    if (iFadeState == FADE_WAIT)
    {
        if (w >= 1.0f)
        {
            // The state is cleared first so that FadeOut does not take the wait for a running
            // fade; it then starts from full blend. The first change of blend comes with the next
            // update.
            iFadeState = FADE_NONE;
            FadeOut(FADE_OUT_SECONDS);
        }
        return;
    }
    rep.flBlend = iFadeState == FADE_IN ? w : 1.0f - w;
    rep.fUseBlend = 1;
    if (w < 1.0f)
        return;
    // Set only when a fade out has run to its end. AddToWorld reads the flag to take the monster
    // out of the scene, and StartFadeIn clears it.
    if (iFadeState == FADE_OUT)
        uiFlags |= MONSTER_FADED_OUT;
    iFadeState = FADE_NONE;
}

// ---- shade --------------------------------------------------------------------

void Monster::RunSunShade(float flDistance)
{
    const float flLight = WorldLightLevel();
    // Reset at the first update and when the light falls below full, not on
    // every frame below it: that kept the shade from ever moving.
    const bool fDropped = flLight < FULL_LIGHT && flLastLightLevel >= FULL_LIGHT;
    flLastLightLevel = flLight;
    if (fFirstUpdate || fDropped)
    {
        fFirstUpdate = 0;
        flShade = flShadeTarget = SHADE_LIT;
        ShadeAllNodes(flShade);
        shadeTimer.SetDuration(SHADE_STEP_SECONDS);
        shadeTimer.Restart();
        iSunState = 1;
        fRecheckSun = 1;
    }
    World* pWorld = GetWorld();
    // The line test to the sun is run only after a reset or when the monster has moved far enough,
    // and not at all without light, as it is too much work for each frame.
    if (flLight > 0.0f && (fRecheckSun || m_fMovedFar))
    {
        fRecheckSun = 0;
        Vector3 sun;
        if (pWorld != nullptr && pWorld->flObjectDrawDistance > flDistance &&
            GetRenderServices().GetSunPosition(&sun.x))
        {
            Vector3 from, end = sun;
            GetVertexPosition(&from);
            // With no octree there is nothing to block the line, so the monster counts as lit.
            const bool fClear = gpOctree == nullptr || gpOctree->IsLineClear(from, end, false);
            // iSunState is 1 in the sun and 0 in shadow. The target changes only when the test
            // disagrees with it, so repeated equal answers do not restart the timer and stall the
            // steps.
            if (fClear && iSunState == 0)
            {
                flShadeTarget = SHADE_LIT;
                shadeTimer.Restart();
                iSunState = 1;
            }
            else if (!fClear && iSunState == 1)
            {
                flShadeTarget = SHADE_DARK;
                shadeTimer.Restart();
                iSunState = 0;
            }
        }
    }
    if (flShade != flShadeTarget && shadeTimer.Expired())
    {
        // One step per call however long the frame was. The min and max make the last step land
        // exactly on the target, which the inequality test above needs in order to stop.
        flShade = flShade < flShadeTarget ? std::min(flShade + SHADE_STEP, flShadeTarget)
                                          : std::max(flShade - SHADE_STEP, flShadeTarget);
        ShadeAllNodes(flShade);
        shadeTimer.Restart();
    }
}

// ---- the cycle rules ----------------------------------------------------------

bool Monster::Standing() const
{
    // Either flag is enough: a move that has finished counts as standing just as a stop does.
    return m_fStopped != 0 || m_fMoveFinished != 0;
}

// Only asks for a cycle; bCycle itself is not changed here. Callers set direction, behaviour and
// start frame after the call where they need them. The frame clock is restarted so that time spent
// before the request is not counted.
void Monster::QueueCycle(INT32 iCycle)
{
    MonsterRep& rep = *Rep();
    rep.bPendingCycle = static_cast<INT8>(iCycle);
    rep.fAnimating = 1;
    rep.uiLastFrameTime = KitTimerMilliseconds();
}

void Monster::RunCycleRules()
{
    MonsterRep& rep = *Rep();
    // A queued cycle must be taken up before another rule may run, or a later rule would overwrite
    // it. While a script waits, the script has charge of the cycles.
    if ((uiFlags & MONSTER_SCRIPT_WAITS) || rep.bPendingCycle != NO_CYCLE)
        return;
    const bool fComplete = GetState(QUERY_COMPLETE) != 0;
    const bool fAtEnd = GetState(QUERY_AT_END) != 0;
    switch (rep.bCycle)
    {
    case CYCLE_BIRTH:
        if (fComplete)
        {
            QueueCycle(CYCLE_IDLE);
            rep.bPendingBehaviour = NEVER_STOP;
            rep.sPendingFrame = 0;
        }
        break;
    case CYCLE_IDLE:
    case CYCLE_SPICE:
        // The idle is left only at its end or on a wrap, so the clip is not cut short when a move
        // begins.
        if (!Standing() && (fAtEnd || Wrapped()))
        {
            // Releases the hold that MonsterUpdate sets while an idle monster wants to move. The
            // cycle queued below keeps MonsterUpdate from setting it again before the change.
            m_ulMode &= ~NAV_MODE_HOLD;
            if (IsCycleSupported(CYCLE_TRANSITION))
            {
                QueueCycle(CYCLE_TRANSITION);
                rep.bDirection = DIRECTION_FORWARD;
                rep.bPendingBehaviour = BEHAVIOUR_ONCE;
                rep.sPendingFrame = 0;
            }
            else
            {
                QueueCycle(CYCLE_WALK);
                rep.bPendingBehaviour = NEVER_STOP;
            }
        }
        break;
    case CYCLE_TRANSITION:
        if (fComplete)
        {
            // One transition clip serves both ways: played forward it leads from idle to walk,
            // played backward from walk to idle. The direction is therefore the only sign of which
            // cycle comes next, and it is put back to forward for the idle.
            if (rep.bDirection == DIRECTION_BACKWARD || rep.bDirection == FRAME_HELD_BACKWARD)
            {
                rep.bDirection = DIRECTION_FORWARD;
                QueueCycle(CYCLE_IDLE);
            }
            else
                QueueCycle(CYCLE_WALK);
            rep.bPendingBehaviour = NEVER_STOP;
            rep.sPendingFrame = 0;
        }
        break;
    case CYCLE_WALK:
    {
        if (!Standing())
            break;
        const INT32 iFrames = GetState(QUERY_NUM_FRAMES);
        // The walk stops at its end or on a wrap, and also anywhere in its first half unless
        // fFullTransition is set. With 20 frames, a stop at frame 7 acts at once, while one at
        // frame 12 waits for the end.
        if (!fAtEnd && !Wrapped() && (rep.fFullTransition || rep.bFrame >= iFrames / 2))
            break;
        for (UINT32 uiSound : plsPlayingSounds)
            StopSound(static_cast<SoundId>(uiSound));
        plsPlayingSounds.clear();
        if (IsCycleSupported(CYCLE_TRANSITION))
        {
            QueueCycle(CYCLE_TRANSITION);
            // Set after QueueCycle and read by the transition case above, which then goes on to
            // idle instead of walk.
            rep.bDirection = DIRECTION_BACKWARD;
            rep.bPendingBehaviour = BEHAVIOUR_ONCE;
            rep.sPendingFrame = static_cast<INT16>(iFrames - 1);
            uiFlags |= MONSTER_KEEP_DIRECTION;
        }
        else
        {
            QueueCycle(CYCLE_IDLE);
            rep.bPendingBehaviour = NEVER_STOP;
        }
        break;
    }
    case CYCLE_TALK_SPICE:
        if (!fComplete)
            break;
        // The end of this cycle is where a conversation is seen to be over. While fTalking holds,
        // a new stretch of CYCLE_TALK begins with a fresh start time and a length of at least
        // TALK_BASE_MS.
        if (fTalking)
        {
            iTalkCycle = CYCLE_TALK_SPICE;
            uiTalkStart = GetTickCount32();
            iTalkLength = static_cast<INT32>(TALK_BASE_MS + Random(TALK_RANDOM_MS));
            QueueCycle(CYCLE_TALK);
            rep.bDirection = DIRECTION_FORWARD;
            rep.bPendingBehaviour = BEHAVIOUR_ONCE;
        }
        else
        {
            QueueCycle(CYCLE_IDLE);
            rep.sPendingFrame = 0;
        }
        break;
    case CYCLE_TALK:
        if (!fComplete)
            break;
        // The unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFF00
        // and a present of 0x100 give 512 ms. A negative length counts as 0. Until the time is up,
        // the talk cycle is queued again after each pass.
        if (GetTickCount32() - uiTalkStart > static_cast<UINT32>(std::max(iTalkLength, 0)) &&
            IsCycleSupported(CYCLE_TALK_SPICE))
            QueueCycle(CYCLE_TALK_SPICE);
        else
            QueueCycle(CYCLE_TALK);
        rep.bDirection = DIRECTION_FORWARD;
        rep.bPendingBehaviour = BEHAVIOUR_ONCE;
        rep.sPendingFrame = 0;
        break;
    case CYCLE_SPELL:
        if (fComplete)
        {
            QueueCycle(CYCLE_IDLE);
            rep.bDirection = DIRECTION_FORWARD;
            rep.bPendingBehaviour = NEVER_STOP;
            rep.sPendingFrame = 0;
        }
        break;
    default:
        break;
    }
}

// ---- the per-frame update -----------------------------------------------------

void Monster::MonsterUpdate()
{
    MonsterRep* pRep = Rep();
    if (pRep == nullptr)
    {
        srAssertFail("m_pRep", __FILE__, __LINE__, nullptr);
        return;
    }
    Vector3 position;
    GetPosition(position);
    // Shade and fade come first because the ground shadow below depends on the fade state they
    // leave.
    RunSunShade(Distance(PartyCamera(), position));
    RunFade();
    ShowGroundShadow(pRep->bCycle != CYCLE_BIRTH && pRep->bCycle != CYCLE_DIE &&
                     iFadeState == FADE_NONE && !(uiFlags & MONSTER_FADED_OUT));
    const bool fRecord = MonsterRecordExists(iGameplayId);
    // An idle monster that wants to move is held until RunCycleRules queues a walk or transition,
    // so it does not slide along in its idle pose. This must come before Navigator::Update to act
    // in the same frame.
    if ((pRep->bCycle == CYCLE_IDLE || pRep->bCycle == CYCLE_SPICE) &&
        pRep->bPendingCycle == NO_CYCLE && !Standing())
        m_ulMode |= NAV_MODE_HOLD;
    const bool fSlowed = fRecord && MonsterRecordConditionActive(iGameplayId, CONDITION_SLOWED);
    const bool fHeld = fRecord && MonsterRecordWorstCondition(iGameplayId) >= WORST_CONDITION_HELD;
    Navigator::Update(fHeld ? 1 : 0, fSlowed ? 1 : 0);
    // Scripts rest during combat and for a dying monster. They run before the cycle rules, which
    // look at the script's wait flag and any cycle it has queued.
    if (pRep->bCycle != CYCLE_DIE && fHasScript && !GameInCombatMode())
        MonScriptParse(this);
    RunCycleRules();
    // Signs, frame clock and texture need a loaded model; movement, fades and cycle rules above go
    // on without one.
    if (!pRep->fReady)
        return;
    LayoutOverheadSigns();
    const bool fIdle = pRep->bCycle == CYCLE_IDLE || pRep->bCycle == CYCLE_SPICE;
    const bool fPendingIdle = pRep->bPendingCycle == NO_CYCLE ||
                              pRep->bPendingCycle == CYCLE_IDLE ||
                              pRep->bPendingCycle == CYCLE_SPICE;
    // Moving the last frame time up to now leaves the clock no time to advance, which freezes the
    // idle pose while the key is held. The monster whose action is running is left out.
    if (gfKeyState[VK_CODE_CONTROL] && GameInCombatMode() && fIdle && fPendingIdle &&
        (GamePartyMovementMode() || GetCombatServices().CombatHoldsPartyMove()) &&
        !ActsInCombatNow())
        pRep->uiLastFrameTime = KitTimerMilliseconds();
    // The walk plays at the rate set by the path request, so the steps can match the movement;
    // other cycles play at 1. The slowed condition halves either, for example 1.2 to 0.6.
    float flSpeed = pRep->bCycle == CYCLE_WALK ? Request().flAnimRate : 1.0f;
    if (fSlowed)
        flSpeed *= 0.5f;
    Update(flSpeed);
    RestartAnimatedTexture();
    if (pAttachedNode != nullptr)
    {
        // Read again because Navigator::Update may have moved the monster since the first reading.
        GetPosition(position);
        pAttachedNode->setLocation(position);
    }
}

// An animated texture on a cycle's mesh starts again with the cycle: the mesh
// is asked once per cycle start whether it carries textures per polygon.
void Monster::RestartAnimatedTexture()
{
    MonsterRep& rep = *Rep();
    // Works only on the cycle's first frame; later frames leave the texture running.
    if (rep.bFrame != 0)
        return;
    srMeshModel* pModel = MeshModelOf(rep.GetMeshNode(rep.bCycle, 0, rep.bLOD));
    if (!(uiFlags & MONSTER_TEXTURE_CHECKED))
    {
        uiFlags |= MONSTER_TEXTURE_CHECKED;
        if (pModel != nullptr && pModel->getPolyTextures() != nullptr)
            uiFlags |= MONSTER_POLYGON_TEXTURES;
        else
            uiFlags &= ~MONSTER_POLYGON_TEXTURES;
    }
    if (!(uiFlags & MONSTER_POLYGON_TEXTURES) || pModel == nullptr ||
        pModel->getPolygonCount() == 0)
        return;
    // Polygon 0 stands for the whole mesh: if its texture is not an animated one, nothing is
    // restarted.
    srTexture* pTexture = pModel->getPolyTexture(0);
    if (pTexture != nullptr && pTexture->isKindOf(dvTextureAnim::CLASS_ID))
        static_cast<dvTextureAnim*>(pTexture)->Restart(0);
}

// ---- placement in the world ---------------------------------------------------

void Monster::AddToWorld(World* pWorld)
{
    MonsterRep& rep = *Rep();
    Vector3 position;
    GetPosition(position);
    position.y += m_flVerticalOffset;
    PlacementSetPosition(&rep, position);
    Matrix3 orientation;
    orientation.SetIdentity();
    // The mesh is turned half a circle from the navigator's heading. Turn, pitch and roll are then
    // applied in that order, and changing it would change the final orientation.
    const float flTurn = NormalizeAngle(GetHeading() + HALF_TURN);
    if (flTurn != 0.0f)
        orientation.RotateY(flTurn);
    if (Request().flPitch != 0.0f)
        orientation.RotateX(Request().flPitch);
    if (Request().flRoll != 0.0f)
        orientation.RotateZ(std::sin(Request().flRoll), std::cos(Request().flRoll));
    rep.mOrientation = orientation;
    srNode* pNode = rep.fReady ? GetCurrentMesh() : nullptr;
    if ((uiFlags & MONSTER_SHRINKING) && pNode != nullptr)
    {
        // The factor stops at 0: below it the mesh would turn inside out.
        const srVector3T<double> scale = pNode->getScale();
        // The factor is applied to the scale read back from the node, so the shrinking builds up:
        // factors of 1, 0.9 and 0.8 leave 1, 0.9 and 0.72 of the height. It goes by calls, not by
        // time.
        pNode->setScale(scale.x, scale.y * std::max(aflFactors[1], 0.0f), scale.z);
        aflFactors[1] = std::max(aflFactors[1] - SHRINK_STEP, 0.0f);
    }
    if (fTalking && ubTalkKind != 0)
        MoveMouth(pNode);
    // Done before the hidden test, so a monster out of sight still keeps its octree cell up to
    // date.
    if (m_fMovedFar && gpOctree != nullptr && iGameplayId > 0)
        gpOctree->UpdateMonsterCell(iGameplayId & 0xFFFF, position);
    // A faded-out monster is left out too: at blend 0 it would still be drawn.
    const bool fHidden = (pHidingNode != nullptr && pHidingNode->isFlagSet(SR_NODE_HIDDEN)) ||
                         (uiFlags & MONSTER_FADED_OUT) != 0 || !IsActive(0);
    if (fHidden)
    {
        // Hidden, it leaves the scene: mesh, ground shadow and lights.
        TakeOutOfScene();
        // fShown remembers the last state, so particles and lights are switched on the change and
        // not in each frame.
        if (fShown)
        {
            fShown = 0;
            SetCycleParticles(-1);
            ShowLights(false);
        }
        return;
    }
    if (pWorld == nullptr)
    {
        srAssertFail("pWorld", __FILE__, __LINE__, nullptr);
        return;
    }
    // Mesh, particles, ground shadow and the cycle's lights.
    GrCycle::AddToWorld(pWorld);
    if (srNode* pShown = rep.fReady ? GetCurrentMesh() : nullptr)
    {
        if (dvModelInstance* pInstance = AsInstance(pShown))
            pInstance->SetBlendFactor(0.0f);
        SetChainMember(pShown, MONSTER_DRAW_VALUE);
    }
    if (rep.pMonsterLight != nullptr)
        UpdateMonFixedLight(rep.pMonsterLight, position);
    if (!fShown)
    {
        fShown = 1;
        SetCycleParticles(rep.bCycle);
        ShowLights(true);
    }
}

void Monster::MoveMouth(srNode* pNode)
{
    const UINT32 uiNow = GetTickCount32();
    // A closed mouth keeps its stored frame and time; the frame is picked up again when it opens.
    if (!fMouthClosed && uiNow - uiLastMouthChange > MOUTH_CHANGE_MS)
    {
        uiLastMouthChange = uiNow;
        iMouthFrame = RandomMouthFrame(iMouthFrame);
    }
    if (dvModelInstance* pInstance = AsInstance(pNode))
        if (srTexture* pMouth = pInstance->GetMouthTexture())
            if (pMouth->isKindOf(dvTextureAnim::CLASS_ID))
            {
                auto* pFrames = static_cast<dvTextureAnim*>(pMouth);
                // Manual mode is set so that the frame chosen here stands, instead of the
                // texture's own timing. A closed mouth shows frame 0.
                pFrames->m_ubMode = DV_ANIM_MANUAL;
                pFrames->SetCurrentFrame(fMouthClosed ? 0 : (iMouthFrame & 0xFFFF));
            }
}

bool Monster::ActsInCombatNow() const
{
    // The combat pause holds every monster but the one whose action is under
    // way (a monster only selected to act still holds).
    CombatServices& combat = GetCombatServices();
    // The test for a positive id comes first, since a negative one would turn into a large
    // unsigned number in the cast.
    return iGameplayId > 0 && combat.ActingMonsterID() == static_cast<UINT32>(iGameplayId) &&
           combat.CombatActionStatus() == COMBAT_STATUS_IN_PROGRESS;
}

bool Monster::IsActive(UINT8 fFlag)
{
    if (fForcedInactive)
        return false;
    // The order of the tests matters: forced inactive beats everything, then come the cases that
    // are active without a look at the record, among them any fade in progress and monsters that
    // have no record.
    if (fForcedActive || fAlwaysActive || iGameplayId <= 0 || (uiFlags & MONSTER_FADING_OUT) ||
        iFadeState != FADE_NONE || !MonsterRecordExists(iGameplayId))
        return true;
    // The sight passes keep these flags on the record.
    if (MonsterRecordHidesUntilSpotted(iGameplayId))
        return MonsterRecordSightedByParty(iGameplayId);
    // A set flag asks whether the party can see the monster, a clear one only whether it is within
    // viewing distance, which is what AddToWorld uses.
    return fFlag ? MonsterRecordVisibleToParty(iGameplayId)
                 : MonsterRecordWithinViewingDistance(iGameplayId);
}

// ---- signs above the monster --------------------------------------------------

void SetTargetTriangle(INT32 iSlot, Monster* pMonster, bool fOn)
{
    if (pMonster == nullptr || iSlot < 0 || iSlot >= MONSTER_PARTY_SLOTS)
        return;
    MonsterRep& rep = *pMonster->Rep();
    // A reference to the slot itself, so that creating or destroying the node below updates the
    // monster's own table.
    srNode*& pTriangle = rep.apTriangles[iSlot];
    if (fOn && pTriangle == nullptr)
    {
        const XCharRecord* pChar = PartyXChar(iSlot);
        const INT32 iColour = pChar != nullptr ? pChar->iColour : iSlot;
        const char* zTexture =
            TRIANGLE_TEXTURES[iColour >= 0 && iColour < MONSTER_PARTY_SLOTS ? iColour : iSlot];
        pTriangle =
            CreateBillboardNode((std::string("Data\\Monsters\\Bitmaps\\") + zTexture).c_str());
        // On failure the slot stays null and the count is not raised, so both still agree.
        if (pTriangle == nullptr)
            return;
        World* pWorld = GetWorld();
        if (pWorld != nullptr && pWorld->pDynamicScene != nullptr)
            pTriangle->setParent(pWorld->pDynamicScene);
        // The count must equal the number of filled slots, because LayoutOverheadSigns picks the
        // arrangement by it.
        ++rep.iTriangleCount;
    }
    else if (!fOn && pTriangle != nullptr)
    {
        DestroyMonsterNode(pTriangle);
        pTriangle = nullptr;
        --rep.iTriangleCount;
    }
    // The remaining triangles close up or spread out at once, without waiting for the next update.
    pMonster->LayoutOverheadSigns();
}

void Monster::LayoutOverheadSigns()
{
    MonsterRep& rep = *Rep();
    const UINT32 uiNow = KitTimerMilliseconds();
    // Damage numbers rise with the time since the last layout (frame time).
    const UINT32 uiElapsed = fSignsLaidOut ? uiNow - uiLastSignLayout : 0;
    // Stamped before the early return, so the time spent with no signs is not added to the first
    // rise of a new damage number.
    uiLastSignLayout = uiNow;
    fSignsLaidOut = 1;
    if (rep.iTriangleCount == 0 && rep.plsSpellIcons.empty() && rep.plsDamageNumbers.empty())
        return;
    const PathRequest& q = Request();
    Vector3 base;
    GetPosition(base);
    base.y += q.flHoverHeight + q.flBobAmplitude;
    // Growing with distance offsets the perspective, so the signs keep about the same size on
    // screen up to the cap; beyond it they shrink like other objects.
    float g = Distance(PartyCamera(), base) * SIGN_SCALE_PER_UNIT;
    if (!fUncappedSignScale)
        g = std::min(g, 1.0f);
    Matrix3 rotation;
    rotation.SetIdentity();
    World* pWorld = GetWorld();
    if (pWorld != nullptr && pWorld->psrCamera != nullptr)
        GetWorldCameraRotation(pWorld, &rotation.m[0][0]);
    const bool fHidden = (uiFlags & MONSTER_FADED_OUT) != 0;
    // Keeps the index inside SIGN_ROWS, which has entries for 0 to 8 signs.
    const INT32 n = std::clamp(rep.iTriangleCount, 0, MONSTER_PARTY_SLOTS);
    const Vector3 triangleBase(base.x, base.y + g * TRIANGLE_RAISE + rep.flTopHeight, base.z);
    INT32 k = 0;
    // k counts the triangles placed, not the slots, so empty slots leave no gaps in the row.
    for (srNode* pTriangle : rep.apTriangles)
        if (pTriangle != nullptr && k < n)
        {
            PlaceSign(pTriangle, rotation, SIGN_ROWS[n].aflX[k], SIGN_ROWS[n].aflY[k], g,
                      triangleBase, SIGN_ROWS[n].flSize, fHidden);
            ++k;
        }
    const Vector3 iconBase(base.x, base.y + g * SPELL_ICON_RAISE + rep.flTopHeight, base.z);
    const size_t uiIcons = rep.plsSpellIcons.size();
    for (size_t i = 0; i < uiIcons; ++i)
    {
        const size_t uiRow = i / SPELL_ICONS_PER_ROW;
        // Six icons give a row of 4 and a row of 2. The second uses the arrangement for two signs,
        // at -75 and 75, raised by 75, and its icons are larger: 0.2 against 0.15.
        const size_t uiInRow = std::min(SPELL_ICONS_PER_ROW, uiIcons - uiRow * SPELL_ICONS_PER_ROW);
        const SignRow& row = SIGN_ROWS[uiInRow];
        const size_t j = i % SPELL_ICONS_PER_ROW;
        PlaceSign(rep.plsSpellIcons[i].pNode, rotation, row.aflX[j],
                  row.aflY[j] + SPELL_ROW_HEIGHT * static_cast<float>(uiRow), g, iconBase,
                  row.flSize, fHidden);
    }
    Vector3 vertex;
    GetVertexPosition(&vertex);
    for (auto it = rep.plsDamageNumbers.begin(); it != rep.plsDamageNumbers.end();)
    {
        srNode* pNode = *it;
        srVector3T<double> at = pNode->getLocation();
        // A frame of 16 ms lifts the number by 3.2 units. The first layout has an elapsed time of
        // 0 and does not move it.
        at.y += DAMAGE_RISE_PER_MS * static_cast<double>(uiElapsed);
        pNode->setLocation(at);
        const Vector3 atf(static_cast<float>(at.x), static_cast<float>(at.y),
                          static_cast<float>(at.z));
        if (Distance(atf, vertex) > DAMAGE_NUMBER_REACH)
        {
            DestroyMonsterNode(pNode);
            // erase returns the next element, so the iterator is advanced only in the other
            // branch.
            it = rep.plsDamageNumbers.erase(it);
        }
        else
            ++it;
    }
}
