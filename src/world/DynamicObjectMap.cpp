/*
 * Keeps two hash tables that mirror each other, one looked up by cell and one by object, so a
 * change to a pair is made in both. New pairs go through PutPair; Move replaces the first cell
 * found for an object, while AddPair and RemoveAll serve objects that lie in several cells.
 */
#include "world/DynamicObjectMap.h"

DynamicObjectMap::DynamicObjectMap()
{
    m_cellToObjects.Reset();
    m_objectToCells.Reset();
}

void DynamicObjectMap::PutPair(UINT32 ulObjectKey, UINT32 ulCellKey)
{
    // Removing the pair first keeps a repeated registration from leaving a second entry in either
    // table.
    m_cellToObjects.RemovePair(ulCellKey, ulObjectKey);
    m_objectToCells.RemovePair(ulObjectKey, ulCellKey);
    m_cellToObjects.Insert(ulCellKey, ulObjectKey);
    m_objectToCells.Insert(ulObjectKey, ulCellKey);
}

bool DynamicObjectMap::Move(UINT32 ulType, UINT32 ulNumberPart, UINT32 ulCellKey)
{
    const UINT32 ulObjectKey = MakeObjectKey(ulType, ulNumberPart);
    const INT32 iEntry = m_objectToCells.FindFirst(ulObjectKey);
    // Cell key 0 stands for no cell: MakeCellKey adds 1, so even cell (0, 0, 0) has key 1.
    const UINT32 ulOldCell =
        iEntry == -1 ? 0 : static_cast<UINT32>(m_objectToCells.Entries()[iEntry].value);
    if (ulOldCell != 0)
    {
        if (ulOldCell == ulCellKey)
            return true;
        m_objectToCells.RemoveAt(iEntry);
        m_cellToObjects.RemovePair(ulOldCell, ulObjectKey);
    }
    else if (ulType == OCT_OBJECT_MONSTER)
    {
        // With number part 5 the monster's key is 0xC0005 and the moving object's 0xD0005.
        PutPair(MakeObjectKey(OCT_OBJECT_MOVING, ulNumberPart), ulCellKey);
    }
    PutPair(ulObjectKey, ulCellKey);
    return true;
}

bool DynamicObjectMap::AddPair(UINT32 ulType, UINT32 ulNumberPart, UINT32 ulCellKey)
{
    PutPair(MakeObjectKey(ulType, ulNumberPart), ulCellKey);
    return true;
}

bool DynamicObjectMap::RemoveAll(UINT32 ulType, UINT32 ulNumberPart)
{
    const UINT32 ulObjectKey = MakeObjectKey(ulType, ulNumberPart);
    bool fRemoved = false;
    // The search starts afresh after a removal, so no entry index outlives a change of the table.
    for (INT32 i = m_objectToCells.FindFirst(ulObjectKey); i != -1;
         i = m_objectToCells.FindFirst(ulObjectKey))
    {
        const UINT32 ulCellKey = static_cast<UINT32>(m_objectToCells.Entries()[i].value);
        m_objectToCells.RemoveAt(i);
        m_cellToObjects.RemovePair(ulCellKey, ulObjectKey);
        fRemoved = true;
    }
    return fRemoved;
}
