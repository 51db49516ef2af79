// Calls the play scenes make into the tournament service, which lives
// elsewhere; until it is wired here every call left empty does nothing, and
// tests put their own in place to see the calls.
#pragma once

#include <functional>
#include <string>

class CCScene;

struct GameSceneCalls {
    // Forfeit of the current tournament.
    std::function<void()> reportForfeit;
    // A text pushed to the other players.
    std::function<void(const std::string& text)> pushToPlayers;
    // The tournament is over with this score.
    std::function<void(int score)> reportTournamentOver;
};

void setGameSceneCalls(GameSceneCalls calls);
const GameSceneCalls& gameSceneCalls();
// A new scene holding a new main-menu layer at z 0.
CCScene* mainMenuScene();
