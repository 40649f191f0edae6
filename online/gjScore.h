// One entry of a score table.
#pragma once

#include <string>

#include "online/gjRecord.h"

class gjScoreTable;

class gjScore final
{
public:
    // From a reply item or a submission record: an entry with a "guest" name is a guest entry
    // (user id -1), any other belongs to "user_id" and "user".
    gjScore(const gjRecord& item, gjScoreTable* table);

    // The text as shown, e.g. "1234 Points".
    const std::string& GetScore() const { return m_score; }
    // The value the table is ordered by.
    int GetSort() const { return m_sort; }
    const std::string& GetExtraData() const { return m_extraData; }
    // -1 for a guest entry.
    int GetUserId() const { return m_userId; }
    bool IsGuest() const { return m_userId == -1; }
    // The guest name, or the user's name.
    const std::string& GetName() const { return m_name; }
    // The service's text, "now" for an entry submitted in this run.
    const std::string& GetStored() const { return m_stored; }
    gjScoreTable* GetTable() const { return m_table; }

    // A submission made before the user's record was cached learns its id later.
    void SetUserId(int userId) { m_userId = userId; }

private:
    std::string m_score;
    int m_sort;
    std::string m_extraData;
    int m_userId;
    std::string m_name;
    std::string m_stored;
    gjScoreTable* m_table;
};

// The orders of a table: greater sort values first, or smaller ones first.
bool CompareScoresDescending(const gjScore* first, const gjScore* second);
bool CompareScoresAscending(const gjScore* first, const gjScore* second);
