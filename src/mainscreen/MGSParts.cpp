#include "mainscreen/MGSParts.h"

#include "services/NotBuilt.h"
