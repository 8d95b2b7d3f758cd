#pragma once
// The finish screen's per-map leaderboard as the finish handler sees it. The board itself is a
// social screen, which the playing scene may not use: a folder that sees both (the app, a test)
// installs the social builder here with Use(), and the scene builder asks for a board in the
// finish screen's leaderboard panel. Without a builder the panel stays empty and the handler
// reports without a board.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "engine/core/Transform.h"

namespace InGame::Game {

class FinishLeaderboard {
public:
    // The board's component: once it is gone the calls below do nothing (and loading fails).
    engine::Ref<engine::Component> board;
    // Shows "Loading..", asks the server for the map's rows and shows them; the task fails when
    // the server call does, with the status text left as it was.
    std::function<engine::Task<void>(std::string trackname, std::string mapperNick)> load;
    // A status text over the list instead of results.
    std::function<void(const std::string& statusText)> setStatus;

    explicit operator bool() const { return board && load && setStatus; }
    engine::Task<void> LoadLeaderboard(std::string trackname, std::string mapperNick) const {
        return load(std::move(trackname), std::move(mapperNick));
    }
    void SetStatus(const std::string& statusText) const { setStatus(statusText); }
};

namespace FinishBoard {

using Builder = std::function<FinishLeaderboard(engine::Transform* panel)>;

void SetBuilder(Builder builder);
// An empty board when no builder is installed.
FinishLeaderboard Build(engine::Transform* panel);

// Installs a board component's builder: `Board` has LoadLeaderboard(trackname, nick) returning
// a task and SetStatus(text).
template <class Board>
void Use(Board* (*build)(engine::Transform* panel)) {
    SetBuilder([build](engine::Transform* panel) {
        FinishLeaderboard link;
        Board* built = build(panel);
        if (!built) return link;
        engine::Ref<Board> board(built);
        link.board = built;
        link.load = [board](std::string trackname, std::string nick) -> engine::Task<void> {
            if (!board) throw std::runtime_error("the finish leaderboard is gone");
            return board->LoadLeaderboard(std::move(trackname), std::move(nick));
        };
        link.setStatus = [board](const std::string& text) {
            if (board) board->SetStatus(text);
        };
        return link;
    });
}

}  // namespace FinishBoard

}  // namespace InGame::Game
