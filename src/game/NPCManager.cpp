/*
 * Keeps the runtime nodes of the NPCs in one table whose positions act as handles: monsters, party
 * slots and triggers store a position, so a removed node holds its place until a new one takes it
 * over. Nodes are built from database entries or read from a saved chunk, then bound to the
 * current level through a monster, a trigger or party membership, which also loads their
 * conversation script. Pointers into the NPC database are only borrowed, while stock lists,
 * character records and scripts are released with the node. The attitude functions combine a
 * node's stored value with its monster's state and its faction, and the reactions change the
 * stored value only.
 */
#include "game/NPCManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/AttributesSkills.h"
#include "game/CharacterRecord.h"
#include "game/Chunk.h"
#include "game/GameplayDatabase.h"
#include "game/GameplayInit.h"
#include "game/GameplayMods.h"
#include "game/MonsterGroup.h"
#include "game/MonsterManager.h"
#include "game/NPCScriptingFacts.h"
#include "platform/DebugOutput.h"
#include "platform/Format.h"
#include "platform/WideString.h"
#include "services/CombatServices.h"
#include "services/ConversationServices.h"
#include "services/LevelServices.h"
#include "services/ServiceRegistry.h"
#include "sr/srAssert.h"

namespace
{
// The table: node pointers by position; a removed node keeps its position
// until a new node takes it.
std::vector<NPCNode*>* gpNPCTable = nullptr;

constexpr UINT32 NPC_TABLE_LIMIT = 255; // ubTableIndex is one byte
constexpr UINT32 ATTITUDE_MAX = 99;
// The bands are 66 and above, 33 to 65, and 32 and below.
constexpr INT32 BAND_FRIENDLY_FROM = 66;
constexpr INT32 BAND_NEUTRAL_FROM = 33;
// Indexed by band; each value lies well inside its own band, so storing 75, 50 or 25 gives band 0,
// 1 or 2.
constexpr UINT8 BAND_ATTITUDE[3] = {75, 50, 25};
constexpr INT32 RIVAL_ATTITUDE = 50;
constexpr UINT32 CONDITION_CHARMED = 13;
constexpr UINT32 SKILL_PERSUASION = 22;
constexpr UINT32 TRAIN_CHARM_USES = 8;
constexpr UINT32 TRAIN_INTIMIDATE_USES = 5;
constexpr UINT32 NPC_KX42_SCRIPT_FACT = 68;
constexpr const char* NPC_KX42_SCRIPT = "KX42B";
constexpr INT32 NPC_NO_GIFTS = 20;
constexpr INT32 GIFT_ITEM_ALWAYS = 671;
// Compared with a strict "greater than", so 300 is the lowest value accepted.
constexpr INT32 GIFT_VALUE_ABOVE = 299;
constexpr UINT8 TRIGGER_NAME_PREFIX = '_';
// A party member counts as able only with hit points left and a worst condition below this.
constexpr UINT32 ABLE_BELOW = 15;

// A wide name field, which need not be terminated within its field.
std::string NarrowName(const WCHAR16* zName, size_t uiCapacity)
{
    // Stops at the field's end as well as at a zero, so a name that fills all of its characters is
    // not read into the next field.
    size_t uiLength = 0;
    while (uiLength < uiCapacity && zName[uiLength] != 0)
        ++uiLength;
    return ToUtf8(WideStringView(zName, uiLength));
}

// Creates the table on demand, so a node can be inserted before anyone has called CreateNPCTable.
std::vector<NPCNode*>& Table()
{
    CreateNPCTable();
    return *gpNPCTable;
}

// The NPC id is itself the index into the database. Gives null for a negative id, an id past the
// count, or when no database is loaded, and callers rely on that to detect unknown NPCs.
const NPCDBEntry* DBRecord(INT32 iNPCId)
{
    if (gpNPCDB == nullptr || iNPCId < 0 || UINT32(iNPCId) >= gXStatus.uiNPCsInDatabase)
        return nullptr;
    return &gpNPCDB[iNPCId];
}

// True only for nodes whose database entry may be dereferenced: a removed node, or a loaded one
// the database did not know, fails here.
bool InUse(const NPCNode* pNode)
{
    return pNode != nullptr && pNode->fRemoved == 0 && pNode->pNPCData != nullptr;
}

// Releases what the node owns. The database entry is left alone because it points into gpNPCDB,
// which other nodes share.
void FreeNode(NPCNode* pNode)
{
    if (pNode == nullptr)
        return;
    if (pNode->pScript != nullptr)
        GetConversationServices().FreeNPCScript(pNode->pScript);
    FreeNPCStockList(pNode->plsStock);
    delete pNode->pPCData;
    delete pNode;
}

// Empties the table but keeps the vector itself, so it can be filled again at once.
void FreeAllNodes()
{
    if (gpNPCTable == nullptr)
        return;
    for (NPCNode* pNode : *gpNPCTable)
        FreeNode(pNode);
    gpNPCTable->clear();
}

void LoadScript(NPCNode* pNode)
{
    GetConversationServices().LoadNPCScript(pNode);
}

// Clears the pointer after the release; otherwise a later FreeNode would release the same script a
// second time.
void FreeScript(NPCNode* pNode)
{
    if (pNode->pScript != nullptr)
        GetConversationServices().FreeNPCScript(pNode->pScript);
    pNode->pScript = nullptr;
}

// Binds a node in the current level.
void BindHere(NPCNode* pNode)
{
    pNode->fBound = 1;
    pNode->ubRegion = UINT8(GetLevelServices().GetLevelRegion(gStatus.iCurrentLevel));
    pNode->ubLevel = UINT8(gStatus.iCurrentLevel);
}

// Puts a node into the table: the first removed position, else the end.
bool Insert(NPCNode* pNode)
{
    // The table owns the node only when this returns true; on false the caller still has to free
    // it.
    std::vector<NPCNode*>& table = Table();
    // Reuse is tried before the limit is checked, so a full table still takes a node while it has
    // a removed one. With three nodes and position 1 removed, the new node gets index 1 and the
    // count stays 3.
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i] != nullptr && table[i]->fRemoved != 0)
        {
            FreeNode(table[i]);
            table[i] = pNode;
            pNode->ubTableIndex = UINT8(i);
            return true;
        }
    }
    if (table.size() >= NPC_TABLE_LIMIT)
        return false;
    pNode->ubTableIndex = UINT8(table.size());
    table.push_back(pNode);
    return true;
}

// Gives each non-transient NPC of the database a node if it has none. NPCNodeFromID also finds
// removed nodes, so an NPC that was taken out of play is not created afresh. Transient NPCs are
// skipped, as AttachNPCToMonster makes their nodes on demand.
void CreateMissingNodes()
{
    for (UINT32 uiNPC = 0; gpNPCDB != nullptr && uiNPC < gXStatus.uiNPCsInDatabase; ++uiNPC)
    {
        if (gpNPCDB[uiNPC].fTransient == 0 && NPCNodeFromID(INT32(uiNPC)) == nullptr)
            CreateNPCNode(INT32(uiNPC));
    }
}

INT32 ClampAttitude(INT32 iValue)
{
    return std::clamp(iValue, 0, INT32(ATTITUDE_MAX));
}

// The best persuasion among able members and the slot that has it.
INT32 BestPersuasion(INT32* piSlot)
{
    // The slot is -1 and the skill 0 when nobody is able, so callers must test the slot before
    // using it as an index.
    INT32 iBest = 0;
    *piSlot = -1;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const XCharRecord* pX = PartyXChar(iSlot);
        if (pX == nullptr || pX->fOccupied == 0)
            continue;
        const PCRecord& pc = gStatus.Char[iSlot];
        if (pc.uiHP == 0 || pc.uiWorstCondition >= ABLE_BELOW)
            continue;
        const INT32 iSkill = INT32(pc.Skill[SKILL_PERSUASION].uiCurrent);
        // The first able member is taken even with a skill of 0; after that only a higher skill
        // replaces it, so a tie keeps the lower slot.
        if (*piSlot < 0 || iSkill > iBest)
        {
            iBest = iSkill;
            *piSlot = iSlot;
        }
    }
    return iBest;
}

// The mean is rounded down: levels 5, 6 and 6 give 17 / 3 = 5. With no able member it is 1, so the
// result can serve as a factor.
INT32 MeanAbleLevel()
{
    UINT32 uiSum = 0;
    UINT32 uiCount = 0;
    for (INT32 iSlot = 0; iSlot < INT32(MAX_CHARS); ++iSlot)
    {
        const XCharRecord* pX = PartyXChar(iSlot);
        if (pX == nullptr || pX->fOccupied == 0)
            continue;
        const PCRecord& pc = gStatus.Char[iSlot];
        if (pc.uiHP == 0 || pc.uiWorstCondition >= ABLE_BELOW)
            continue;
        uiSum += pc.uiExpLevel;
        ++uiCount;
    }
    return uiCount == 0 ? 1 : INT32(uiSum / uiCount);
}

void PayTowardsPrice(NPCNode* pNode, INT32 iValue, INT32 iSkill)
{
    // Persuasion adds up to a share of one fifth of the value: 500 with skill 50 counts as 500 +
    // 50 * 100 / 100 = 550. Values below 5 gain nothing, because the fifth is rounded down to 0.
    const INT32 iPaid = iValue + iSkill * (iValue / 5) / 100;
    pNode->usPriceLeft = UINT16(std::max(0, INT32(pNode->usPriceLeft) - iPaid));
    if (pNode->usPriceLeft != 0)
        return;
    // Tests the effective attitude, with monster and faction effects included, so the stored value
    // is not touched when the NPC is already friendly.
    if (NPCAttitude(pNode) < BAND_FRIENDLY_FROM)
        pNode->ubAttitude = BAND_ATTITUDE[0];
    // Once paid off, the full price is due again, so the next round of gifts starts from the
    // beginning.
    pNode->usPriceLeft = pNode->pNPCData->usPrice;
}

// Several nodes can share the id of a transient NPC; this finds the first that is in play but not
// yet bound to a level.
NPCNode* UnboundNodeOf(INT32 iNPCId)
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        if (InUse(pNode) && pNode->ubNPCDBaseID == UINT8(iNPCId) && pNode->fBound == 0)
            return pNode;
    }
    return nullptr;
}

// An NPC that can talk without a monster counts here only while it has none; one flagged for
// trigger talk counts regardless.
bool TalksThroughTrigger(const NPCNode* pNode)
{
    return pNode->pNPCData->fTriggerTalk != 0 ||
           (pNode->pNPCData->fTalkWithoutMonster != 0 && pNode->fHasMonster == 0);
}

// ---- the NPCT chunk ---------------------------------------------------------

// Reads little-endian values from a byte range and never past its end.
class ByteReader
{
  public:
    // The read position never passes m_uiSize, which keeps the unsigned subtraction in Left() from
    // wrapping.
    ByteReader(const UINT8* pData, UINT32 uiSize) : m_pData(pData), m_uiSize(uiSize) {}
    UINT32 Left() const { return m_uiSize - m_uiAt; }
    bool Bytes(void* pOut, UINT32 uiCount)
    {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // overflow the test. A refused read consumes nothing.
        if (uiCount > Left())
            return false;
        if (uiCount != 0)
            std::memcpy(pOut, m_pData + m_uiAt, uiCount);
        m_uiAt += uiCount;
        return true;
    }
    bool U8(UINT8* pOut) { return Bytes(pOut, 1); }
    bool U32(UINT32* pOut)
    {
        // Built byte by byte, so the result does not depend on the machine's byte order: 2C 01 00
        // 00 reads as 300.
        UINT8 b[4];
        if (!Bytes(b, 4))
            return false;
        *pOut = UINT32(b[0]) | (UINT32(b[1]) << 8) | (UINT32(b[2]) << 16) | (UINT32(b[3]) << 24);
        return true;
    }

  private:
    const UINT8* m_pData;
    UINT32 m_uiSize;
    UINT32 m_uiAt = 0;
};

// The counterpart of ByteReader::U32, lowest byte first.
void PutU32(std::vector<UINT8>& out, UINT32 uiValue)
{
    for (UINT32 i = 0; i < 4; ++i)
        out.push_back(UINT8(uiValue >> (8 * i)));
}

void Refuse(const std::string& line)
{
    DEBUG_MSG(("LoadNPCTable: " + line).c_str());
}

// One node of the chunk; false when the chunk ends inside it.
bool ReadNode(ByteReader& reader, UINT8 ubVersion, UINT32 uiPosition, NPCNode** ppNode)
{
    // The record is read into a local first, so a node is allocated only when all its bytes are
    // there.
    NPCNodeRecord image;
    if (!reader.Bytes(&image, sizeof(image)))
    {
        Refuse(FormatToString("node %u is cut short", uiPosition));
        return false;
    }
    auto* pNode = new NPCNode();
    // Copies the stored part alone; the live pointers of the new node keep their null initial
    // values.
    static_cast<NPCNodeRecord&>(*pNode) = image;
    pNode->plsStockSlot = 0;
    pNode->pScriptSlot = 0;
    if (image.pPCDataSlot != 0)
    {
        // Before version 3 no size was stored and the record had one fixed length; newer chunks
        // put the size in front of it.
        UINT32 uiSize = NPC_OLD_PC_RECORD_SIZE;
        if (ubVersion >= NPC_TABLE_VERSION && !reader.U32(&uiSize))
        {
            Refuse(FormatToString("node %u lacks its character record size", uiPosition));
            delete pNode;
            return false;
        }
        // Both limits matter: a size above PCRecord would write past the allocation, and one above
        // the bytes left would run off the chunk.
        if (uiSize > sizeof(PCRecord) || uiSize > reader.Left())
        {
            Refuse(
                FormatToString("node %u has a character record of %u bytes", uiPosition, uiSize));
            delete pNode;
            return false;
        }
        pNode->pPCData = new PCRecord();
        // An older record can be shorter than PCRecord, and clearing first leaves the fields it
        // lacks at zero.
        std::memset(pNode->pPCData, 0, sizeof(PCRecord));
        reader.Bytes(pNode->pPCData, uiSize);
    }
    // A stored id of 0 is taken to mean the NPC whose id equals the position, so node 5 becomes
    // NPC 5 and node 0 stays NPC 0.
    if (pNode->ubNPCDBaseID == 0)
        pNode->ubNPCDBaseID = UINT8(uiPosition);
    *ppNode = pNode;
    return true;
}

// Links a loaded node to its database record; a node of an NPC the database
// lacks stays in the table (positions are kept) but removed.
bool LinkLoadedNode(NPCNode* pNode)
{
    // A saved binding means nothing in the new session, so the node starts unbound and is bound
    // again when its monster or trigger is attached.
    pNode->pScript = nullptr;
    pNode->fBound = 0;
    pNode->pNPCData = const_cast<NPCDBEntry*>(DBRecord(pNode->ubNPCDBaseID));
    if (pNode->pNPCData == nullptr)
    {
        Refuse(FormatToString("node %u names NPC %u, which the database lacks",
                              UINT32(pNode->ubTableIndex), UINT32(pNode->ubNPCDBaseID)));
        // Marked removed, the position counts as free for Insert, and clearing the party flag
        // keeps the node from being taken for a member.
        pNode->fRemoved = 1;
        pNode->fInParty = 0;
        return false;
    }
    // Party members travel with the party and have no monster to attach them, so they are bound
    // and given their script right here.
    if (pNode->fInParty != 0)
    {
        pNode->fHasMonster = 0;
        BindHere(pNode);
        LoadScript(pNode);
    }
    // Without this the low byte would be 255 and NPCDeadFromID would report the NPC as dead.
    if (pNode->usDead == NPC_DEAD_UNSET)
        pNode->usDead = 0;
    return true;
}

bool ReadStockLists(ByteReader& reader)
{
    // The chunk holds one count for each node in table order, removed nodes included, so the loop
    // must not skip any or the lists would go to the wrong nodes.
    for (NPCNode* pNode : *gpNPCTable)
    {
        UINT32 uiCount = 0;
        if (!reader.U32(&uiCount))
        {
            Refuse("the stock lists are cut short");
            return false;
        }
        FreeNPCStockList(pNode->plsStock);
        pNode->plsStock = nullptr;
        // A count of 0 leaves the pointer null instead of making an empty list.
        if (uiCount == 0)
            continue;
        pNode->plsStock = PLCreate();
        for (UINT32 i = 0; i < uiCount; ++i)
        {
            // Allocated with malloc because FreeNPCStockList releases entries with free.
            auto* pEntry = static_cast<NPCStockEntry*>(std::malloc(sizeof(NPCStockEntry)));
            if (pEntry == nullptr || !reader.Bytes(pEntry, sizeof(NPCStockEntry)))
            {
                // Only the entry that failed is freed here; those already appended belong to the
                // node's list and go with it.
                std::free(pEntry);
                Refuse("a stock list is cut short");
                return false;
            }
            PLAdoptAppend(pNode->plsStock, pEntry);
        }
    }
    return true;
}
} // namespace

// ---- the table ----------------------------------------------------------------

std::string NPCLogName(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return std::string();
    return NarrowName(pNode->pNPCData->zName, std::size(pNode->pNPCData->zName));
}

void CreateNPCTable()
{
    if (gpNPCTable == nullptr)
        gpNPCTable = new std::vector<NPCNode*>();
}

// Discards the nodes, transient ones included, and builds fresh ones from the database, so
// anything the old nodes had recorded is lost.
void ResetNPCTable()
{
    CreateNPCTable();
    FreeAllNodes();
    CreateMissingNodes();
}

void DestroyNPCTable()
{
    FreeAllNodes();
    delete gpNPCTable;
    // Back to null, so that CreateNPCTable makes a new table and NPCTableCount reports 0.
    gpNPCTable = nullptr;
}

INT32 NPCTableCount()
{
    return gpNPCTable == nullptr ? 0 : INT32(gpNPCTable->size());
}

// Returns removed nodes too, so callers that need a live one go through NPCNodeByIndex. Positions
// out of range, such as the -1 of a monster without an NPC, give null.
NPCNode* NPCTableEntry(INT32 iPosition)
{
    if (iPosition < 0 || iPosition >= NPCTableCount())
        return nullptr;
    return (*gpNPCTable)[size_t(iPosition)];
}

void FreeNPCStockList(PList* pList)
{
    if (pList == nullptr)
        return;
    // Frees the entries before the list, since they can be reached only through it.
    for (INT32 i = 0; i < PLLength(pList); ++i)
        std::free(PLGet(pList, i));
    PLDestroy(pList);
}

NPCNode* CreateNPCNode(INT32 iNPCId)
{
    const NPCDBEntry* pDB = DBRecord(iNPCId);
    if (pDB == nullptr)
    {
        DEBUG_MSG(FormatToString("CreateNPCNode: no NPC %d in the database", iNPCId).c_str());
        return nullptr;
    }
    auto* pNode = new NPCNode();
    pNode->ubNPCDBaseID = UINT8(iNPCId);
    // The database link is set before the character record, stock and goods are made, as those
    // steps are handed the node itself.
    pNode->pNPCData = const_cast<NPCDBEntry*>(pDB);
    if (pDB->fRecruitable != 0)
    {
        pNode->pPCData = new PCRecord();
        BuildRPCRecord(pNode, pNode->pPCData);
    }
    if (pDB->fMerchant != 0)
        GetConversationServices().RestockNPCMerchant(pNode);
    FillNPCGoods(pNode);
    pNode->uiMonsterID = 0;
    pNode->fHasMonster = 0;
    pNode->ubAttitude = pDB->ubAttitude;
    pNode->iGold = pDB->iGold;
    pNode->fNew = 1;
    pNode->usPriceLeft = pDB->usPrice;
    // The node still belongs to this function until Insert succeeds, so a full table means freeing
    // it with everything built so far.
    if (!Insert(pNode))
    {
        DEBUG_MSG("CreateNPCNode: the NPC table is full");
        FreeNode(pNode);
        return nullptr;
    }
    DEBUG_MSG(FormatToString("Creating New NPC: %s", NPCLogName(pNode).c_str()).c_str());
    return pNode;
}

void AttachNPCToMonster(INT32 iNPCId, bool fMonster, UINT32 uiMonsterID)
{
    CreateNPCTable();
    NPCNode* pNode = nullptr;
    if (fMonster)
    {
        MonsterInfoEntry* pMonster = MonsterInfoFromID(__LINE__, __FILE__, uiMonsterID, false);
        const MonsterDBRecord* pSpecies =
            pMonster != nullptr ? MonsterDBFromInfo(pMonster) : nullptr;
        // Only a species flagged as an NPC may carry a node; for others the index is reset to -1,
        // so that no lookup leads from the monster to a node.
        if (pMonster == nullptr || pSpecies == nullptr ||
            !(pSpecies->ubFlags & MONSTER_FLAG_IS_NPC))
        {
            if (pMonster != nullptr)
                pMonster->iNPCNode = -1;
            return;
        }
        const NPCDBEntry* pDB = DBRecord(iNPCId);
        // A transient NPC can have several nodes at once, so the id alone does not tell which one
        // belongs to this monster.
        if (pDB != nullptr && pDB->fTransient != 0)
        {
            NPCNode* pOld = NPCTableEntry(pMonster->iNPCNode);
            // Attaching the same monster again keeps its node, provided that node is in use and
            // still names both this monster and this NPC. The checks matter because the position
            // may have been reused since.
            if (pMonster->iNPCNode > 0 && InUse(pOld) && pOld->uiMonsterID == uiMonsterID &&
                pOld->ubNPCDBaseID == UINT8(iNPCId))
                pNode = pOld;
            else
                pNode = UnboundNodeOf(iNPCId);
            // A node that PlaceNPC made and nothing binds yet is this monster's;
            // a second one would never be removed.
            if (pNode == nullptr)
                pNode = CreateNPCNode(iNPCId);
        }
        else
        {
            pNode = NPCNodeFromID(iNPCId);
        }
        // The link runs both ways: the monster keeps the table position and the node keeps the
        // monster's id, set below.
        if (pNode != nullptr)
            pMonster->iNPCNode = pNode->ubTableIndex;
    }
    else
    {
        pNode = NPCNodeFromID(iNPCId);
    }
    if (pNode == nullptr)
    {
        srAssertFail("pNode", __FILE__, __LINE__, nullptr);
        return;
    }
    pNode->uiMonsterID = uiMonsterID;
    pNode->fHasMonster = fMonster ? 1 : 0;
    BindHere(pNode);
    LoadScript(pNode);
}

void DetachNPC(INT32 iPosition)
{
    NPCNode* pNode = NPCTableEntry(iPosition);
    if (pNode == nullptr)
        return;
    // Unbinding is enough to cut the monster link, because NPCMonsterInfo ignores the remaining id
    // of an unbound node. An ordinary NPC keeps attitude, gold and goods for its next binding.
    pNode->fBound = 0;
    FreeScript(pNode);
    // A transient node is done with once unbound; it stays readable at its position until Insert
    // replaces it.
    if (pNode->pNPCData != nullptr && pNode->pNPCData->fTransient != 0)
        pNode->fRemoved = 1;
}

bool SaveNPCTable(CChunkFile* pFile)
{
    // The layout is a version byte, the node count, each node with its optional sized character
    // record, and then the stock lists. Two nodes with neither record nor stock take 1 + 4 + 2 *
    // 317 + 2 * 4 = 647 bytes.
    std::vector<UINT8> out;
    out.push_back(NPC_TABLE_VERSION);
    PutU32(out, UINT32(NPCTableCount()));
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        // A copy of the stored part, so the placeholders can be set without touching the live
        // node.
        NPCNodeRecord image = *NPCTableEntry(i);
        const NPCNode* pNode = NPCTableEntry(i);
        // Addresses are useless in a saved game, so only null or not null is written. The loader
        // uses pPCDataSlot to decide whether a character record follows.
        image.pScriptSlot = pNode->pScript != nullptr ? 1 : 0;
        image.pNPCDataSlot = pNode->pNPCData != nullptr ? 1 : 0;
        image.plsStockSlot = pNode->plsStock != nullptr ? 1 : 0;
        image.pPCDataSlot = pNode->pPCData != nullptr ? 1 : 0;
        const auto* pBytes = reinterpret_cast<const UINT8*>(&image);
        out.insert(out.end(), pBytes, pBytes + sizeof(image));
        if (pNode->pPCData != nullptr)
        {
            // The size goes first so that a later load can tell a shorter record from a full one.
            PutU32(out, sizeof(PCRecord));
            const auto* pPC = reinterpret_cast<const UINT8*>(pNode->pPCData);
            out.insert(out.end(), pPC, pPC + sizeof(PCRecord));
        }
    }
    // A second pass, because the loader reads the lists only after all nodes. A node without stock
    // still writes a count of 0 to keep the two in step.
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        const PList* pStock = NPCTableEntry(i)->plsStock;
        const INT32 iCount = pStock != nullptr ? PLLength(pStock) : 0;
        PutU32(out, UINT32(iCount));
        for (INT32 e = 0; e < iCount; ++e)
        {
            const auto* pEntry = static_cast<const UINT8*>(PLGet(pStock, e));
            out.insert(out.end(), pEntry, pEntry + NPC_STOCK_ENTRY_SIZE);
        }
    }
    return pFile->Write(out.data(), UINT32(out.size()));
}

bool LoadNPCTable(CChunkFile* pFile)
{
    std::vector<UINT8> body(pFile->GetChunkBytesLeft());
    UINT32 uiRead = 0;
    // Only the bytes really read are parsed, so after a short read the zero-filled rest of the
    // buffer is not mistaken for nodes.
    const bool fRead = pFile->Read(body.data(), UINT32(body.size()), &uiRead);
    // What is valid is loaded and the rest refused with its line; the load of
    // the saved game goes on.
    LoadNPCTableFromBytes(body.data(), std::min(uiRead, UINT32(body.size())));
    return fRead;
}

bool CheckNPCTable(CChunkFile* pFile)
{
    UINT8 ubVersion = 0;
    // Looks at the version byte alone; a chunk that passes can still have parts refused during the
    // load.
    return pFile->Read(&ubVersion, 1) && ubVersion >= 1 && ubVersion <= NPC_TABLE_VERSION;
}

bool LoadNPCTableFromBytes(const UINT8* pData, UINT32 uiSize)
{
    CreateNPCTable();
    // The old nodes go before anything is checked, so even a refused chunk leaves none of them
    // behind.
    FreeAllNodes();
    DEBUG_MSG("Loading NPC Table");
    ByteReader reader(pData, uiSize);
    UINT8 ubVersion = 0;
    UINT32 uiCount = 0;
    bool fWhole = true;
    if (!reader.U8(&ubVersion) || !reader.U32(&uiCount))
    {
        Refuse("the chunk is too short for its header");
        fWhole = false;
        // With a count of 0 the steps below find nothing to do, and the table is still filled from
        // the database at the end.
        uiCount = 0;
    }
    else if (ubVersion == 0 || ubVersion > NPC_TABLE_VERSION)
    {
        Refuse(FormatToString("version %u is unknown", UINT32(ubVersion)));
        fWhole = false;
        uiCount = 0;
    }
    if (uiCount > NPC_TABLE_LIMIT)
    {
        Refuse(FormatToString("%u nodes is more than the table holds", uiCount));
        // The first 255 nodes are kept. As fWhole is now false the stock lists are not read, since
        // the reader would stand at the next node and not at the lists.
        uiCount = NPC_TABLE_LIMIT;
        fWhole = false;
    }
    for (UINT32 i = 0; i < uiCount; ++i)
    {
        NPCNode* pNode = nullptr;
        if (!ReadNode(reader, ubVersion, i, &pNode))
        {
            fWhole = false;
            // The nodes read so far stay in the table; where the next one would begin is no longer
            // known.
            break;
        }
        // Taken from the actual position, not from the saved value, so index and place agree.
        pNode->ubTableIndex = UINT8(gpNPCTable->size());
        gpNPCTable->push_back(pNode);
    }
    // The stock lists follow the nodes: they are read whenever every node's
    // bytes were, even when a node was refused for its NPC.
    const bool fNodesRead = fWhole;
    // The call stands left of the && so that each node is linked even after an earlier one has
    // failed.
    for (NPCNode* pNode : *gpNPCTable)
        fWhole = LinkLoadedNode(pNode) && fWhole;
    // Version 1 has no stock lists, so for it this stays at the result of the node pass.
    bool fStockRead = fNodesRead;
    if (fNodesRead && ubVersion >= 2)
        fStockRead = ReadStockLists(reader);
    fWhole = fWhole && fStockRead;
    // Leftover bytes can be judged only when everything before them was read in step.
    if (fStockRead && reader.Left() != 0)
    {
        Refuse(FormatToString("%u bytes after the stock lists are ignored", reader.Left()));
        fWhole = false;
    }
    // Runs last, when the loaded nodes can be found, so only NPCs the save did not have are added.
    // They may take positions of nodes refused above.
    CreateMissingNodes();
    return fWhole;
}

// ---- lookups ------------------------------------------------------------------

NPCNode* NPCNodeByIndex(INT32 iPosition)
{
    NPCNode* pNode = NPCTableEntry(iPosition);
    return InUse(pNode) ? pNode : nullptr;
}

NPCNode* NPCNodeFromID(INT32 iNPCId)
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        // Removed nodes match as well, which keeps the death status of an NPC available after it
        // is gone. If several nodes share the id, the lowest position wins.
        if (pNode->pNPCData != nullptr && INT32(pNode->ubNPCDBaseID) == iNPCId)
            return pNode;
    }
    return nullptr;
}

UINT8 NPCDeadFromID(INT32 iNPCId)
{
    const NPCNode* pNode = NPCNodeFromID(iNPCId);
    // Only the low byte counts: a status word of 0x0100 gives 0 here, while NPCSlotFromID returns
    // it whole.
    return pNode != nullptr ? UINT8(pNode->usDead & 0xFF) : 0;
}

UINT16 NPCSlotFromID(INT32 iNPCId)
{
    const NPCNode* pNode = NPCNodeFromID(iNPCId);
    return pNode != nullptr ? pNode->usDead : 0;
}

MonsterInfoEntry* NPCMonsterInfo(const NPCNode* pNode)
{
    // The monster id is kept after a detach, so it may be used only while the node is bound and
    // flagged as having a monster.
    if (pNode == nullptr || pNode->fBound == 0 || pNode->fHasMonster == 0)
        return nullptr;
    return MonsterInfoFromID(__LINE__, __FILE__, pNode->uiMonsterID, false);
}

Monster* NPCNodeMonster3D(const NPCNode* pNode)
{
    const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    return pMonster != nullptr ? pMonster->p3D : nullptr;
}

NPCNode* NPCNodeFromMonster(UINT32 uiMonsterListIndex)
{
    return NPCNodeFromMonsterInfo(MonsterInfo(uiMonsterListIndex), false);
}

NPCNode* NPCNodeFromMonsterInfo(const MonsterInfoEntry* pMonster, bool fEvenRemoved)
{
    if (pMonster == nullptr)
        return nullptr;
    const MonsterDBRecord* pSpecies = MonsterDBFromInfo(pMonster);
    // The species is checked first, so the index is followed only for a monster that stands for an
    // NPC.
    if (pSpecies == nullptr || !(pSpecies->ubFlags & MONSTER_FLAG_IS_NPC) ||
        pSpecies->ubNPCIndex == NPC_INDEX_NONE)
        return nullptr;
    NPCNode* pNode = NPCTableEntry(pMonster->iNPCNode);
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return nullptr;
    // fEvenRemoved lets a caller still reach a transient NPC's node after DetachNPC has marked it
    // removed.
    return pNode->fRemoved == 0 || fEvenRemoved ? pNode : nullptr;
}

NPCNode* NPCNodeByScriptName(const char* zName)
{
    if (zName == nullptr)
        return nullptr;
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        // Compares without regard to case, and with the name NPCScriptName gives at this moment,
        // so NPC_KX42 is found under whichever script is in force.
        if (InUse(pNode) && strcasecmp(NPCScriptName(pNode), zName) == 0)
            return pNode;
    }
    return nullptr;
}

const char* NPCScriptName(const NPCNode* pNode)
{
    // One buffer shared by all calls: the returned text changes with the next call, so copy it if
    // it must last. It is one longer than the field, which may be filled without a terminator.
    static char zName[sizeof(NPCDBRecord::zScriptName) + 1];
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return "";
    if (pNode->ubNPCDBaseID == NPC_KX42 && CheckFact(NPC_KX42_SCRIPT_FACT))
        std::strcpy(zName, NPC_KX42_SCRIPT);
    else
    {
        std::memcpy(zName, pNode->pNPCData->zScriptName, sizeof(NPCDBRecord::zScriptName));
        zName[sizeof(NPCDBRecord::zScriptName)] = '\0';
    }
    return zName;
}

RPCRecord* NPCNodeRPC(const NPCNode* pNode)
{
    // The party slot means something only while the NPC is in the party, hence the flag and range
    // checks before it is used as an index.
    if (pNode == nullptr || pNode->pNPCData == nullptr || pNode->pNPCData->fRecruitable == 0 ||
        pNode->fInParty == 0 || pNode->ubPartySlot >= MAX_CHARS)
        return nullptr;
    return &gXStatus.RPC[pNode->ubPartySlot];
}

PCRecord* NPCNodePC(const NPCNode* pNode)
{
    if (NPCNodeRPC(pNode) == nullptr || gStatus.Char == nullptr)
        return nullptr;
    // This is the record in the party, not the node's own pPCData.
    return &gStatus.Char[pNode->ubPartySlot];
}

INT32 NPCDatabaseId(INT32 iPosition)
{
    const NPCNode* pNode = NPCTableEntry(iPosition);
    return pNode != nullptr && pNode->pNPCData != nullptr ? INT32(pNode->ubNPCDBaseID) : -1;
}

void FlagNPCDead(INT32 iPosition)
{
    NPCNode* pNode = NPCTableEntry(iPosition);
    if (pNode != nullptr)
        pNode->usDead = 1;
}

INT32 PartySlotOfNPC(UINT32 uiNPC)
{
    // Recruited NPCs are looked for in the first two slots only.
    for (INT32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        const XCharRecord* pX = PartyXChar(iSlot);
        if (pX == nullptr || pX->fOccupied == 0)
            continue;
        const NPCNode* pNode = NPCNodeByIndex(pX->iNPCIndex);
        if (pNode != nullptr && pNode->ubNPCDBaseID == uiNPC)
            return iSlot;
    }
    return -1;
}

// ---- attitude -------------------------------------------------------------------

INT32 NPCAttitude(const NPCNode* pNode)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return 0;
    // Starts from the stored attitude. A charmed monster makes it 100, otherwise the monster's
    // ubSpellFlag is added, so 40 with a flag of 10 gives 50. Faction rules then may replace the
    // result.
    INT32 a = pNode->ubAttitude;
    if (const MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode))
        a = pMonster->uiCondition[CONDITION_CHARMED] != 0 ? 100 : a + pMonster->ubSpellFlag;
    const NPCDBEntry& db = *pNode->pNPCData;
    if (db.ubFaction == 0)
        return a;
    CombatServices& combat = GetCombatServices();
    const INT32 s = combat.FactionStanding(db.ubFaction);
    // For a transient NPC or an inactive faction the standing alone decides, and even a charm has
    // no effect on the result.
    if (db.fTransient != 0 || !combat.FactionActive(db.ubFaction))
        return s;
    if (db.ubRivalFaction != 0)
    {
        for (INT32 iSlot = 0; iSlot < 2; ++iSlot)
        {
            const XCharRecord* pX = PartyXChar(iSlot);
            if (pX == nullptr || pX->fOccupied == 0 || gStatus.Char[iSlot].uiHP == 0)
                continue;
            const NPCNode* pMember = NPCNodeByIndex(pX->iNPCIndex);
            // One living party NPC of the rival faction fixes the attitude at 50, whether it would
            // have been higher or lower.
            if (pMember != nullptr && pMember->pNPCData->ubFaction == db.ubRivalFaction)
                return RIVAL_ATTITUDE;
        }
    }
    return a;
}

INT32 NPCAttitudeBand(const NPCNode* pNode)
{
    const INT32 a = NPCAttitude(pNode);
    if (a >= BAND_FRIENDLY_FROM)
        return 0;
    return a >= BAND_NEUTRAL_FROM ? 1 : 2;
}

void SetNPCAttitudeBand(NPCNode* pNode, INT32 iBand)
{
    // The test uses the effective band but only the stored attitude is written, so a value that
    // already falls into the wanted band is kept exactly.
    if (pNode == nullptr || iBand < 0 || iBand > 2 || NPCAttitudeBand(pNode) == iBand)
        return;
    pNode->ubAttitude = BAND_ATTITUDE[iBand];
}

void NPCReact(NPCNode* pNode, INT32 iKind, INT32 iSlot, INT32 iValue)
{
    if (pNode == nullptr || pNode->pNPCData == nullptr)
        return;
    const NPCDBEntry& db = *pNode->pNPCData;
    INT32 iBestSlot = -1;
    const INT32 S = BestPersuasion(&iBestSlot);
    INT32 iChange = 0;
    switch (iKind)
    {
    case NPC_REACT_CHARM:
        pNode->fCharmed = 1;
        pNode->uiCharmTime = gStatus.uiGameSeconds;
        // The skill share is a percentage of one fifth of bCharm: 20 with skill 50 gives 20 + 50 *
        // 4 / 100 = 22. It follows the sign, so -20 becomes -22.
        iChange = db.bCharm + S * (db.bCharm / 5) / 100;
        // The training goes to the member whose skill was used, if anyone was able.
        if (iBestSlot >= 0)
            TrainCharSkill(&gStatus.Char[iBestSlot], SKILL_PERSUASION, TRAIN_CHARM_USES, false);
        break;
    case NPC_REACT_INTIMIDATE:
    {
        pNode->fIntimidated = 1;
        pNode->uiIntimidateTime = gStatus.uiGameSeconds;
        const MonsterDBRecord* pSpecies =
            NPCMonsterInfo(pNode) != nullptr ? MonsterDBFromInfo(NPCMonsterInfo(pNode)) : nullptr;
        // A missing monster or a level of 0 counts as level 1, because the level is a divisor
        // below.
        const INT32 L = pSpecies != nullptr && pSpecies->ubLevel != 0 ? pSpecies->ubLevel : 1;
        const INT32 P = MeanAbleLevel();
        const INT32 t = db.bIntimidate + S * (db.bIntimidate / 5) / 100;
        // Only a positive effect scales with party level over monster level: 20 with party level 6
        // against level 4 gives 6 * 20 / 4 = 30. Zero or a loss passes unchanged.
        iChange = t < 1 ? t : P * t / L;
        if (iSlot >= 0 && iSlot < INT32(MAX_CHARS))
            TrainCharSkill(&gStatus.Char[iSlot], SKILL_PERSUASION, TRAIN_INTIMIDATE_USES, false);
        break;
    }
    case NPC_REACT_GOLD_GIFT:
    {
        const UINT32 uiGold = gStatus.uiPartyGold;
        // Takes no more than the party has, so the unsigned gold cannot wrap; a negative value
        // takes nothing.
        gStatus.uiPartyGold = uiGold - std::min(uiGold, UINT32(std::max(iValue, 0)));
        PayTowardsPrice(pNode, iValue, S);
        // Gifts return here because PayTowardsPrice sets the attitude itself when the price is
        // met.
        return;
    }
    case NPC_REACT_ITEM_GIFT:
        PayTowardsPrice(pNode, iValue, S);
        return;
    case NPC_REACT_CHANGE:
        iChange = iValue;
        break;
    default:
        return;
    }
    // Added as a signed number and limited before it is narrowed to a byte: 90 + 22 is stored as
    // 99, and 10 - 22 as 0.
    pNode->ubAttitude = UINT8(ClampAttitude(INT32(pNode->ubAttitude) + iChange));
}

void SetNPCHostile(NPCNode* pNode, bool fHostile)
{
    if (pNode == nullptr)
        return;
    // 32 is the top of the lowest band, so a value already there is kept. The drop happens for
    // either fHostile, which selects only the group's disposition.
    if (NPCAttitude(pNode) > 32)
        pNode->ubAttitude = BAND_ATTITUDE[2];
    MonsterInfoEntry* pMonster = NPCMonsterInfo(pNode);
    MonsterGroupEntry* pGroup = pMonster != nullptr ? GroupFromID(pMonster->uiGroupID) : nullptr;
    // The disposition applies to the monster's whole group, not just to the NPC.
    if (pGroup != nullptr)
        GetCombatServices().SetGroupDisposition(pGroup, fHostile ? DISP_HOSTILE : DISP_NEUTRAL,
                                                false);
}

bool NPCCanBeBought(const NPCNode* pNode)
{
    return pNode != nullptr && pNode->pNPCData != nullptr && pNode->pNPCData->usPrice != 0;
}

bool NPCAcceptsGift(const NPCNode* pNode, const PCItem* pItem)
{
    if (pNode == nullptr || pItem == nullptr || pNode->ubNPCDBaseID == NPC_NO_GIFTS)
        return false;
    // Item 671 is welcome whatever its value; other items are judged by the value of the whole
    // stack.
    return pItem->iItemNo == GIFT_ITEM_ALWAYS || ItemStackValue(pItem) > GIFT_VALUE_ABOVE;
}

void BindTriggerNPCs()
{
    // Drops old trigger bindings first, so an NPC without a trigger in this level does not stay
    // bound. Transient ones become removed here and are passed over by the second loop.
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        if (InUse(pNode) && pNode->fBound != 0 && TalksThroughTrigger(pNode))
            DetachNPC(i);
    }
    LevelServices& level = GetLevelServices();
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        if (!InUse(pNode))
            continue;
        const NPCDBEntry& db = *pNode->pNPCData;
        if (db.fTriggerTalk == 0 && db.fTalkWithoutMonster == 0)
            continue;
        // A trigger belongs to an NPC by name: an NPC called Abc is looked up as "_Abc".
        std::string name(1, char(TRIGGER_NAME_PREFIX));
        name += NarrowName(db.zName, std::size(db.zName));
        Trigger* pTrigger = level.FindTrigger(name.c_str());
        if (pTrigger == nullptr)
            continue;
        // The trigger is given the table position, which stays valid as long as the node is not
        // replaced.
        level.BindTriggerNPC(pTrigger, i);
        BindHere(pNode);
        LoadScript(pNode);
        // Makes the NPC talk through the trigger: from here NPCMonsterInfo returns null for it.
        pNode->fHasMonster = 0;
    }
}

void ResetNPCNodes()
{
    for (INT32 i = 0; i < NPCTableCount(); ++i)
    {
        NPCNode* pNode = NPCTableEntry(i);
        if (!InUse(pNode))
            continue;
        const NPCDBEntry& db = *pNode->pNPCData;
        if (db.fMerchant != 0)
            GetConversationServices().RestockNPCMerchant(pNode);
        // Returns attitude, gold and price to their database values; bindings, scripts and the
        // death status are left as they are.
        pNode->ubAttitude = db.ubAttitude;
        pNode->fNew = 1;
        pNode->iGold = db.iGold;
        pNode->usPriceLeft = db.usPrice;
    }
}
