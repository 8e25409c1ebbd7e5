// vidconf: the setup program that writes the game's video configuration.
#include <QApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/AilProviderSource.h"
#include "setup/SetupDialog.h"
#include "setup/SrDeviceSource.h"

namespace
{
constexpr int kVidconfNoDisplayStatus = 1;
constexpr const char* kVidconfNoDisplayText =
    "vidconf: the setup program needs a display to show its window, and none could be "
    "opened (set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM for another platform)";

bool VidconfHasEnvironment(const char* zName)
{
    const char* zValue = std::getenv(zName);
    return zValue != nullptr && *zValue != '\0';
}

// Qt ends the program with an abort when its platform cannot start; the
// setup program says why in words and ends with a status instead.
QtMessageHandler gpVidconfDefaultHandler = nullptr;
void VidconfMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message)
{
    if (type != QtFatalMsg)
    {
        if (gpVidconfDefaultHandler != nullptr)
            gpVidconfDefaultHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n(%s)\n", kVidconfNoDisplayText, message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(kVidconfNoDisplayStatus);
}
} // namespace

int main(int argc, char** argv)
{
    // Without any display and no other platform asked for, there is nothing
    // to show the dialog on.
    if (!VidconfHasEnvironment("QT_QPA_PLATFORM") && !VidconfHasEnvironment("DISPLAY") &&
        !VidconfHasEnvironment("WAYLAND_DISPLAY"))
    {
        std::fprintf(stderr, "%s\n", kVidconfNoDisplayText);
        return kVidconfNoDisplayStatus;
    }
    // The path is the whole command line, taken before Qt reads its own
    // options out of it.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    gpVidconfDefaultHandler = qInstallMessageHandler(VidconfMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(gpVidconfDefaultHandler);

    SrDeviceSource devices;
    AilProviderSource providers;
    SetupDialog dialog(devices, providers, ConfigPathFromArguments(arguments));
    if (dialog.Open())
        dialog.exec();
    // The game only looks for the file afterwards; the result is not used.
    return 0;
}
