#include "mainscreen/MGSParts.h"

