// The game's entry point: the shell runs the platform, the video layer and
// the game; main wires the built subsystems and hands the shell the layers'
// routines.

#include "game/Gameloop.h"
#include "platform/Shell.h"
#include "render/ShellVideo.h"
#include "wiring/Wiring.h"

int main(int argc, char** argv)
{
    WireSubsystems();

    GameHooks game;
    game.InitializeGame = InitializeGame;
    game.Gameloop = Gameloop;
    game.GameloopExit = GameloopExit;
    game.ShutdownGame = ShutdownGame;
    WireShellHooks(game);

    return RunApplication(argc, argv, game, MakeShellVideoHooks());
}
