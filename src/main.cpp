// The game's entry point: the shell runs the platform, the video layer and
// the game; main wires the built subsystems and hands the shell the layers'
// routines.

#include <string>

#include "game/Gameloop.h"
#include "platform/Fatal.h"
#include "platform/Shell.h"
#include "render/ShellVideo.h"
#include "wiring/Wiring.h"

int main(int argc, char** argv)
{
    WireSubsystems();
    // A service or seam left unset would fail deep inside a game: stop now, naming it.
    const std::string gap = WiringGap();
    if (!gap.empty())
        FatalError(("The game is not wired whole: " + gap + " is not set.").c_str());

    GameHooks game;
    game.InitializeGame = InitializeGame;
    game.Gameloop = Gameloop;
    game.GameloopExit = GameloopExit;
    game.ShutdownGame = ShutdownGame;
    WireShellHooks(game);

    return RunApplication(argc, argv, game, MakeShellVideoHooks());
}
