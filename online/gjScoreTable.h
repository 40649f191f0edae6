// One score table of the game: its cached entries, the user's own scores and submissions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/gjNetwork.h"
#include "online/gjRecord.h"
#include "online/gjScore.h"

class gjAPI;

// Sort directions of a table.
constexpr int GJ_SORT_UNKNOWN = 0;
constexpr int GJ_SORT_DESCENDING = 1;   // greater sort values first
constexpr int GJ_SORT_ASCENDING = -1;

class gjScoreTable final
{
public:
    gjScoreTable(const gjRecord& item, gjAPI* api);
    ~gjScoreTable();

    gjScoreTable(const gjScoreTable&) = delete;
    gjScoreTable& operator=(const gjScoreTable&) = delete;

    // Blocking when a list is given. Own only needs a logged-in user and is served from the
    // cache once the direction is known and an own score is cached. The entries stay owned by
    // the table for the client's lifetime.
    template <typename O>
    int FetchScores(bool ownOnly, int limit, std::vector<gjScore*>* out, O* object, void (O::*member)(const std::vector<gjScore*>&, void*), void* data)
    {
        return FetchScores(ownOnly, limit, out, gjNetwork::MakeOutput<std::vector<gjScore*>>(object, member, data));
    }
    int FetchScores(bool ownOnly, int limit, std::vector<gjScore*>* out, std::unique_ptr<gjNetwork::sOutput<std::vector<gjScore*>>> output = nullptr);

    // The logged-in user's cached scores in table order, at most limit of them. GJ_BAD_ARGUMENT
    // without own only, GJ_WRONG_STATE while the direction is unknown, GJ_DECLINED when the
    // user's record is not cached, GJ_NO_DATA when none is found.
    int FindOwnScores(bool ownOnly, int limit, std::vector<gjScore*>* out);

    // Submits as the logged-in user (name and token only), or under a guest name when one is
    // given. GJ_DECLINED for a user score that does not beat the user's best and for an entry the
    // table already holds or is already sending; GJ_NO_DATA on table 0, which stands for an
    // unknown table and sends nothing. The output receives the entry once the service has
    // stored it; a refused or failed submission never reaches it. A submission whose answer was
    // lost stays submittable: the next equal one reads the table back first and is sent only
    // when the score is not there (found, the output receives the stored entry). Non-blocking
    // never waits.
    template <typename O>
    int SubmitScore(const std::string& score, int sort, const std::string& extraData, const std::string& guestName, bool blocking, O* object,
                    void (O::*member)(gjScore* const&, void*), void* data)
    {
        return SubmitScore(score, sort, extraData, guestName, blocking, gjNetwork::MakeOutput<gjScore*>(object, member, data));
    }
    int SubmitScore(const std::string& score, int sort, const std::string& extraData, const std::string& guestName, bool blocking,
                    std::unique_ptr<gjNetwork::sOutput<gjScore*>> output = nullptr);

    int ProcessScores(const std::string& reply, void* processorData, std::vector<gjScore*>* out);
    // The processor data is the submitted entry, which waits among the pending submissions.
    int ProcessSubmit(const std::string& reply, void* processorData, gjScore** out);
    // Reads back the table before a submission whose earlier answer was lost; the processor
    // data is the waiting check. Found: the output receives the stored entry. Not found: the
    // submission is sent now.
    int ProcessSubmitCheck(const std::string& reply, void* processorData, gjScore** out);

    int GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }
    int GetSortDirection() const { return m_sortDirection; }
    bool IsPrimary() const { return m_primary; }
    const std::vector<std::unique_ptr<gjScore>>& GetScores() const { return m_scores; }
    const std::vector<std::unique_ptr<gjScore>>& GetPendingSubmissions() const { return m_pending; }
    // Submissions whose answer was lost: the service may or may not hold them.
    const std::vector<std::unique_ptr<gjScore>>& GetUncertainSubmissions() const { return m_uncertain; }

    // The first table built that the service marks primary, while it exists; else none.
    static gjScoreTable* GetPrimary() { return s_primary; }

private:
    // A submission waiting for the table's read-back.
    struct gjSubmitCheck
    {
        std::unique_ptr<gjScore> m_entry;
        std::unique_ptr<gjNetwork::sOutput<gjScore*>> m_output;
        bool m_blocking;
    };

    void SortScores();
    bool HoldsEntry(const gjScore& candidate) const;
    // The same guest name or user, and the same sort.
    static bool IsSameEntry(const gjScore& first, const gjScore& second);
    // The logged-in user's id from the user cache, 0 while it is not known.
    int OwnUserId() const;
    void FillOwnUserIds();
    // Table 0 stands for every unknown table: it logs and reports true.
    bool RefuseUnknownTable() const;
    int SendSubmission(std::unique_ptr<gjScore> entry, bool blocking, std::unique_ptr<gjNetwork::sOutput<gjScore*>> output);
    int CheckThenSubmit(std::unique_ptr<gjScore> entry, bool blocking, std::unique_ptr<gjNetwork::sOutput<gjScore*>> output);

    int m_id;
    std::string m_name;
    std::string m_description;
    int m_sortDirection;
    bool m_primary;
    std::vector<std::unique_ptr<gjScore>> m_scores;    // sorted once the direction is known
    std::vector<std::unique_ptr<gjScore>> m_pending;   // sent, not yet confirmed
    std::vector<std::unique_ptr<gjScore>> m_uncertain;   // answer lost: maybe stored
    std::vector<std::unique_ptr<gjSubmitCheck>> m_checks;   // reading the table back
    gjAPI* m_api;

    static gjScoreTable* s_primary;
};
