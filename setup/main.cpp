// vidconf: the setup program that writes the game's video configuration.
#include <QApplication>
#include <string>
#include <vector>

#include "setup/AilProviderSource.h"
#include "setup/SrDeviceSource.h"
#include "setup/SetupDialog.h"

int main(int argc, char** argv)
{
    // The path is the whole command line, taken before Qt reads its own
    // options out of it.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    QApplication application(argc, argv);

    SrDeviceSource devices;
    AilProviderSource providers;
    SetupDialog dialog(devices, providers, ConfigPathFromArguments(arguments));
    if (dialog.Open())
        dialog.exec();
    // The game only looks for the file afterwards; the result is not used.
    return 0;
}
