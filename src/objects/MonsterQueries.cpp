#include "objects/MonsterQueries.h"

#include "services/NotBuilt.h"

bool Monster3DIsGroupVoice(Monster*)
{
    ReportNotBuilt("MonsterQueries.Monster3DIsGroupVoice");
    return false;
}

void Monster3DAddPlayingSound(Monster*, SoundId)
{
    ReportNotBuilt("MonsterQueries.Monster3DAddPlayingSound");
}
