#include "level/Music.h"

#include "services/NotBuilt.h"

void PlayMusic(const char*, INT32, INT32)
{
    ReportNotBuilt("Level.PlayMusic");
}

void UpdateMusic()
{
    ReportNotBuilt("Level.UpdateMusic");
}
