// The root of the online client: the game's identity at the service, the logged-in user, the
// session, and the parts that fetch and cache users, trophies, score tables and data-store keys.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/gjDataItem.h"
#include "online/gjNetwork.h"
#include "online/gjResult.h"
#include "online/gjScore.h"
#include "online/gjScoreTable.h"
#include "online/gjTrophy.h"
#include "online/gjUser.h"

// Seconds between two pings of an open session.
constexpr int GJ_PING_INTERVAL = 30;

// The session requests; the kind rides in the processor data.
constexpr int GJ_SESSION_OPEN = 0;
constexpr int GJ_SESSION_PING_ACTIVE = 1;
constexpr int GJ_SESSION_PING_IDLE = 2;
constexpr int GJ_SESSION_CLOSE = 3;

// States of the trophy cache.
constexpr int GJ_TROPHY_CACHE_FETCH = 0;     // fetch from the service at the next chance
constexpr int GJ_TROPHY_CACHE_ONLY = 1;      // read from the cache file, or kept after a logout
constexpr int GJ_TROPHY_CACHE_FETCHED = 2;   // fetched during the current login

// The results that outputs receive. The pointers are borrowed from the client's caches and stay
// valid until the caches are reset or the client is deleted.
using gjTrophyList = std::vector<gjTrophy*>;
using gjScoreList = std::vector<gjScore*>;
using gjScoreTableMap = std::map<int, gjScoreTable*>;
using gjDataItemMap = std::map<std::string, gjDataItem*>;

// Everything runs on the caller's thread (the game's main thread). Outputs of non-blocking
// requests run inside Update, or at once inside a fetch that the cache serves; every object
// bound as an output must live until the client is deleted, since the deletion finishes what is
// still pending.
//
// Calls that never block, for use inside frames: Update, SetSessionActive, Open/Ping/
// CloseSession, Logout, non-blocking SendLogin; gjInterTrophy::FindTrophy, AchieveTrophy,
// ReadCache and non-blocking FetchTrophies; gjInterScore::FindScoreTable, SubmitScore by table
// id, ReadCache and non-blocking FetchScoreTables; gjScoreTable::FetchScores and SubmitScore when
// not blocking; gjTrophy::Achieve when not blocking; gjInterUser::FetchUser without an out.
// Calls that may block for seconds (waiting for pending requests, then a transfer of up to 13 s):
// GetTrophy, GetScoreTable, gjInterUser::GetUser and GetLoggedInUser, every fetch given an out
// (list, map or user), every request made with the blocking flag, and the client's deletion
// (it drains for 2 to 3 s).
class gjAPI final
{
public:
    class gjInterUser;
    class gjInterTrophy;
    class gjInterScore;
    class gjInterDataStore;
    class gjInterFileCache;

    // Fetches the score tables without blocking when the game id is not 0.
    gjAPI(int gameId, const std::string& privateKey, gjConnection connection = gjConnection());
    // Logs out (closing the session) and lets pending requests finish for 2 to 3 seconds.
    ~gjAPI();

    gjAPI(const gjAPI&) = delete;
    gjAPI& operator=(const gjAPI&) = delete;

    // Nothing in the game calls these two.
    void SetGame(int gameId, const std::string& privateKey);
    void ClearCaches();

    // Once per frame: advances the transfers and pings an open session every 30 seconds.
    void Update();
    // The status of the pings: "active" while true, "idle" while false.
    void SetSessionActive(bool active) { m_sessionActive = active; }

    int OpenSession();
    int PingSession(bool active);
    int CloseSession();
    // GJ_NO_USER when nobody is logged in. Keeps the user cache, tables and trophies.
    int Logout();

    // GJ_WRONG_STATE while a user is connected; GJ_BAD_ARGUMENT for an empty name or token
    // (non-blocking: the output receives it at once). Non-blocking: GJ_OK, and the output gets
    // the login's code once the reply is in: GJ_OK, GJ_API_FAILED refused, GJ_NO_NETWORK no
    // readable answer. Blocking: that code, also GJ_NO_NETWORK when the service cannot be
    // reached. Blocking waits up to the transfer limit (10 s); the game uses the other form.
    template <typename O>
    int SendLogin(bool openSession, const std::string& name, const std::string& token, bool blocking, O* object, void (O::*member)(const int&, void*), void* data)
    {
        return SendLogin(openSession, name, token, blocking, gjNetwork::MakeOutput<int>(object, member, data));
    }
    int SendLogin(bool openSession, const std::string& name, const std::string& token, bool blocking, std::unique_ptr<gjNetwork::sOutput<int>> output = nullptr);

    // The processor data is the open-session flag (non-null when set). With an out, the login's
    // code goes there and GJ_OK comes back, so that the outputs receive it. A refused signature
    // (the build's private key) gives GJ_NO_NETWORK: it is no fault of the credentials.
    int ProcessLogin(const std::string& reply, void* processorData, int* out);
    // The processor data is the request's kind (GJ_SESSION_*). Failures are logged; a session the
    // service lost is opened again at once, a failed open at the next ping time.
    int ProcessSession(const std::string& reply, void* processorData, std::string* out);

    // Outputs for the client's own prefetches, whose results only fill the caches.
    void IgnoreOutput(const std::string&, void*) {}
    void IgnoreOutput(gjUser* const&, void*) {}
    void IgnoreOutput(const gjTrophyList&, void*) {}
    void IgnoreOutput(const gjScoreTableMap&, void*) {}
    void IgnoreOutput(const gjDataItemMap&, void*) {}

    bool IsConnected() const { return m_connected; }
    // Changes with each login the service accepted and with each logout. The user's requests
    // carry it, so that a reply of a login that has ended since is told apart.
    unsigned LoginSerial() const { return m_loginSerial; }
    const std::string& UserName() const { return m_userName; }
    const std::string& UserToken() const { return m_userToken; }
    gjInterUser* Users() const { return m_users.get(); }
    gjInterTrophy* Trophies() const { return m_trophies.get(); }
    gjInterScore* Scores() const { return m_scores.get(); }
    gjInterDataStore* GlobalStore() const { return m_globalStore.get(); }
    gjInterDataStore* UserStore() const { return m_userStore.get(); }
    gjInterFileCache* FileCache() const { return m_fileCache.get(); }
    gjNetwork* Network() const { return m_network.get(); }

    int GameId() const { return m_gameId; }
    const std::string& GameIdText() const { return m_gameIdText; }
    const std::string& PrivateKey() const { return m_privateKey; }
    const std::string& EscapedUserName() const { return m_escapedUserName; }
    const std::string& EscapedUserToken() const { return m_escapedUserToken; }
    // "&username=" and "&user_token=" with the escaped name and token, for the user's requests.
    std::string UserQuery() const;
    // 0 while no session is open.
    std::int64_t NextPingTime() const { return m_nextPingTime; }
    // The service confirmed the session's open.
    bool IsSessionOpen() const { return m_sessionOpen; }
    bool IsSessionActive() const { return m_sessionActive; }

private:
    std::string SessionRequest(int kind) const;
    int SendSessionRequest(int kind);
    void ForgetUser();

    int m_gameId;
    std::string m_privateKey;
    std::string m_userName;
    std::string m_userToken;
    std::int64_t m_nextPingTime;
    bool m_sessionActive;
    bool m_sessionOpen;   // the service confirmed the open
    bool m_connected;
    unsigned m_loginSerial;

    std::unique_ptr<gjInterUser> m_users;
    std::unique_ptr<gjInterTrophy> m_trophies;
    std::unique_ptr<gjInterScore> m_scores;
    std::unique_ptr<gjInterDataStore> m_globalStore;
    std::unique_ptr<gjInterDataStore> m_userStore;
    std::unique_ptr<gjInterFileCache> m_fileCache;
    std::unique_ptr<gjNetwork> m_network;

    std::string m_gameIdText;
    std::string m_escapedUserName;
    std::string m_escapedUserToken;
};

// The cache of user records. It always holds user 0 ("NOT FOUND") and user -1 ("Guest").
class gjAPI::gjInterUser final
{
public:
    gjInterUser(gjAPI* api, gjNetwork* network);
    ~gjInterUser();

    gjInterUser(const gjInterUser&) = delete;
    gjInterUser& operator=(const gjInterUser&) = delete;

    // Deletes every user but users 0 and -1.
    void ClearCache();

    // GJ_OK when cached (the out receives the record), else GJ_NO_DATA. Names compare exactly.
    int FindCached(int id, gjUser** out) const;
    int FindCached(const std::string& name, gjUser** out) const;

    // Blocking when an out is given; a cached user is served at once. Id 0 is the logged-in
    // user, fetched by name.
    template <typename O>
    int FetchUser(const std::string& name, gjUser** out, O* object, void (O::*member)(gjUser* const&, void*), void* data)
    {
        return FetchUser(name, out, gjNetwork::MakeOutput<gjUser*>(object, member, data));
    }
    template <typename O>
    int FetchUser(int id, gjUser** out, O* object, void (O::*member)(gjUser* const&, void*), void* data)
    {
        return FetchUser(id, out, gjNetwork::MakeOutput<gjUser*>(object, member, data));
    }
    int FetchUser(const std::string& name, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output = nullptr);
    int FetchUser(int id, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output = nullptr);

    // Never none: the cached or fetched (blocking) user, else user 0. Nothing in the game calls
    // these.
    gjUser* GetUser(const std::string& name);
    gjUser* GetUser(int id);
    gjUser* GetLoggedInUser();

    // A record already cached is kept as first fetched.
    int ProcessUser(const std::string& reply, void* processorData, gjUser** out);

private:
    int ServeOrRequest(gjUser* cached, const std::string& request, gjUser** out, std::unique_ptr<gjNetwork::sOutput<gjUser*>> output);

    std::map<int, std::unique_ptr<gjUser>> m_users;
    gjAPI* m_api;
    gjNetwork* m_network;
};

// The cache of the game's trophies, shown in the game's display order, with the trophy cache
// file that keeps the last trophies reply for the next start. It always holds trophy 0, which
// stands for every id that is not cached.
class gjAPI::gjInterTrophy final
{
public:
    // Reads the trophy cache file.
    gjInterTrophy(gjAPI* api, gjNetwork* network);
    ~gjInterTrophy();

    gjInterTrophy(const gjInterTrophy&) = delete;
    gjInterTrophy& operator=(const gjInterTrophy&) = delete;

    // Never none. While fewer than two trophies are cached it may block: it waits up to 2 s for
    // pending requests and then fetches the trophies blocking. Frames use FindTrophy.
    gjTrophy* GetTrophy(int id);

    // Never blocks: the cached trophy, or none while the id is not known (also for id 0). While
    // nothing is cached it starts a non-blocking fetch of the trophies, so a later call may find
    // the trophy.
    gjTrophy* FindTrophy(int id);

    // Never blocks: awards a trophy by id without blocking. A cached trophy is awarded at once
    // (as gjTrophy::Achieve). Otherwise the trophies are fetched first and the award follows when
    // the list knows the id: GJ_OK then means "on its way" and the output receives the trophy
    // once the service confirmed it; an id the list does not hold is logged and never marked.
    // GJ_NO_USER while logged out with nothing cached, GJ_BAD_ARGUMENT for id 0.
    template <typename O>
    int AchieveTrophy(int id, O* object, void (O::*member)(gjTrophy* const&, void*), void* data)
    {
        return AchieveTrophy(id, gjNetwork::MakeOutput<gjTrophy*>(object, member, data));
    }
    int AchieveTrophy(int id, std::unique_ptr<gjNetwork::sOutput<gjTrophy*>> output = nullptr);

    // Achieved filter: above 0 achieved only, below 0 unachieved only, 0 all. Blocking when a
    // list is given; served from the cache once fetched in this login, or while logged out after
    // the cache file was read. GJ_NO_USER while logged out with nothing to serve.
    template <typename O>
    int FetchTrophies(int achieved, gjTrophyList* out, O* object, void (O::*member)(const gjTrophyList&, void*), void* data)
    {
        return FetchTrophies(achieved, out, gjNetwork::MakeOutput<gjTrophyList>(object, member, data));
    }
    int FetchTrophies(int achieved, gjTrophyList* out, std::unique_ptr<gjNetwork::sOutput<gjTrophyList>> output = nullptr);

    // GJ_NO_DATA with nothing but trophy 0 cached; else GJ_OK, the list (when given) filled.
    int ReadCache(int achieved, gjTrophyList* out);
    // Appends the cached trophies in display order: the listed ones first, then by id.
    int CopyFromCache(int achieved, gjTrophyList* out);
    // The processor data is the achieved filter and the login serial of the fetch, as made by
    // MakeFetchData. A reply of a login that has ended since gives no achieved text and takes
    // none: each trophy keeps the one it has, and the cache's state and file stay as they are.
    int ProcessTrophies(const std::string& reply, void* processorData, gjTrophyList* out);
    static void* MakeFetchData(int achieved, unsigned loginSerial);

    // Store the list (a count of 0 keeps the stored one) and apply it to the cache at once.
    void SetSortOrder(const int* ids, int count);
    void SetSecretList(const int* ids, int count);
    void SetHiddenList(const int* ids, int count);

    // Without full: cache only. With full: every trophy but 0 is deleted, to be fetched again.
    void ResetCache(bool full);
    // Writes the reply to the cache file, only while the cache is to be fetched.
    void SaveCacheFile(const std::string& reply);
    void LoadCacheFile();

    int GetCacheState() const { return m_cacheState; }

private:
    // An award asked for by id before the trophies were known.
    struct gjWaitingAward
    {
        int m_id;
        std::unique_ptr<gjNetwork::sOutput<gjTrophy*>> m_output;
    };

    void ApplyLists();
    void RemoveTrophy(int id);
    // Sends the waiting awards whose ids are known now; the others are logged and dropped.
    void SendWaitingAwards();

    std::map<int, std::unique_ptr<gjTrophy>> m_trophies;
    std::vector<gjWaitingAward> m_waitingAwards;
    int m_cacheState;
    std::vector<int> m_sortOrder;
    std::vector<int> m_secretList;
    std::vector<int> m_hiddenList;
    gjAPI* m_api;
    gjNetwork* m_network;
};

// The cache of the game's score tables. It always holds table 0 ("NOT FOUND").
class gjAPI::gjInterScore final
{
public:
    gjInterScore(gjAPI* api, gjNetwork* network);
    ~gjInterScore();

    gjInterScore(const gjInterScore&) = delete;
    gjInterScore& operator=(const gjInterScore&) = delete;

    // Never none; id 0 is the primary table. While fewer than two tables are cached it may
    // block: it waits up to 2 s for pending requests and then fetches the tables blocking.
    // Frames use FindScoreTable.
    gjScoreTable* GetScoreTable(int id);

    // Never blocks: the cached table (id 0: the primary one), or none while it is not known.
    // While no table is cached it starts a non-blocking fetch of the tables.
    gjScoreTable* FindScoreTable(int id);

    // Never blocks: submits a score to a table by id (0: the primary table) without blocking,
    // as gjScoreTable::SubmitScore. While the tables are not known they are fetched first and the
    // score follows when they are in (GJ_OK: on its way); a table the service does not list is
    // logged and gets nothing (GJ_NO_DATA at once when the tables are known already).
    template <typename O>
    int SubmitScore(int tableId, const std::string& score, int sort, const std::string& extraData, const std::string& guestName, O* object,
                    void (O::*member)(gjScore* const&, void*), void* data)
    {
        return SubmitScore(tableId, score, sort, extraData, guestName, gjNetwork::MakeOutput<gjScore*>(object, member, data));
    }
    int SubmitScore(int tableId, const std::string& score, int sort, const std::string& extraData, const std::string& guestName,
                    std::unique_ptr<gjNetwork::sOutput<gjScore*>> output = nullptr);

    // Blocking when a map is given (it first waits up to 1 s for pending requests). Served from
    // the cache once any table is cached.
    template <typename O>
    int FetchScoreTables(gjScoreTableMap* out, O* object, void (O::*member)(const gjScoreTableMap&, void*), void* data)
    {
        return FetchScoreTables(out, gjNetwork::MakeOutput<gjScoreTableMap>(object, member, data));
    }
    int FetchScoreTables(gjScoreTableMap* out, std::unique_ptr<gjNetwork::sOutput<gjScoreTableMap>> output = nullptr);

    // GJ_NO_DATA with nothing but table 0 cached; else GJ_OK, the map (when given) filled.
    int ReadCache(gjScoreTableMap* out);
    int CopyFromCache(gjScoreTableMap* out);
    // Cached tables keep their first texts.
    int ProcessScoreTables(const std::string& reply, void* processorData, gjScoreTableMap* out);

    // Deletes every table but table 0.
    void ClearCache();

private:
    // A score asked for by table id before the tables were known.
    struct gjWaitingScore
    {
        int m_tableId;
        std::string m_score;
        int m_sort;
        std::string m_extraData;
        std::string m_guestName;
        std::unique_ptr<gjNetwork::sOutput<gjScore*>> m_output;
    };

    // Sends the waiting scores whose tables are known now; the others are logged and dropped.
    void SendWaitingScores();

    std::map<int, std::unique_ptr<gjScoreTable>> m_tables;
    std::vector<gjWaitingScore> m_waitingScores;
    gjAPI* m_api;
    gjNetwork* m_network;
};

// A data store of the service: the game's global one or the logged-in user's.
class gjAPI::gjInterDataStore final
{
public:
    gjInterDataStore(int mode, gjAPI* api, gjNetwork* network);
    ~gjInterDataStore();

    gjInterDataStore(const gjInterDataStore&) = delete;
    gjInterDataStore& operator=(const gjInterDataStore&) = delete;

    void ClearCache();
    // Never none: a missing key gets a new, empty item. Nothing in the game calls it.
    gjDataItem* GetItem(const std::string& key);
    // GJ_NO_DATA for an empty store; else GJ_OK, the map (when given) filled.
    int CopyFromCache(gjDataItemMap* out);

    // Lists the store's keys without blocking. The user store needs a logged-in user
    // (GJ_NO_USER) and is served from its items once it holds any.
    template <typename O>
    int FetchKeys(O* object, void (O::*member)(const gjDataItemMap&, void*), void* data)
    {
        return FetchKeys(gjNetwork::MakeOutput<gjDataItemMap>(object, member, data));
    }
    int FetchKeys(std::unique_ptr<gjNetwork::sOutput<gjDataItemMap>> output);

    // Items already held are kept. The user store's processor data is the login serial of the
    // request: a reply of a login that has ended since adds nothing (GJ_WRONG_STATE).
    int ProcessKeys(const std::string& reply, void* processorData, gjDataItemMap* out);

    int GetMode() const { return m_mode; }

private:
    std::map<std::string, std::unique_ptr<gjDataItem>> m_items;
    int m_mode;
    gjAPI* m_api;
    gjNetwork* m_network;
};

// The list of local files already fetched; the game creates it but never fills it.
class gjAPI::gjInterFileCache final
{
public:
    gjInterFileCache();

    void Clear() { m_paths.clear(); }
    // GJ_OK when listed, else GJ_NO_DATA. Paths compare exactly.
    int Contains(const std::string& path) const;
    // Lists the path once; the out (when given) receives a copy. GJ_OK.
    int Add(const std::string& path, std::string* out);

private:
    std::vector<std::string> m_paths;
};
