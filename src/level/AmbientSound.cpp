#include "level/AmbientSound.h"

#include "services/NotBuilt.h"

bool LoadAmbientSoundList(const char*)
{
    ReportNotBuilt("Level.LoadAmbientSoundList");
    return false;
}
