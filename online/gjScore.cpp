// Score entries.
#include "online/gjScore.h"

#include "online/gjText.h"

gjScore::gjScore(const gjRecord& item, gjScoreTable* table)
: m_score(item.Get("score"))
, m_sort(TextToInt(item.Get("sort")))
, m_extraData(item.Get("extra_data"))
, m_userId(-1)
, m_name(item.Get("guest"))
, m_stored(item.Get("stored"))
, m_table(table)
{
    // Get gives empty text for a missing "guest" and for an empty one; SubmitScore's user records
    // carry the key with an empty value.
    if (m_name.empty())
    {
        m_userId = TextToInt(item.Get("user_id"));
        m_name = item.Get("user");
    }
}

bool CompareScoresDescending(const gjScore* first, const gjScore* second)
{
    // Strict, because std::sort needs equal sorts to compare false both ways; >= would break that.
    return first->GetSort() > second->GetSort();
}

bool CompareScoresAscending(const gjScore* first, const gjScore* second)
{
    return first->GetSort() < second->GetSort();
}
