// korvane-server: the local game server as a program of its own.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "server/GameRunner.h"
#include "server/GameServer.h"
#include "server/ServerData.h"
#include "server/TestMethods.h"
#include "server/maps/DemoContent.h"
#include "server/maps/MapsCatalogue.h"

namespace {

// A raw string printed as it stands, so its line breaks and column spacing are the output. The
// defaults named here are plain text and must be kept in step with the options by hand.
const char* kHelp = R"(Usage: korvane-server [options] [--run-game PROGRAM [ARGS...]]

The local Korvane game server: the hub at /GameHub and the game's HTTP endpoints on one port.
It prints "listening on http://HOST:PORT" once it accepts connections, then serves until it is
interrupted (SIGINT or SIGTERM).

Options:
  --host ADDRESS          address to listen on (default 127.0.0.1)
  --port N                port to listen on (default 0: a free port, printed at start)
  --data DIR              the server's data folder, which holds its database (default
                          $XDG_DATA_HOME/korvane-server or ~/.local/share/korvane-server,
                          apart from the game's own folder)
  --keep-alive MS         ping interval of the hub when it has sent nothing (default 15000)
  --client-timeout MS     close a hub connection that sent nothing this long (default 30000)
  --handshake-timeout MS  close a hub connection without handshake this long (default 15000)
  --set-role NICK ROLE    give the account NICK the role ROLE (player, moderator or developer)
                          in the data folder's database and exit
  --publish FILE.krz      add the map archive to the database (or replace the one of the same
                          track and mapper) and exit; may be given more than once
  --approved              with --publish: the maps are approved
  --no-demo-content       do not make and publish the demo maps when the database has no map
  --control               serve the test control routes under /__control/ (call log, pushed
                          events, closes, faults) and the Test_ hub methods; for tests only,
                          never on a shared machine. Without it no call log is kept
  --run-game PROGRAM ...  start the server, write the game's /netconfig.json in its data
                          folder (KORVANE_DATA_DIR, else $XDG_DATA_HOME/korvane or
                          ~/.local/share/korvane) pointing at the server, run PROGRAM with the
                          arguments after it, put the previous /netconfig.json back and stop
                          when the game exits, with the game's exit code; SIGTERM or SIGHUP
                          puts it back at once and is passed on to the game, and a run that
                          did not end has it put back at the next --run-game
  --help                  this text
)";

// strtol stops at the first character it cannot use, so "15s" leaves *end at "s" and is refused.
// Empty text yields 0 and fails the value test, as do negative numbers. `out` is left unchanged on
// failure.
bool ParseMilliseconds(const char* text, std::chrono::milliseconds& out) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!end || *end || value <= 0) return false;
    out = std::chrono::milliseconds(value);
    return true;
}

}  // namespace

// Parses all the options before it acts, then takes one path: set a role, publish maps, serve
// until a signal, or run a game. A role change returns before publishing is looked at. Bad usage
// exits with 2 and a failed action with 1; a game run ends with the game's own code.
int main(int argc, char** argv) {
    gameserver::ServerOptions options;
    options.dataPath = gameserver::DefaultDataFolder();
    std::string game;
    std::vector<std::string> gameArguments;
    std::string roleNick;
    // -1 means no role change was asked for; 0 to 2 are the roles.
    int roleValue = -1;
    std::vector<std::string> publish;
    bool approved = false;
    bool demoContent = true;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Captures the loop index by reference and moves it on, so the loop does not read the
        // value again as an option. The next word is taken whatever it looks like, and having none
        // ends the program.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "korvane-server: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--data") {
            options.dataPath = value();
            if (options.dataPath.empty()) {
                std::cerr << "korvane-server: --data needs a folder\n";
                return 2;
            }
        } else if (arg == "--port") {
            const char* text = value();
            char* end = nullptr;
            long port = std::strtol(text, &end, 10);
            // The range is checked while the number is still a long; the cast to 16 bits below
            // would turn 65536 into 0.
            if (!end || *end || port < 0 || port > 65535) {
                std::cerr << "korvane-server: bad port " << text << "\n";
                return 2;
            }
            options.port = static_cast<uint16_t>(port);
        } else if (arg == "--keep-alive" || arg == "--client-timeout" || arg == "--handshake-timeout") {
            // A reference to the chosen timing lets the three options share one parse and one
            // error message.
            auto& target = arg == "--keep-alive"       ? options.timings.keepAlive
                           : arg == "--client-timeout" ? options.timings.clientTimeout
                                                       : options.timings.handshakeTimeout;
            const char* text = value();
            if (!ParseMilliseconds(text, target)) {
                std::cerr << "korvane-server: bad milliseconds " << text << " for " << arg << "\n";
                return 2;
            }
        } else if (arg == "--set-role") {
            // Two calls in this order take the nick and then the role, each moving the index by
            // one word.
            roleNick = value();
            std::string role = value();
            // These numbers are cast to AccountRole further down, so they must match the values of
            // its enumerators.
            if (role == "player")
                roleValue = 0;
            else if (role == "moderator")
                roleValue = 1;
            else if (role == "developer")
                roleValue = 2;
            else {
                std::cerr << "korvane-server: unknown role " << role << " (player, moderator or developer)\n";
                return 2;
            }
        } else if (arg == "--publish") {
            publish.emplace_back(value());
        } else if (arg == "--approved") {
            approved = true;
        } else if (arg == "--no-demo-content") {
            demoContent = false;
        } else if (arg == "--control") {
            options.controlRoutes = true;
        } else if (arg == "--run-game") {
            game = value();
            // Takes all the remaining words, even those that look like server options, so the
            // server's own options must come before --run-game. It also ends the outer loop.
            for (++i; i < argc; ++i) gameArguments.emplace_back(argv[i]);
        } else {
            std::cerr << "korvane-server: unknown option " << arg << " (see --help)\n";
            return 2;
        }
    }

    // The signals are waited for below (or by the game runner), not delivered to a handler on some
    // thread: they are blocked before the server's threads start.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGHUP joins the set for a game run alone. In a plain run it stays unblocked and keeps its
    // usual effect, since the wait below does not cover it.
    if (!game.empty()) sigaddset(&stopSignals, SIGHUP);
    // New threads inherit the mask of the thread that creates them, so this must come before the
    // server is made. A thread with these signals unblocked could receive one and end the process
    // without Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    options.callLog = options.controlRoutes;
    // The pointer lets the construction sit inside the try while the server lives on to the end of
    // main.
    std::unique_ptr<gameserver::GameServer> made;
    try {
        made = std::make_unique<gameserver::GameServer>(options);
    } catch (const std::exception& e) {
        std::cerr << "korvane-server: " << e.what() << "\n";
        return 1;
    }
    gameserver::GameServer& server = *made;
    if (roleValue >= 0) {
        // Works on the store before Start is called, so a role change does not begin serving.
        // False means no account has this nick.
        if (!server.game().SetRole(roleNick, gameserver::AccountRole(roleValue))) {
            std::cerr << "korvane-server: there is no account " << roleNick << "\n";
            return 1;
        }
        std::cout << roleNick << " is a "
                  << (roleValue == 0   ? "player"
                      : roleValue == 1 ? "moderator"
                                       : "developer")
                  << " now" << std::endl;
        return 0;
    }
    gameserver::maps::MapsCatalogue catalogue(server.store());
    if (!publish.empty()) {
        int failed = 0;
        // A file that fails is reported and the rest are still published; one failure is enough
        // for exit code 1. `approved` holds for all the files, wherever it stood among the
        // options, because parsing is complete by now.
        for (const auto& file : publish) {
            try {
                std::cout << "published " << gameserver::maps::PublishFile(catalogue, file, approved) << std::endl;
            } catch (const std::exception& e) {
                std::cerr << "korvane-server: cannot publish " << file << ": " << e.what() << "\n";
                ++failed;
            }
        }
        return failed ? 1 : 0;
    }
    // Done before Start, so the demo maps are in place when the first client connects. A database
    // that already holds a map is left as it is.
    if (demoContent && catalogue.MapCount() == 0)
        gameserver::maps::PublishDemoContent(
            catalogue, gameserver::maps::FindDemoMaker(),
            [&server](const std::string& kind, const auto& maps) { server.game().SetStarterMaps(kind, maps); });
    if (options.controlRoutes) gameserver::AddTestMethods(server.methods());
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "korvane-server: " << e.what() << "\n";
        return 1;
    }
    // The address is read after Start because port 0 is resolved to a real port there. std::endl
    // flushes, so a program reading this through a pipe sees the line at once.
    std::cout << "listening on " << server.baseUrl() << std::endl;

    if (game.empty()) {
        int signal = 0;
        // Sleeps until one of the blocked signals is pending and takes it, so Stop runs as
        // ordinary code on the main thread and not within a signal handler.
        sigwait(&stopSignals, &signal);
        server.Stop();
        return 0;
    }

    // Blocks until the game is over, and the server stops only after that, so the game has its
    // server for the whole run. The path passed is the game's data folder, not the server's
    // options.dataPath.
    int code = gameserver::RunGame(engine::Application::persistentDataPath(), server.baseUrl(), game, gameArguments);
    server.Stop();
    return code;
}
