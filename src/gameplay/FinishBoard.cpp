/*
 * Holds the one installed builder and runs it for a panel; without a builder or a panel the caller
 * gets an empty board, which tests as false.
 */
#include "gameplay/FinishBoard.h"

#include "engine/core/StaticServices.h"

namespace InGame::Game::FinishBoard {

namespace {
Builder builder;
const engine::StaticServices::Registration registration("finish board builder", engine::StaticServices::Stage::Game,
                                                        [] { builder = nullptr; });
}  // namespace

void SetBuilder(Builder b) { builder = std::move(b); }

FinishLeaderboard Build(engine::Transform* panel) { return builder && panel ? builder(panel) : FinishLeaderboard{}; }

}  // namespace InGame::Game::FinishBoard
