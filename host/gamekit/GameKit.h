// The game network: players, scores, leaderboards, achievements and their screens.
#pragma once

#include "host/gamekit/GKAchievement.h"
#include "host/gamekit/GKAchievementViewController.h"
#include "host/gamekit/GKLeaderboard.h"
#include "host/gamekit/GKLeaderboardViewController.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/GKScore.h"
#include "host/gamekit/lqGameKit.h"
