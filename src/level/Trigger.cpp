/*
 * Builds triggers from level file records and keeps their doors, locks, containers and name
 * lookups. CreateAndLoadLevelTrigger reads the record's head and picks a reader, which fills the
 * Trigger and a RecordTexts; FinishRecord then stores the texts and enters the trigger in its
 * world and registries. Records name other triggers in comma-separated lists, which NextListName
 * splits and FindTrigger resolves when needed, so load order does not matter to them. A trigger
 * owns its texts, action data, event and container, and its destructor frees them and unlists it.
 */
#include "level/Trigger.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/GameplayInit.h"
#include "game/GameplayDatabase.h"
#include "game/ItemManager.h"
#include "game/AttributesSkills.h"
#include "game/Search.h"
#include "level/AmbientSound.h"
#include "level/TimedEvent.h"
#include "level/Prop.h"
#include "level/TriggerVariables.h"
#include "objects/MissileTable.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/LittleEndian.h"
#include "platform/Lists.h"
#include "render/3dapi.h"
#include "render/LevelFileLayout.h"
#include "services/MainScreenServices.h"
#include "services/ObjectServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"
#include "world/GameData.h"

// While true, ShowNoEffectMessage says nothing, because the current use has already had a result.
bool gfTriggerUseHandled = false;

namespace
{
// Draws the game's random numbers from a seed of its own while it lives,
// and puts the shared sequence back where it was afterwards.
class TriggerRandomScope
{
  public:
    // The old state is saved in the initializer, before the body reseeds; the other way round it
    // would be lost.
    explicit TriggerRandomScope(UINT32 uiSeed) : m_uiSaved(GameRandState()) { GameSeedRand(uiSeed); }
    ~TriggerRandomScope() { GameSeedRand(m_uiSaved); }
    // A copy would put the saved state back a second time and rewind draws made in between.
    TriggerRandomScope(const TriggerRandomScope&) = delete;
    TriggerRandomScope& operator=(const TriggerRandomScope&) = delete;

  private:
    UINT32 m_uiSaved;
};

constexpr UINT32 FIRST_TRIGGER_ID = 1;
constexpr INT32 SEED_RANGE = 30000;
constexpr UINT32 NO_EFFECT_TEXT = 2402;
constexpr UINT32 NO_EFFECT_ITEM_TEXT = 2409;
constexpr UINT32 NO_EFFECT_COLOUR = 15;
// Recipient lists can form circles, so the search for a linked door needs a limit on how many
// links it follows.
constexpr INT32 DOOR_LINK_DEPTH = 5;
constexpr INT32 LOCK_STEPS_PER_DIFFICULTY = 3;
constexpr INT32 LOCK_MIN_STEPS = 2;
constexpr INT32 LOCK_MAX_STEPS = 8;
constexpr INT32 LOCK_LOW_DIFFICULTY_STEPS = 6;
constexpr INT32 LOCK_LOW_DIFFICULTY = 2;
constexpr UINT32 LOCK_PIN_HEIGHTS = 4;
constexpr INT16 ACTION_CONTINUOUS_MISSILE = 12;
constexpr INT16 ACTION_MESSAGE_ONCE = 17;
constexpr INT16 ACTION_TELEPORT = 52;
constexpr INT16 ACTION_FIRST_SOURCE = 37;
constexpr INT16 ACTION_LAST_SOURCE = 43;
constexpr float MILLISECONDS = 0.001f;

// The record's bytes from offset 2 on: At(n) is the record's offset n.
class RecordBytes
{
  public:
    explicit RecordBytes(FileHandle hFile) : m_hFile(hFile) {}

    // Reads the bytes up to (not including) record offset uiEnd.
    bool ReadTo(UINT32 uiEnd)
    {
        // Going backwards is refused; the unsigned subtraction below would otherwise wrap to a
        // huge count.
        if (uiEnd < Offset())
            return false;
        const UINT32 uiCount = uiEnd - Offset();
        const size_t uiAt = m_bytes.size();
        // Growing the buffer may move it, so pointers from At do not outlive the next read.
        m_bytes.resize(uiAt + uiCount);
        UINT32 uiRead = 0;
        // Reading nothing succeeds, and a short read fails. With only the head consumed, ReadTo(3)
        // reads one byte and a following ReadTo(545) reads 542.
        return uiCount == 0 ||
               (FileRead(m_hFile, m_bytes.data() + uiAt, uiCount, &uiRead) && uiRead == uiCount);
    }
    bool ReadMore(UINT32 uiCount) { return ReadTo(Offset() + uiCount); }
    UINT32 Offset() const { return RECORD_HEAD + static_cast<UINT32>(m_bytes.size()); }

    // There is no range check: the caller must already have read past the whole field. Offset 3 is
    // the second byte of the buffer.
    const UINT8* At(UINT32 uiOffset) const { return m_bytes.data() + uiOffset - RECORD_HEAD; }
    UINT8 U8(UINT32 uiOffset) const { return *At(uiOffset); }
    UINT32 U32(UINT32 uiOffset) const { return GetLE32(At(uiOffset)); }
    INT32 S32(UINT32 uiOffset) const { return static_cast<INT32>(U32(uiOffset)); }
    float F32(UINT32 uiOffset) const { return GetLEFloat(At(uiOffset)); }
    Vector3 Vec(UINT32 uiOffset) const
    {
        return {F32(uiOffset), F32(uiOffset + 4), F32(uiOffset + 8)};
    }
    // A text field of that width, up to its terminator.
    std::string Text(UINT32 uiOffset, UINT32 uiWidth) const
    {
        const char* p = reinterpret_cast<const char*>(At(uiOffset));
        // The width bounds the search because a field that is completely full has no terminator.
        return std::string(p, ::strnlen(p, uiWidth));
    }

    static constexpr UINT32 RECORD_HEAD = 2;

  private:
    FileHandle m_hFile;
    std::vector<UINT8> m_bytes;
};

// Values outside what a float can sensibly hold become 0: a position or a
// radius from the file multiplies by the file scale.
float Scaled(float flValue)
{
    return std::isfinite(flValue) ? flValue * TRIGGER_FILE_SCALE : 0.0f;
}
Vector3 Scaled(const Vector3& v)
{
    return {Scaled(v.x), Scaled(v.y), Scaled(v.z)};
}
// For angles and axis parts, which are not lengths: they get the same finite test as Scaled but
// not the file scale.
float Finite(float flValue)
{
    return std::isfinite(flValue) ? flValue : 0.0f;
}

void Upper(std::string& text)
{
    // toupper is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void CopyText(char* zOut, size_t uiCapacity, const std::string& text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a name stays plain
    // text.
    FormatText(zOut, uiCapacity, "%s", text.c_str());
}

// Owned texts; an empty text is none.
char* OwnedText(const std::string& text)
{
    if (text.empty())
        return nullptr;
    // Allocated with malloc because FreeOwned and the MessageActionData destructor release these
    // texts with free.
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p == nullptr)
    {
        srAssertFail("pTrigger->m_pacRecipients", __FILE__, __LINE__, "Out of memory - Trigger.cpp");
        return nullptr;
    }
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

char* CopyOwned(const char* z)
{
    return z != nullptr ? OwnedText(z) : nullptr;
}

void SoundPath(char* zOut, const std::string& name)
{
    // An empty name must give an empty path, not the bare sound folder. The buffer has to hold
    // TRIGGER_SOUND_SIZE characters.
    if (name.empty())
        zOut[0] = '\0';
    else
        FormatText(zOut, TRIGGER_SOUND_SIZE, "data\\sound\\%s", name.c_str());
}

void RefuseRecord(const char* zWhat, INT32 iValue)
{
    // Only logs the refusal; the caller still has to return false.
    DEBUG_MSG(FormatString("Trigger::CreateAndLoadLevelTrigger: ERROR - %s %d", zWhat, iValue));
}

// ---- the door record --------------------------------------------------------
constexpr UINT32 DOOR_FLAG_BYTES = 1;
constexpr UINT32 DOOR_FLAG_BITS = 8;
constexpr UINT32 DOOR_FLAGS2_BYTE = 9;
constexpr UINT32 DOOR_KEY_ITEM = 10;
constexpr UINT32 DOOR_HAS_POSITION = 12;
constexpr UINT32 DOOR_POSITION = 13;
constexpr UINT32 DOOR_KEY_TRIGGER = 25;

DoorActionData* ReadDoorRecord(RecordBytes& r)
{
    // A door record follows blocks of varying length, so its fields are counted from where it
    // begins.
    const UINT32 uiBase = r.Offset();
    if (!r.ReadMore(TRIGGER_DOOR_RECORD_SIZE))
        return nullptr;
    auto* pDoor = new DoorActionData();
    pDoor->ubFlags = 0;
    // The file spends a whole byte on each flag. A nonzero byte at base + 3 is bit 2 and adds the
    // value 4.
    for (UINT32 bit = 0; bit < DOOR_FLAG_BITS; ++bit)
    {
        if (r.U8(uiBase + DOOR_FLAG_BYTES + bit) != 0)
            pDoor->ubFlags |= static_cast<UINT8>(1u << bit);
    }
    if (r.U8(uiBase + DOOR_FLAGS2_BYTE) != 0)
        pDoor->ubFlags2 |= DOOR_FLAGS2_FILE;
    pDoor->sKeyItem = static_cast<INT16>(GetLE16(r.At(uiBase + DOOR_KEY_ITEM)));
    if (r.U8(uiBase + DOOR_HAS_POSITION) != 0)
    {
        pDoor->ubFlags2 |= DOOR_FLAGS2_POSITION;
        pDoor->position = Scaled(r.Vec(uiBase + DOOR_POSITION));
    }
    std::string key = r.Text(uiBase + DOOR_KEY_TRIGGER, TRIGGER_NAME_SIZE);
    // Upper case matches the form in which FinishRecord stores trigger names.
    Upper(key);
    CopyText(pDoor->zKeyTrigger, sizeof(pDoor->zKeyTrigger), key);
    return pDoor;
}

// The has-action-data byte and what follows it: a door record, or the box
// block that the game does not use. False for a kind it does not know.
bool ReadActionData(RecordBytes& r, Trigger* pTrigger)
{
    if (!r.ReadMore(1))
        return false;
    // A zero byte means no action data follows, which is a success.
    if (r.U8(r.Offset() - 1) == 0)
        return true;
    if (!r.ReadMore(1))
        return false;
    const UINT8 ubKind = r.U8(r.Offset() - 1);
    if (ubKind == TRIGGER_DATA_DOOR)
    {
        DoorActionData* pDoor = ReadDoorRecord(r);
        if (pDoor == nullptr)
            return false;
        delete pTrigger->m_pActionData;
        pTrigger->m_pActionData = pDoor;
        return true;
    }
    // The box bytes are still read, so that the next field is taken from the right place in the
    // file.
    if (ubKind == TRIGGER_DATA_BOX)
        return r.ReadMore(TRIGGER_BOX_RECORD_SIZE);
    RefuseRecord("unknown action data kind", ubKind);
    return false;
}

// The texts the record gives, applied once the record is whole.
struct RecordTexts
{
    std::string name, recipients, requiredStates, stateToMod, treasure, message;
    // Stays -1 when the record gives no starting value; FinishRecord acts only on 0 or 1.
    INT32 iInitialValue = -1;
    bool fSearchable = false;
    bool fPlane = false;
};

void RegisterPlane(Trigger* pTrigger, World* pWorld)
{
    // A plane that cannot be added is logged and the load goes on: the trigger itself is kept.
    if (pWorld != nullptr && pWorld->pGameData != nullptr &&
        !pWorld->pGameData->AddTriggerPlane(pTrigger->plane, pTrigger))
        DEBUG_MSG(FormatString("Trigger::CreateAndLoadLevelTrigger: ERROR - %s",
                               GameDataLastError()));
}

// ---- type 1: switch ------------------------------------------------------------
constexpr UINT32 SWITCH_HEAD_END = 545;
constexpr UINT32 SWITCH_V2_END = 613;

// Newer versions append fields, so the record is read in stages: version 1 ends at offset 545, and
// version 2 goes on to 613. From version 3 the action data has a varying length, and what follows
// it is found from the current offset.
bool ReadSwitch(RecordBytes& r, Trigger* t, RecordTexts& texts, World* pWorld)
{
    if (!r.ReadTo(3))
        return false;
    const UINT8 v = r.U8(2);
    // An unknown version has an unknown length, so nothing after it could be read reliably.
    if (v > SWITCH_NEWEST_VERSION)
    {
        RefuseRecord("unknown switch trigger version", v);
        return false;
    }
    if (!r.ReadTo(SWITCH_HEAD_END))
        return false;
    t->iKind = TRIGGER_KIND_SWITCH;
    t->ubPingPong = static_cast<UINT8>(r.U32(3));
    t->ubStateCount = static_cast<UINT8>(r.U32(7));
    if (r.U32(11) != 0)
        t->ulFlags |= TF_DRIVES_PROP;
    t->flRadius = Scaled(static_cast<float>(r.S32(15)));
    t->sActionA = static_cast<INT16>(r.S32(19));
    if (r.U32(27) != 0)
        t->ulFlags |= TF_SOUND;
    // One byte carries both recipient flags: bit 0 fires the recipients, bit 1 does so on release.
    // A value of 3 sets both.
    if ((r.U8(31) & 0x1) != 0)
        t->ulFlags |= TF_FIRE_RECIPIENTS;
    if ((r.U8(31) & 0x2) != 0)
        t->ulFlags |= TF_RECIPIENTS_ON_RELEASE;
    if (r.U8(32) != 0)
        t->ulFlags |= TF_ACTIVE;
    texts.name = r.Text(33, TRIGGER_NAME_SIZE);
    texts.recipients = r.Text(161, TRIGGER_LIST_SIZE);
    SoundPath(t->zSound1, r.Text(417, TRIGGER_SOUND_SIZE));
    if (v >= 2)
    {
        if (!r.ReadTo(SWITCH_V2_END))
            return false;
        t->flInnerRadius = Scaled(r.F32(545));
        const bool fEmpty = r.U8(549) == 0;
        if (fEmpty && pWorld != nullptr && pWorld->pOctree != nullptr)
            t->iInterfaceID = GetSwitchInterfaceNumber(r.At(549));
    }
    if (v >= 3 && !ReadActionData(r, t))
        return false;
    if (v >= 4)
    {
        if (!r.ReadMore(4))
            return false;
        // The four bytes just read end at the current offset, wherever the action data left it.
        t->iValue = r.S32(r.Offset() - 4);
    }
    t->ubState = 0;
    t->bStateStep = 1;
    return true;
}

// ---- type 2: invisible -------------------------------------------------------------
constexpr UINT32 INVISIBLE_HEAD_END = 413;
constexpr UINT32 INVISIBLE_V2_END = 462;
constexpr UINT32 INVISIBLE_V3_END = 607;
constexpr UINT32 INVISIBLE_V4_END = 612;

// Like ReadSwitch, this reads in stages by version. An invisible trigger has no prop to take its
// place from, so its position is in the part that all versions share.
bool ReadInvisible(RecordBytes& r, Trigger* t, RecordTexts& texts)
{
    if (!r.ReadTo(3))
        return false;
    const UINT8 v = r.U8(2);
    if (v > INVISIBLE_NEWEST_VERSION)
    {
        RefuseRecord("unknown invisible trigger version", v);
        return false;
    }
    if (!r.ReadTo(INVISIBLE_HEAD_END))
        return false;
    t->iKind = TRIGGER_KIND_INVISIBLE;
    t->m_bRepType = TRIGGER_REP_INVISIBLE;
    t->ulFlags |= TF_HAS_POSITION;
    t->flRadius = Scaled(r.F32(3));
    t->position = Scaled(r.Vec(7));
    t->sActionA = static_cast<INT16>(r.S32(19));
    t->sInteraction = static_cast<INT16>(r.S32(23));
    if (r.U8(27) != 0)
        t->ulFlags |= TF_FIRE_RECIPIENTS;
    if (r.U8(28) != 0)
        t->ulFlags |= TF_ACTIVE;
    texts.name = r.Text(29, TRIGGER_NAME_SIZE);
    texts.recipients = r.Text(157, TRIGGER_LIST_SIZE);
    bool fPlaneByte = false;
    if (v >= 2)
    {
        if (!r.ReadTo(INVISIBLE_V2_END))
            return false;
        fPlaneByte = r.U8(413) == INVISIBLE_PLANE_TRIGGER;
        if (fPlaneByte)
            t->ulFlags |= TF_PLANE;
        // The four corners lie at 414, 426, 438 and 450, and the last one ends at 462. They are
        // read even when the plane flag is off.
        for (UINT32 c = 0; c < 4; ++c)
            t->plane[c] = Scaled(r.Vec(414 + c * 12));
    }
    if (v >= 3)
    {
        if (!r.ReadTo(INVISIBLE_V3_END))
            return false;
        t->flAngle = Finite(r.F32(462));
        t->axis = {Finite(r.F32(466)), Finite(r.F32(470)), Finite(r.F32(474))};
        texts.message = r.Text(479, TRIGGER_NAME_SIZE);
    }
    if (v >= 4)
    {
        if (!r.ReadTo(INVISIBLE_V4_END))
            return false;
        if (r.U8(607) != 0)
            t->ulFlags |= TF_NO_RELEASE_ACTION;
        t->iValue = r.S32(608);
    }
    bool fBox = false;
    if (v >= 5)
    {
        // One byte tells whether extra data follows and a second gives its kind. Only the box kind
        // is accepted here, and its bytes are read but not kept.
        if (!r.ReadMore(1))
            return false;
        if (r.U8(r.Offset() - 1) != 0)
        {
            if (!r.ReadMore(1))
                return false;
            const UINT8 ubKind = r.U8(r.Offset() - 1);
            if (ubKind == TRIGGER_DATA_BOX)
            {
                fBox = true;
                if (!r.ReadMore(TRIGGER_BOX_RECORD_SIZE))
                    return false;
            }
            else
            {
                RefuseRecord("unknown extra data kind", ubKind);
                return false;
            }
        }
    }
    // A record that carries a box was compiled as the box, not its plane.
    texts.fPlane = fPlaneByte && !fBox;
    return true;
}

// ---- type 4: super -------------------------------------------------------------------
constexpr UINT8 SUPER_SWITCH = 0x01;
// Pairs of a mask in the option byte at offset 131 and the trigger flag it sets. Mask 0x01 is not
// listed because ReadSuper uses it to choose the trigger's kind.
constexpr UINT32 SUPER_OPTION_FLAGS[][2] = {
    {0x02, TF_MESSAGE},         {0x04, TF_ONCE},           {0x08, TF_ONE_PER_FRAME},
    {0x10, TF_REFIRE_ON_RELEASE}, {0x20, TF_FILE_400000},
};
// Pairs of a record offset and the flag set when the byte there is not zero.
constexpr UINT32 SUPER_BYTE_FLAGS[][2] = {
    {132, TF_ACTIVE},     {133, TF_FIRE_RECIPIENTS}, {134, TF_RECIPIENTS_ON_RELEASE},
    {135, TF_NO_RELEASE_ACTION}, {136, TF_FILE_1000}, {137, TF_B_THEN_A},
};
constexpr UINT32 SUPER_HEAD_END = 797;
constexpr UINT32 SUPER_BLOCK2_END = 833;
constexpr UINT32 SUPER_MIDDLE_SIZE = 784;
constexpr UINT8 PLACEMENT_POSITION = 1;
constexpr UINT8 PLACEMENT_PLANE = 2;
constexpr UINT32 PLACEMENT_POSITION_SIZE = 28;
constexpr UINT32 PLACEMENT_PLANE_SIZE = 48;
constexpr UINT32 HOTSPOT_SIZE = 133;

// Returns -1 when the text does not start with a number, and NeedsItem reads -1 as no item
// required. Text after the number is ignored, so "12 KEYS" gives 12.
INT32 ParseItemNumber(const std::string& text)
{
    if (text.empty())
        return -1;
    char* pEnd = nullptr;
    const long lValue = std::strtol(text.c_str(), &pEnd, 10);
    if (pEnd == text.c_str() || lValue < INT32_MIN || lValue > INT32_MAX)
        return -1;
    return static_cast<INT32>(lValue);
}

bool ReadSuperMiddle(RecordBytes& r, Trigger* t, RecordTexts& texts, UINT8 v)
{
    // The block starts at 797 in version 1 and at 833 from version 2 on, so its fields are counted
    // from here.
    const UINT32 m = r.Offset();
    if (!r.ReadMore(SUPER_MIDDLE_SIZE))
        return false;
    t->ubStateCount = r.U8(m);
    if (r.U8(m + 1) != 0)
        t->ulFlags |= TF_DRIVES_PROP;
    t->ubPingPong = r.U8(m + 2);
    texts.requiredStates = r.Text(m + 3, TRIGGER_LIST_SIZE);
    texts.stateToMod = r.Text(m + 259, TRIGGER_LIST_SIZE);
    t->ubStateModMode = r.U8(m + 515);
    t->flInnerRadius = Scaled(r.F32(m + 516));
    t->flRadius = Scaled(r.F32(m + 520));
    texts.treasure = r.Text(m + 524, TRIGGER_TABLE_SIZE);
    if (v >= 3)
    {
        // Version 3 adds the second sound's name directly after the block.
        if (!r.ReadMore(TRIGGER_SOUND_SIZE))
            return false;
        SoundPath(t->zSound2, r.Text(r.Offset() - TRIGGER_SOUND_SIZE, TRIGGER_SOUND_SIZE));
    }
    return true;
}

// The first byte chooses the layout: 1 means 28 bytes of position, angle and axis, 2 means 48
// bytes for four corners. Another value adds no placement bytes, and the trigger stays without a
// position or plane.
bool ReadSuperPlacement(RecordBytes& r, Trigger* t, RecordTexts& texts)
{
    if (!r.ReadMore(1))
        return false;
    const UINT8 ubPlacement = r.U8(r.Offset() - 1);
    const UINT32 p = r.Offset();
    if (ubPlacement == PLACEMENT_POSITION)
    {
        if (!r.ReadMore(PLACEMENT_POSITION_SIZE))
            return false;
        t->position = Scaled(r.Vec(p));
        t->flAngle = Finite(r.F32(p + 12));
        t->axis = {Finite(r.F32(p + 16)), Finite(r.F32(p + 20)), Finite(r.F32(p + 24))};
        t->ulFlags |= TF_HAS_POSITION;
    }
    else if (ubPlacement == PLACEMENT_PLANE)
    {
        if (!r.ReadMore(PLACEMENT_PLANE_SIZE))
            return false;
        for (UINT32 c = 0; c < 4; ++c)
            t->plane[c] = Scaled(r.Vec(p + c * 12));
        t->ulFlags |= TF_PLANE;
        texts.fPlane = true;
    }
    if (!r.ReadMore(1))
        return false;
    // The hotspot bytes are read only to move past them; otherwise ReadActionData would start in
    // the wrong place.
    return r.U8(r.Offset() - 1) == 0 || r.ReadMore(HOTSPOT_SIZE);
}

// The record runs as head, second block from version 2, middle, placement and action data. Later
// parts have no fixed offset, so the readers must be called in this order.
bool ReadSuper(RecordBytes& r, Trigger* t, RecordTexts& texts)
{
    if (!r.ReadTo(3))
        return false;
    const UINT8 v = r.U8(2);
    if (v > SUPER_NEWEST_VERSION)
    {
        RefuseRecord("unknown super trigger version", v);
        return false;
    }
    if (!r.ReadTo(SUPER_HEAD_END))
        return false;
    texts.name = r.Text(3, TRIGGER_NAME_SIZE);
    const UINT8 ubOptions = r.U8(131);
    for (const auto& entry : SUPER_OPTION_FLAGS)
        if ((ubOptions & entry[0]) != 0)
            t->ulFlags |= entry[1];
    for (const auto& entry : SUPER_BYTE_FLAGS)
        if (r.U8(entry[0]) != 0)
            t->ulFlags |= entry[1];
    t->sActionA = static_cast<INT16>(r.S32(138));
    t->sActionB = static_cast<INT16>(r.S32(142));
    // The full 32-bit value decides whether there is a second action, while sActionB keeps only
    // its low 16 bits.
    if (r.S32(142) != 0)
        t->ulFlags |= TF_HAS_ACTION_B;
    t->sActionC = static_cast<INT16>(r.S32(146));
    texts.recipients = r.Text(150, TRIGGER_LIST_SIZE);
    // One byte has two uses: its value is kept as the interaction, and exactly 1 also makes the
    // trigger searchable.
    const UINT8 ubSearchable = r.U8(406);
    texts.fSearchable = ubSearchable == 1;
    t->sInteraction = ubSearchable;
    t->iRequiredItem = ParseItemNumber(r.Text(407, TRIGGER_LIST_SIZE));
    if (r.U8(663) != 0)
        t->ulFlags |= TF_CONSUMES_ITEM;
    t->iValue = r.S32(664);
    if (r.U8(668) != 0)
        t->ulFlags |= TF_SOUND;
    SoundPath(t->zSound1, r.Text(669, TRIGGER_SOUND_SIZE));
    if (v >= 2)
    {
        if (!r.ReadTo(SUPER_BLOCK2_END))
            return false;
        t->m_lData1 = r.S32(797);
        t->m_lData2 = r.S32(801);
        t->m_lData3 = r.S32(805);
        // A byte from 0 to 255; values above 1 leave the state variable undefined in FinishRecord.
        texts.iInitialValue = r.U8(813);
        if (v >= 3 && r.U8(814) != 0)
            t->ulFlags |= TF_TWO_SOUNDS;
        t->ubSoundMode = r.U8(815);
        t->ubSoundVolume = r.U8(816);
    }
    if (!ReadSuperMiddle(r, t, texts, v))
        return false;
    const bool fSwitch = (ubOptions & SUPER_SWITCH) != 0;
    // Only a record without the switch option carries a placement, so reading one for a switch
    // would take bytes of the next part.
    if (!fSwitch && !ReadSuperPlacement(r, t, texts))
        return false;
    // A searchable trigger becomes a switch even without the switch option; its placement has been
    // read all the same.
    t->iKind = fSwitch || ubSearchable == 1 ? TRIGGER_KIND_SWITCH : TRIGGER_KIND_INVISIBLE;
    if (t->iKind == TRIGGER_KIND_INVISIBLE)
        t->m_bRepType = TRIGGER_REP_INVISIBLE;
    return ReadActionData(r, t);
}

// Steps 1 to 6 once the record's fields are read.
bool FinishRecord(Trigger* t, RecordTexts& texts, World* pWorld)
{
    // Names are stored in upper case because FindTrigger raises its argument before the lookup.
    // The message is left as written, since it is not a name.
    Upper(texts.name);
    Upper(texts.recipients);
    Upper(texts.requiredStates);
    Upper(texts.stateToMod);
    Upper(texts.treasure);
    CopyText(t->zName, sizeof(t->zName), texts.name);
    CopyText(t->zTreasureTable, sizeof(t->zTreasureTable), texts.treasure);
    t->m_pacRecipients = OwnedText(texts.recipients);
    t->m_pacRequiredStates = OwnedText(texts.requiredStates);
    t->m_pacStateToMod = OwnedText(texts.stateToMod);
    // Only the message action keeps its text, and it replaces any action data set earlier.
    if (t->sActionA == ACTION_MESSAGE_ONCE && !texts.message.empty())
    {
        auto* pMessage = new MessageActionData();
        pMessage->pacMessage = OwnedText(texts.message);
        delete t->m_pActionData;
        t->m_pActionData = pMessage;
    }
    // Only 0 or 1 defines the variable. The default -1, or a byte such as 255, leaves it alone.
    if (t->m_pacStateToMod != nullptr && (texts.iInitialValue == 0 || texts.iInitialValue == 1))
        DefineTriggerVariable(t->m_pacStateToMod, texts.iInitialValue);
    // A teleporter without a destination gets an empty range: no distance is below 0, so the
    // distance checks cannot match it.
    if (t->sActionA == ACTION_TELEPORT && t->m_pacRecipients == nullptr)
        t->flInnerRadius = t->flRadius = 0.0f;
    // The checks further down can still fail. The caller then deletes the trigger, and its
    // destructor takes it out of this list again.
    if (pWorld != nullptr)
        pWorld->plsTriggers.push_back(t);
    if (t->zName[0] != '\0')
        t->setName(t->zName);
    if (texts.fSearchable)
        AddSearchableTrigger(t);
    if (texts.fPlane)
        RegisterPlane(t, pWorld);
    if (t->sActionA == ACTION_CONTINUOUS_MISSILE)
    {
        // Firing looks the missile up by this number, so a record with a negative or unknown one
        // is refused at load.
        if (t->m_lData1 < 0 || MissileTableEntry(t->m_lData1) == nullptr)
        {
            srAssertFail("((pTrigger->m_lData1 >= 0) && (pTrigger->m_lData1 < Missile::GetNumTypes()))",
                         __FILE__, __LINE__,
                         FormatString("Trigger %s: You must enter a valid missile number", t->zName));
            return false;
        }
        if (t->m_lData2 == -1)
        {
            srAssertFail("(pTrigger->m_lData2!=(-1))", __FILE__, __LINE__,
                         FormatString("Trigger %s: You must enter a time value in Data2", t->zName));
            return false;
        }
        // A negative time starts the launches at load: -2000 gives a period of 2 seconds. Widening
        // to 64 bits first keeps the negation from overflowing at the lowest INT32.
        if (t->m_lData2 < 0)
        {
            TimedEvent* pEvent = StartTriggerEvent(t, ACTION_CONTINUOUS_MISSILE,
                                                   float(-INT64(t->m_lData2)) * MILLISECONDS, false);
            if (pEvent == nullptr)
                srAssertFail("pTrigger->m_pEvent", __FILE__, __LINE__, nullptr);
            // Marked as fired because its event is already pending.
            t->ulFlags |= TF_FIRED;
        }
    }
    // The source starts full. A negative amount leaves iMissileValue at its default.
    if (t->sActionA >= ACTION_FIRST_SOURCE && t->sActionA <= ACTION_LAST_SOURCE && t->m_lData1 >= 0)
        t->iMissileValue = t->m_lData1;
    return true;
}

// The door's lock opens the door record's key bit.
void ClearDoorKeyBit(Trigger* t)
{
    // Only the key bit is cleared; the open bit and the others keep their values.
    if (DoorActionData* pDoor = t->Door(); pDoor != nullptr)
        pDoor->ubFlags &= static_cast<UINT8>(~DOOR_NEEDS_KEY);
}

// Searches the recipients depth first. The limit counts links: with 1 only direct recipients are
// compared, and each deeper level uses up one more. A circle of triggers ends when the limit
// reaches 0.
bool ReachesThroughRecipients(Trigger* pFrom, Trigger* pTarget, INT32 iDepth)
{
    if (iDepth <= 0 || pFrom == nullptr || pFrom->m_pacRecipients == nullptr)
        return false;
    char* pCursor = pFrom->m_pacRecipients;
    char zName[TRIGGER_LIST_SIZE];
    while (NextListName(&pCursor, zName, sizeof(zName)) != nullptr)
    {
        Trigger* pNext = FindTrigger(zName);
        // A name that finds no trigger gives null; the recursive call answers false for it and the
        // loop goes on.
        if (pNext == pTarget || ReachesThroughRecipients(pNext, pTarget, iDepth - 1))
            return true;
    }
    return false;
}
} // namespace

// ---- the object ----------------------------------------------------------------------

MessageActionData::~MessageActionData()
{
    std::free(pacMessage);
}

Trigger::Trigger()
{
    // FillContainer seeds its own draws with this number, so it decides the trigger's treasure.
    // Adding the clock makes seeds differ even when the random draw repeats.
    iSeed = static_cast<INT32>(Random(SEED_RANGE) + GetTickCount32());
    // Numbers come from the shared game status and count up, so each new trigger takes the next
    // one.
    iID = static_cast<INT32>(gStatus.uiNextTriggerID);
    ++gStatus.uiNextTriggerID;
}

Trigger::~Trigger()
{
    FreeOwned();
    if (m_pEvent != nullptr)
    {
        // Unlinked before it is deleted, or UpdateTimedEvents would step freed memory.
        RemoveTimedEvent(m_pEvent);
        delete m_pEvent;
        m_pEvent = nullptr;
    }
    // A null world skips the list search. DestroyWorldTriggers relies on this after it has popped
    // the trigger itself.
    if (pWorld != nullptr)
    {
        auto& list = pWorld->plsTriggers;
        list.erase(std::remove(list.begin(), list.end(), static_cast<void*>(this)), list.end());
    }
    if (pContainer != nullptr)
    {
        FreeItemPile(pContainer);
        pContainer = nullptr;
    }
}

void Trigger::FreeOwned()
{
    std::free(m_pacRecipients);
    std::free(m_pacRequiredStates);
    std::free(m_pacStateToMod);
    // The pointers are cleared because copyFields fills them again afterwards, and the destructor
    // frees them once more.
    m_pacRecipients = m_pacRequiredStates = m_pacStateToMod = nullptr;
    delete m_pActionData;
    m_pActionData = nullptr;
}

// Copies settings and state but not the identity: iID, pWorld, m_pEvent and pContainer stay those
// of this trigger. The source must be a different object, because FreeOwned releases this
// trigger's texts before the source's are read.
void Trigger::copyFields(const Trigger& s)
{
    iKind = s.iKind;
    std::memcpy(zName, s.zName, sizeof(zName));
    ulFlags = s.ulFlags;
    flInnerRadius = s.flInnerRadius;
    flRadius = s.flRadius;
    iValue = s.iValue;
    ubStateCount = s.ubStateCount;
    ubState = s.ubState;
    bStateStep = s.bStateStep;
    ubPingPong = s.ubPingPong;
    ubStateModMode = s.ubStateModMode;
    iInterfaceID = s.iInterfaceID;
    m_lData1 = s.m_lData1;
    m_lData2 = s.m_lData2;
    m_lData3 = s.m_lData3;
    sInteraction = s.sInteraction;
    std::copy(std::begin(s.plane), std::end(s.plane), plane);
    flAngle = s.flAngle;
    axis = s.axis;
    m_bRepType = s.m_bRepType;
    m_pProp = s.m_pProp;
    pItemRep = s.pItemRep;
    position = s.position;
    std::memcpy(zSound1, s.zSound1, sizeof(zSound1));
    std::memcpy(zSound2, s.zSound2, sizeof(zSound2));
    ubSoundMode = s.ubSoundMode;
    ubSoundVolume = s.ubSoundVolume;
    sActionA = s.sActionA;
    sActionB = s.sActionB;
    sActionC = s.sActionC;
    sCurrentAction = s.sCurrentAction;
    ubActionState = s.ubActionState;
    FreeOwned();
    // The concrete type is found first, so the copy is made whole and not cut down to the base
    // class. Action data of another type leaves the pointer null.
    if (const auto* pDoor = dynamic_cast<const DoorActionData*>(s.m_pActionData))
        m_pActionData = new DoorActionData(*pDoor);
    else if (const auto* pDark = dynamic_cast<const DarkAreaActionData*>(s.m_pActionData))
        m_pActionData = new DarkAreaActionData(*pDark);
    else if (const auto* pMessage = dynamic_cast<const MessageActionData*>(s.m_pActionData))
    {
        // The message text is owned, so it is duplicated; with a shared pointer both destructors
        // would free it.
        auto* pCopy = new MessageActionData();
        pCopy->pacMessage = CopyOwned(pMessage->pacMessage);
        m_pActionData = pCopy;
    }
    m_pacRecipients = CopyOwned(s.m_pacRecipients);
    iRequiredItem = s.iRequiredItem;
    m_pacRequiredStates = CopyOwned(s.m_pacRequiredStates);
    m_pacStateToMod = CopyOwned(s.m_pacStateToMod);
    std::memcpy(zTreasureTable, s.zTreasureTable, sizeof(zTreasureTable));
    fContainerFilled = s.fContainerFilled;
    iSeed = s.iSeed;
    iGold = s.iGold;
    iMissileValue = s.iMissileValue;
    pfnLevelCallback = s.pfnLevelCallback;
    iNPCPosition = s.iNPCPosition;
    fQuiet = s.fQuiet;
    lock = s.lock;
}

// Returns a finished trigger through ppTrigger, or null there on failure. A sound record can
// return true with a null trigger, so callers must test the pointer as well as the result.
bool Trigger::CreateAndLoadLevelTrigger(FileHandle hFile, World* pWorld, Trigger** ppTrigger)
{
    *ppTrigger = nullptr;
    RecordBytes r(hFile);
    UINT8 head[RecordBytes::RECORD_HEAD];
    UINT32 uiRead = 0;
    // Only these two bytes are taken here, because the ambient sound reader expects the file to
    // stand at its version byte.
    if (!FileRead(hFile, head, sizeof(head), &uiRead) || uiRead != sizeof(head))
        return false;
    const UINT8 ubType = head[1];
    // A sound record is an ambient emitter of the level, not a trigger: the
    // ambient sound code reads it from its version byte on.
    if (ubType == TRIGGER_RECORD_SOUND)
        return LoadAmbientEmitterRecord(hFile, pWorld);
    if (ubType != TRIGGER_RECORD_SWITCH && ubType != TRIGGER_RECORD_INVISIBLE &&
        ubType != TRIGGER_RECORD_SUPER)
    {
        RefuseRecord("unknown trigger record type", ubType);
        return false;
    }
    auto* t = new (std::nothrow) Trigger();
    if (t == nullptr)
    {
        srAssertFail("pTrigger", __FILE__, __LINE__,
                     "Out of memory - Trigger::CreateAndLoadLevelTrigger");
        return false;
    }
    // Kept null while the fields are read, so deleting a half-read trigger does not touch the
    // world's list.
    t->pWorld = nullptr;
    RecordTexts texts;
    bool fRead = false;
    if (ubType == TRIGGER_RECORD_SWITCH)
        fRead = ReadSwitch(r, t, texts, pWorld);
    else if (ubType == TRIGGER_RECORD_INVISIBLE)
        fRead = ReadInvisible(r, t, texts);
    else
        fRead = ReadSuper(r, t, texts);
    // Applied before FinishRecord, so that the TF_FIRED mark set there for continuous missiles is
    // not affected by this mask.
    t->ulFlags = (t->ulFlags | TF_ENABLED) & ~TF_CLEARED_BY_READER;
    if (!fRead)
    {
        delete t;
        return false;
    }
    // Set before FinishRecord lists the trigger, so that a failure there can be undone by the
    // destructor.
    t->pWorld = pWorld;
    if (!FinishRecord(t, texts, pWorld))
    {
        delete t;
        return false;
    }
    *ppTrigger = t;
    return true;
}

void Trigger::GetPosition(Vector3* pOut) const
{
    *pOut = position;
}

void Trigger::SetPosition(const Vector3& where)
{
    position = where;
    // Without this flag the distance checks and FindEntryTrigger ignore the position.
    ulFlags |= TF_HAS_POSITION;
    // A trigger shown as an item takes the item along, keeping the two in the same place.
    if (m_bRepType == TRIGGER_REP_ITEM && pItemRep != nullptr)
    {
        const float at[3] = {where.x, where.y, where.z};
        GetObjectServices().ItemSetPosition(pItemRep, at);
    }
}

DoorActionData* Trigger::Door() const
{
    // The kind tag is tested before the static cast, which would not notice action data of another
    // type.
    return m_pActionData != nullptr && m_pActionData->ubKind == ACTION_DATA_DOOR
               ? static_cast<DoorActionData*>(m_pActionData)
               : nullptr;
}

bool Trigger::IsDoorOpen() const
{
    const DoorActionData* pDoor = Door();
    return pDoor != nullptr && (pDoor->ubFlags & DOOR_OPEN) != 0;
}

bool Trigger::NeedsItem() const
{
    const DoorActionData* pDoor = Door();
    // Either reason is enough: a required item other than -1, or a door whose key bit is still
    // set.
    return iRequiredItem != -1 || (pDoor != nullptr && (pDoor->ubFlags & DOOR_NEEDS_KEY) != 0);
}

// Both marks must change, because UseDoor refuses on an unopened lock and also on the key bit.
void Trigger::Unlock()
{
    lock.fOpened = 1;
    ClearDoorKeyBit(this);
}

void Trigger::UseDoor()
{
    DoorActionData* pDoor = Door();
    if (pDoor == nullptr || (lock.iKind != LOCK_NONE && lock.fOpened == 0))
        return;
    if ((pDoor->ubFlags & DOOR_NEEDS_KEY) != 0)
        return;
    // A closed door is fired to open it. For an open one, a pending close is restarted instead, so
    // using the door keeps it open for another full period.
    if ((pDoor->ubFlags & DOOR_OPEN) == 0)
    {
        // The earlier value is put back and not simply cleared, since the trigger may already have
        // been quiet.
        const UINT8 fWasQuiet = fQuiet;
        fQuiet = 1;
        Fire(-1);
        fQuiet = fWasQuiet;
    }
    else if (m_pEvent != nullptr && IsTimedEventListed(m_pEvent))
        RestartTimedEvent(m_pEvent);
}

// Fills the container once and answers true only on the call that did it. An unknown table leaves
// fContainerFilled at 0, so a later call tries again.
bool Trigger::FillContainer()
{
    if (zTreasureTable[0] == '\0' || fContainerFilled != 0)
        return false;
    const INT32 iTable = FindDropTableByName(zTreasureTable);
    if (iTable < 0)
        return false;
    // The treasure of a container is the same on every roll: it draws from
    // a generator of its own, seeded with the trigger's seed, and leaves the
    // game's shared one where it was.
    TriggerRandomScope random(static_cast<UINT32>(iSeed));
    const NamedDropItemTable& table = *gpDropItemDB->ppNamedTables[iTable];
    PList* pItems = PLCreate();
    if (pItems == nullptr)
        return false;
    // The count is rolled before the items from the same seeded sequence; changing this order
    // would change what a given seed yields. A negative count becomes 0.
    const INT32 iWanted = RollDice(&table.Count);
    RollDropTable(pItems, iTable, static_cast<UINT32>(std::max(iWanted, 0)));
    ITEM_STRUCT* pHead = GetContainer(true);
    for (INT32 i = 0; i < PLLength(pItems); ++i)
    {
        auto* pItem = PLGetAs<ITEM_STRUCT>(pItems, i);
        // When the container item could not be made, the rolled items are freed here because
        // nothing else holds them.
        if (pHead != nullptr)
            ItemInfoAddToGroup(pHead, pItem);
        else
            FreeItemPile(pItem);
    }
    PLDestroy(pItems);
    // The drop tables carry no gold dice of their own here: nothing to roll.
    iGold = 0;
    // Set even when no items were rolled, so an empty result is not rolled again.
    fContainerFilled = 1;
    return true;
}

ITEM_STRUCT* Trigger::GetContainer(bool fCreate)
{
    // The container is made on first demand. With fCreate false a null answer means none exists
    // yet, and OpenPendingChest then shows no dialog.
    if (pContainer == nullptr && fCreate)
    {
        const float origin[3] = {0, 0, 0};
        pContainer = CreateNewWorldItem(TRIGGER_CONTAINER_ITEM, origin, 0, false);
    }
    return pContainer;
}

// Only a lock gets a new combination and step count; the last two lines also re-arm a trap.
void Trigger::ResetLock()
{
    if (lock.iKind == LOCK_LOCK)
    {
        // Each pin gets a height from 0 to 3.
        for (UINT8& pin : lock.aubCombination)
            pin = static_cast<UINT8>(Random(LOCK_PIN_HEIGHTS));
        // Difficulty below 2 gives 6 steps. From 2 on it is three per level held between 2 and 8,
        // so 2 gives 6 and 3 gives 8 instead of 9.
        lock.iSteps = lock.iDifficulty < LOCK_LOW_DIFFICULTY
                          ? LOCK_LOW_DIFFICULTY_STEPS
                          : std::clamp(LOCK_STEPS_PER_DIFFICULTY * lock.iDifficulty,
                                       LOCK_MIN_STEPS, LOCK_MAX_STEPS);
    }
    lock.iLastDetected = -1;
    lock.fOpened = 0;
}

// Spends one step and answers false once none are left, so the count does not drop below zero.
bool Trigger::UseLockStep()
{
    if (lock.iSteps <= 0)
        return false;
    --lock.iSteps;
    return true;
}

void Trigger::ShowNoEffectMessage() const
{
    if (gfTriggerUseHandled)
        return;
    // A trigger that requires an item gets a different text from one that does not.
    const UINT32 uiText = iRequiredItem != -1 ? NO_EFFECT_ITEM_TEXT : NO_EFFECT_TEXT;
    GetMainScreenServices().MGSTextBoxAddMessage(NO_EFFECT_COLOUR, GameTextOrEmpty(uiText), -1, -1,
                                                 false);
}

// ---- module functions -------------------------------------------------------------

Trigger* FindTrigger(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    // The name is cut to what zName can hold and raised to upper case, so it is compared in the
    // form it was stored in.
    std::string name(zName, ::strnlen(zName, TRIGGER_NAME_SIZE - 1));
    Upper(name);
    return static_cast<Trigger*>(srRegistry::find(Trigger::sGetClassNode(), name.c_str()));
}

// Returns the prop's own trigger when that has a door record, else the first door trigger in the
// world whose recipients lead to it. If D lists A and A lists B, a prop with trigger B finds D in
// two links.
Trigger* FindDoorTriggerOfProp(World* pWorld, Prop* pProp)
{
    if (pWorld == nullptr || pProp == nullptr)
        return nullptr;
    Trigger* pOwn = pProp->GetTrigger();
    if (pOwn == nullptr)
        return nullptr;
    if (pOwn->Door() != nullptr)
        return pOwn;
    if (pOwn->iKind != TRIGGER_KIND_SWITCH && pOwn->iKind != TRIGGER_KIND_INVISIBLE)
        return nullptr;
    for (void* p : pWorld->plsTriggers)
    {
        auto* pTrigger = static_cast<Trigger*>(p);
        if (pTrigger->Door() != nullptr && ReachesThroughRecipients(pTrigger, pOwn, DOOR_LINK_DEPTH))
            return pTrigger;
    }
    return nullptr;
}

void DestroyWorldTriggers(World* pWorld)
{
    if (pWorld == nullptr)
        return;
    // The emptiness test is repeated after each deletion, so the loop stays correct if deleting a
    // trigger changes the list.
    while (!pWorld->plsTriggers.empty())
    {
        auto* pTrigger = static_cast<Trigger*>(pWorld->plsTriggers.back());
        pWorld->plsTriggers.pop_back();
        // The entry is already popped, so the destructor is spared a search through the rest of
        // the list.
        pTrigger->pWorld = nullptr;
        delete pTrigger;
    }
}

void ResetTriggerIdCounter()
{
    // Live triggers keep their numbers, so numbers repeat if any remain when this is called.
    gStatus.uiNextTriggerID = FIRST_TRIGGER_ID;
}

// Clearing the flag stops UpdateWorldTriggers from calling OpenPendingChest for this trigger on
// the next frame.
void ContainerDialogClosed(Trigger* pTrigger)
{
    if (pTrigger == nullptr)
        return;
    // The chest dialog has put its remaining items back into the pile.
    pTrigger->ulFlags &= ~TF_CONTAINER_OPENING;
}

bool IsPointInTeleportTrigger(float x, float y, float z)
{
    World* pWorld = GetWorld();
    if (pWorld == nullptr)
        return false;
    for (void* p : pWorld->plsTriggers)
    {
        const auto* t = static_cast<const Trigger*>(p);
        // A teleporter that has fired and not been released is passed over, so a point inside it
        // does not count.
        if (t->sActionA != ACTION_TELEPORT || (t->ulFlags & TF_FIRED) != 0)
            continue;
        const float dx = x - t->position.x, dy = y - t->position.y, dz = z - t->position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The same bounds as in UpdateWorldTriggers: the inner radius belongs to the range, the
        // outer one does not.
        if (d >= t->flInnerRadius && d < t->flRadius)
            return true;
    }
    return false;
}

Vector3 Vec3FromDouble(const double* pVector)
{
    return {static_cast<float>(pVector[0]), static_cast<float>(pVector[1]),
            static_cast<float>(pVector[2])};
}

// Takes the next name off a comma-separated list and moves the cursor behind it. The cursor
// becomes null after the last name, which ends the caller's loop. Spaces are kept and empty names
// are returned: "A,,B" gives "A", an empty name and "B".
char* NextListName(char** ppCursor, char* zBuffer, size_t uiCapacity)
{
    if (ppCursor == nullptr || *ppCursor == nullptr || zBuffer == nullptr || uiCapacity == 0)
        return nullptr;
    char* p = *ppCursor;
    char* pComma = std::strchr(p, ',');
    const size_t uiLength = pComma != nullptr ? size_t(pComma - p) : std::strlen(p);
    // A name too long for the buffer is cut to fit, but the cursor still moves past all of it, so
    // the rest does not turn up as another name.
    const size_t uiCopied = std::min(uiLength, uiCapacity - 1);
    std::memcpy(zBuffer, p, uiCopied);
    zBuffer[uiCopied] = '\0';
    *ppCursor = pComma != nullptr ? pComma + 1 : nullptr;
    return zBuffer;
}

// A trigger without a position cannot serve as an entry point, so it counts as not found. On false
// *pOut is left unchanged.
bool FindEntryTrigger(const char* zName, EntryTrigger* pOut)
{
    const Trigger* t = FindTrigger(zName);
    if (t == nullptr || pOut == nullptr || (t->ulFlags & TF_HAS_POSITION) == 0)
        return false;
    pOut->position[0] = t->position.x;
    pOut->position[1] = t->position.y;
    pOut->position[2] = t->position.z;
    pOut->fInvisible = t->iKind == TRIGGER_KIND_INVISIBLE;
    pOut->flAngle = t->flAngle;
    pOut->axis = t->axis;
    return true;
}
