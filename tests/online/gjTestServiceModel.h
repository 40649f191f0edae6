// A small stateful model of the online game service, answering through the stand-in service:
// one known user, the game's two score tables and fifteen trophies, scores stored as they are
// submitted and listed back sorted, trophies marked as they are awarded. The end-to-end runs
// start it as the program gj_test_service and read its state file afterwards.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/online/gjStandInService.h"

class gjTestServiceModel final
{
public:
    struct Entry
    {
        int m_table = 0;
        int m_sort = 0;
        std::string m_score;
        std::string m_extraData;
        std::string m_user;  // empty for a guest
        std::string m_guest; // empty for a user
    };

    // The state file is rewritten after every answer; empty: none is written.
    gjTestServiceModel(std::string userName, std::string userToken, std::string statePath);

    // The stand-in's responder: every path the game uses; false for any other.
    bool Answer(const gjStandInService::Request& request, gjStandInService::Script* script);

    // One line per stored score ("score", table, sort, score text, "user:" or "guest:" name,
    // extra data, separated by tabs) in the order of the tables' listings, one per achieved
    // trophy, one per answered path with its count, and the extra lines given.
    std::string StateText(const std::vector<std::string>& extraLines = {}) const;
    // Writes the state text to the state file.
    bool WriteState(const std::vector<std::string>& extraLines = {}) const;

    std::vector<Entry> Scores(int table) const;

    static constexpr int USER_ID = 7;
    static constexpr int TABLE_POINTS = 19508;
    static constexpr int TABLE_TIME = 19695;

private:
    using Parameters = std::map<std::string, std::string>;

    bool IsUser(const Parameters& parameters) const;
    std::string ScoresReply(const Parameters& parameters) const;
    std::string AddScoreReply(const Parameters& parameters);
    std::string TrophiesReply(const Parameters& parameters) const;
    std::string AwardReply(const Parameters& parameters);
    std::string StateTextLocked(const std::vector<std::string>& extraLines) const;
    std::vector<Entry> ScoresLocked(int table) const;

    std::string m_userName;
    std::string m_userToken;
    std::string m_statePath;

    mutable std::mutex m_lock;
    std::vector<Entry> m_scores;           // Guarded by m_lock; in submission order.
    std::set<int> m_achieved;              // Guarded by m_lock.
    std::map<std::string, int> m_answered; // Guarded by m_lock; requests per path.
};

// Decodes the query of a request into its parameters ("%XX" and "+" undone).
std::map<std::string, std::string> gjDecodeQuery(const std::string& query);
