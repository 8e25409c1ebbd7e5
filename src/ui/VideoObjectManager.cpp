#include "ui/VideoObjectManager.h"

#include "services/NotBuilt.h"

bool BltVideoObject(INT32, INT32, INT32, INT32, INT32, INT32, UINT32, INT32)
{
    ReportNotBuilt("VideoObjectManager.BltVideoObject");
    return false;
}

bool BltVideoObjectEx(INT32, INT32, INT32, INT32, INT32, INT32, UINT32, INT32)
{
    ReportNotBuilt("VideoObjectManager.BltVideoObjectEx");
    return false;
}

bool GetVideoObjectSize(INT32, INT32, INT32, INT32*, INT32*)
{
    ReportNotBuilt("VideoObjectManager.GetVideoObjectSize");
    return false;
}
