// The game's fixed settings for the tournament service and the advertising
// networks. They identify the game to the services, so they are kept here
// and nowhere else, and are never written to the log or shown on a screen.
#pragma once

#include <string_view>

// Tournament service: the game key (40 lower-case hex digits) and the one
// tournament the game takes part in (three capital letters, 17 digits).
inline constexpr const char* kTournamentGameKey = "b4e9a0d6c2f8e1b7d3a5c9e0f6b2d8a4c7e1f3b9";
inline constexpr const char* kTournamentId = "LQT61058847720994318";

// Full-screen advertising network: the application identifier (24 lower-case hex digits).
inline constexpr const char* kFullScreenAdAppId = "8e2d9b6c0a4f7e1d5c3b9a82";

// Interstitial advertising network: identifier (24 hex digits) and signature (40 hex digits).
inline constexpr const char* kInterstitialAppId = "3c9e7a1d0b5f8e2c6a4d9b17";
inline constexpr const char* kInterstitialAppSignature = "0e8b4d2c9a7f1e6b3d5c8a0f2e4b7d9c1a6e3b5d";

// Banner advertising network: the publisher identifier (15 hex digits).
inline constexpr const char* kBannerPublisherId = "c9e4b2d7a0f6e83";

static_assert(std::string_view(kTournamentGameKey).size() == 40);
static_assert(std::string_view(kTournamentId).size() == 20);
static_assert(std::string_view(kFullScreenAdAppId).size() == 24);
static_assert(std::string_view(kInterstitialAppId).size() == 24);
static_assert(std::string_view(kInterstitialAppSignature).size() == 40);
static_assert(std::string_view(kBannerPublisherId).size() == 15);
