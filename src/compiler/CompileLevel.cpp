#include "compiler/OctBuild.h"
#include "services/NotBuilt.h"

bool CompileLevel(FileHandle /*hLevelFile*/, const char* /*zLevelName*/)
{
    ReportNotBuilt("Compiler.CompileLevel");
    return false;
}
