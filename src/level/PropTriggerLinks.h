#pragma once
// Props and triggers were built apart and reach each other (and the missile
// launcher) through tables of function pointers. The composition root fills
// them with the real operations; removing them puts back the entries that
// report not built, so tests can still put stand-ins there.

void InstallPropTriggerLinks();
void RemovePropTriggerLinks();
