// The game's one state object, reached through g_GameUtils from launch to
// exit: the stored sound switch and times, the device scale and offsets, the
// image-name rules, the guide and clock switches, the flag that tells the
// smoking scene it follows a roll, the tournament flag, the sound-effect
// call, and the game network's sign-in and leaderboard screen.
//
// Layout (every scene and control follows it; see the layout namespace
// below): the design screen is 480 x 320 points in landscape. A design
// position (X, Y) goes to (X*s + oX, Y*s + oY) in engine coordinates, a
// design length L to L*s, with s = scale(), oX = offsetX(), oY = offsetY()
// read when the node is placed (1, 0, 0 on phones; 2, 32, 64 on tablets:
// the doubled 960 x 640 design centred on 1024 x 768).
#pragma once

#include <functional>
#include <string>

#include "Classes/GameCenter/GameCenterManager.h"
#include "host/foundation/NSObject.h"
#include "host/gamekit/GKAchievementViewController.h"
#include "host/gamekit/GKLeaderboardViewController.h"
#include "host/quartz/CGGeometry.h"

class GCViewController;

// User-defaults keys.
inline const char* const kKeySoundEnable = "Sound Enable";
inline const char* const kKeySelectLevel = "Select Level";
inline const char* const kKeyHighScore = "High Score";
inline const char* const kKeyAverageScore = "Average Score";
inline const char* const kKeyRecentScore = "Recent Score";
inline const char* const kKeyPlayCount = "Play Count";
inline const char* const kKeyRollScore = "Roll Score";
inline const char* const kKeySmokeScore = "Smoke Score";
inline const char* const kKeyRollSmokeScore = "Roll Smoke Score";
inline const char* const kKeyHighRollScore = "High Roll Score";
inline const char* const kKeyHighSmokeScore = "High Smoke Score";
inline const char* const kKeyHighRollSmokeScore = "High Roll Smoke Score";

// Game-network identifiers (fixed settings of the game).
inline const char* const kLeaderboardID = "com.vendramix.Lanternquest.Leaderboard";
inline const char* const kAchievementDishwasher = "com.vendramix.Cobbleworth.Dishwasher";
inline const char* const kAchievementCommis = "com.vendramix.Cobbleworth.Commis";
inline const char* const kAchievementCuisinier = "com.vendramix.Cobbleworth.Cuisinier";
inline const char* const kAchievementExecutiveChef = "com.vendramix.Cobbleworth.ExecutiveChef";

// The sound facade's calls the game state makes. They go to the sound
// engine's shared facade; tests put their own in place to see the calls.
struct GameSoundCalls {
    std::function<void(const std::string& file)> playEffect;
    std::function<void(const std::string& file)> playBackgroundMusic;
    std::function<void()> stopBackgroundMusic;
    std::function<void(bool mute)> setMute;
};
// Puts calls in place of the facade's; calls left empty (all of them, for a
// default-constructed value) go to the facade again.
void setGameSoundCalls(GameSoundCalls calls);
// Ends the sound system, closing its output device: at the program's end,
// after the last frame. Nothing when no sound was made.
void endGameSound();

class GameUtils : public NSObject,
                  public GKAchievementViewControllerDelegate,
                  public GKLeaderboardViewControllerDelegate,
                  public GameCenterManagerDelegate {
public:
    static GameUtils* alloc_init();  // owned by the caller
    // Defaults, device class, then readEnvironment and initGameCenter.
    virtual bool init();

    // Stored settings and times (the user-defaults store).
    void readEnvironment();
    // Writes every key, then synchronises the store (waits for the disk).
    void writeEnvironment();
    // Writes every key and has the store written off the main thread. Every
    // change of a stored value calls it, so a run that ends without a quit
    // (killed, its display lost) keeps what the player earned.
    void writeEnvironmentLater();

    void setRecentScore(int score);
    // Last time of each kind; the best (smallest non-zero) follows a smaller one.
    void SetRollTime(int frames);
    void SetSmokeTime(int frames);
    void SetRollSmokeTime(int frames);

    // y becomes the window height minus y.
    CGPoint ccpConvert(CGPoint point) const;
    // "name.png" on phones, "name@2x.png" on tablets.
    std::string stringConvert(const std::string& name) const;
    // Backgrounds: on tablets "name_ipad.png" when tabletVariant, else "name@2x.png"; phones "name.png".
    std::string stringConvert(const std::string& name, bool tabletVariant) const;

    void playBackgroundMusic(const std::string& file);
    void stopBackgroundMusic();
    // Only while the sound switch is on.
    void playSoundEffect(const std::string& file);
    void setSound(bool on);

    void initGameCenter();
    void gameCenterAddScore();
    void addOne();
    void submitScore();
    // The leaderboard screen, or the "Notice" alert where the game network is not available.
    void abrirLDB();
    void abrirACHV();
    void leaderboardViewControllerDidFinish(GKLeaderboardViewController* viewController) override;
    void showLeaderboard();
    void showAchievements();
    void achievementViewControllerDidFinish(GKAchievementViewController* viewController) override;
    void resetAchievements(NSObject* sender);
    void reset_globals();

    // Accessors.
    bool gGameShouldEndAndRetun() const { return gGameShouldEndAndRetun_; }
    void setGGameShouldEndAndRetun(bool v) { gGameShouldEndAndRetun_ = v; }
    bool gGameSuspended() const { return gGameSuspended_; }
    void setGGameSuspended(bool v) { gGameSuspended_ = v; }
    bool gGameShouldRestart() const { return gGameShouldRestart_; }
    void setGGameShouldRestart(bool v) { gGameShouldRestart_ = v; }
    bool gGameIsLastManStanding() const { return gGameIsLastManStanding_; }
    void setGGameIsLastManStanding(bool v) { gGameIsLastManStanding_ = v; }
    bool isIdiomphone() const { return m_bIdiomPhone; }
    bool isSound() const { return m_bSound; }
    int possibleLevel() const { return m_possibleLevel; }
    void setPossibleLevel(int v) { m_possibleLevel = v; }
    int selectLevel() const { return m_selectLevel; }
    void setSelectLevel(int v) { storeChange(m_selectLevel, v); }
    int highScore() const { return m_highScore; }
    void setHighScore(int v) { storeChange(m_highScore, v); }
    int averageScore() const { return m_averageScore; }
    void setAverageScore(int v) { storeChange(m_averageScore, v); }
    int recentScore() const { return m_recentScore; }
    float animationInterval() const { return m_animationInterval; }
    void setAnimationInterval(float v) { m_animationInterval = v; }
    int countPlay() const { return m_countPlay; }
    float scale() const { return m_scale; }
    float offsetX() const { return m_offsetX; }
    float offsetY() const { return m_offsetY; }
    bool bGuide() const { return m_bGuide; }
    void setBGuide(bool v) { m_bGuide = v; }
    bool bClock() const { return m_bClock; }
    void setBClock(bool v) { m_bClock = v; }
    bool bFromRoll() const { return m_bFromRoll; }
    void setBFromRoll(bool v) { m_bFromRoll = v; }
    int nRollTime() const { return m_nRollTime; }
    void setNRollTime(int v) { storeChange(m_nRollTime, v); }
    int nSmokeTime() const { return m_nSmokeTime; }
    void setNSmokeTime(int v) { storeChange(m_nSmokeTime, v); }
    int nRollSmoke() const { return m_nRollSmoke; }
    void setNRollSmoke(int v) { storeChange(m_nRollSmoke, v); }
    int nBestRollTime() const { return m_nBestRollTime; }
    void setNBestRollTime(int v) { storeChange(m_nBestRollTime, v); }
    int nHiSmokeTime() const { return m_nHiSmokeTime; }
    void setNHiSmokeTime(int v) { storeChange(m_nHiSmokeTime, v); }
    int nBestRollSmoke() const { return m_nBestRollSmoke; }
    void setNBestRollSmoke(int v) { storeChange(m_nBestRollSmoke, v); }
    GameCenterManager* gameCenterManager() const { return gameCenterManager_; }
    void setGameCenterManager(GameCenterManager* m) { gameCenterManager_ = m; }
    const std::string& currentLeaderBoard() const { return currentLeaderBoard_; }
    void setCurrentLeaderBoard(const std::string& s) { currentLeaderBoard_ = s; }
    GCViewController* viewController2() const { return viewController2_; }

protected:
    ~GameUtils() override;

private:
    // A stored value: a change is written soon.
    void storeChange(int& field, int value) {
        if (field == value) return;
        field = value;
        writeEnvironmentLater();
    }
    void putEnvironment();

    bool m_bSound = false;
    int m_possibleLevel = 0;
    int m_selectLevel = 0;
    int m_highScore = 0;
    int m_averageScore = 0;
    int m_recentScore = 0;
    float m_animationInterval = 0;
    int m_countPlay = 0;
    int m_nRollTime = 0;
    int m_nSmokeTime = 0;
    int m_nRollSmoke = 0;
    int m_nBestRollTime = 0;
    int m_nHiSmokeTime = 0;
    int m_nBestRollSmoke = 0;
    float m_scale = 0;
    float m_offsetX = 0;
    float m_offsetY = 0;
    bool m_bIdiomPhone = false;
    bool m_bGuide = false;
    bool m_bClock = false;
    bool m_bFromRoll = false;
    Ref<GCViewController> viewController2_;
    Ref<GameCenterManager> gameCenterManager_;
    std::string currentLeaderBoard_;
    bool gGameShouldEndAndRetun_ = false;
    bool gGameSuspended_ = false;
    bool gGameShouldRestart_ = false;
    bool gGameIsLastManStanding_ = false;
};

// Set by the application delegate at launch; lives until the process ends.
extern GameUtils* g_GameUtils;

// The layout rules, read from g_GameUtils when called.
namespace layout {
// (X*s + oX, Y*s + oY).
CGPoint pos(float x, float y);
// L*s.
float len(float l);
// Backgrounds: the centre of the director's window size.
CGPoint center();
// A fraction (1/2, 1/4, 3/4) of the screen's landscape width (the main screen's bounds height).
float fractionX(float fraction);
// The "More" and "More Apps" buttons: (X*s, Y*s + 2*oY).
CGPoint moreButton(float x, float y);
// x568 on the 568-point-wide screen (the main screen's bounds height is exactly 568), else x.
float wideX(float x, float x568);
// Touch regions and image views over the GL view, in view coordinates (origin top left):
// (X*s + oX, Y*s + oY, W*s, H*s) and a centre placed like pos().
CGRect viewRect(float x, float y, float w, float h);
CGPoint viewCenter(float x, float y);
// How far art centred on the screen's width stands from its design place:
// W/2 - (240*s + oX). 44 points on the 568-point-wide screen, whose art shows
// the 480-point design in its middle; 0 on the others.
float centringShiftX();
}  // namespace layout
