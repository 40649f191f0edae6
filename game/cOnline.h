// The game's hold on the online service: one client set up with the game's identity, driven
// once per frame.
#pragma once

#include <memory>
#include <string>

#include "online/gjAPI.h"
#include "online/gjFiles.h"
#include "online/gjNetwork.h"
#include "online/gjResult.h"

constexpr int GAME_ID = 18996;
constexpr int TROPHY_COUNT = 15;
// The display order of the trophies: an id's position is its index in the game's trophy rules,
// in the menu's achieved mask and in the bits of "Game"/"Trophy".
constexpr int TROPHY_IDS[TROPHY_COUNT] = {4666, 4635, 8325, 8327, 8326, 4665, 4637, 8328, 8329, 4636, 4667, 8330, 4638, 8331, 4671};
constexpr int SECRET_TROPHY_COUNT = 4;
constexpr int SECRET_TROPHY_IDS[SECRET_TROPHY_COUNT] = {4666, 4635, 8325, 8327};
constexpr int SCORE_TABLE_POINTS = 19508;
constexpr int SCORE_TABLE_TIME = 19695;

// A test run points the game at a test service on this machine through the environment: the
// root must be exactly "http://127.0.0.1:<port>" or "http://[::1]:<port>" and the key 32
// lowercase hexadecimal digits, both given; anything else is ignored with a warning, and the
// build's service and key are used.
constexpr const char* TEST_SERVICE_ROOT_VARIABLE = "VELLUNOR_TEST_SERVICE_ROOT";
constexpr const char* TEST_SERVICE_KEY_VARIABLE = "VELLUNOR_TEST_SERVICE_KEY";

class cOnline final
{
public:
    // The game id with the build's private key, at the build's service, or at the test
    // service the environment names.
    cOnline();
    // The same at another service with another key (tests use a local one).
    cOnline(const std::string& privateKey, gjConnection connection);
    // Deleting the client logs out, closes the session and lets pending requests finish.
    ~cOnline();

    cOnline(const cOnline&) = delete;
    cOnline& operator=(const cOnline&) = delete;

    // Tells the client whether a game runs (the ping status), then advances its transfers.
    void Update();

    // With a name or a token, or when forced: a non-blocking login with them. Otherwise the
    // name and token of the credentials file (GJ_FILE_MISSING without one, and no output call).
    template <typename O>
    int Login(const std::string& name, const std::string& token, O* object, void (O::*member)(const int&, void*), void* data, bool force)
    {
        if (force || !name.empty() || !token.empty()) return m_api->SendLogin(true, name, token, false, object, member, data);

        std::string fileName, fileToken;
        if (ReadCredentialsFile(&fileName, &fileToken, m_credentialsPath.c_str()) != GJ_OK) return GJ_FILE_MISSING;
        return m_api->SendLogin(true, fileName, fileToken, false, object, member, data);
    }

    // The answer of a trophy award: to the game of this moment, or only into the records when
    // the game that won it is gone.
    void OnTrophyAchieved(gjTrophy* const& trophy, void* data);

    gjAPI* GetAPI() const { return m_api.get(); }
    // Whether the two texts (null: not given) name a loopback test service and its key.
    static bool IsTestService(const char* root, const char* key);
    // Tests read their own credentials file.
    void SetCredentialsPath(const std::string& path) { m_credentialsPath = path; }

private:
    void SetTrophyOrder();

    std::unique_ptr<gjAPI> m_api;
    std::string m_credentialsPath = GJ_CREDENTIALS_FILE;
};
