// One trophy of the game as the service describes it, with the request that awards it.
#pragma once

#include <memory>
#include <string>

#include "online/gjNetwork.h"
#include "online/gjRecord.h"

class gjAPI;

// The service's refusal of an award the user holds already.
constexpr const char* GJ_TROPHY_ALREADY_ACHIEVED = "The user already has this trophy.";

class gjTrophy final
{
public:
    // Fields from the reply keys. The achieved text is kept only while a user is connected and
    // when it is neither empty nor "false".
    gjTrophy(const gjRecord& item, gjAPI* api);
    gjTrophy(const gjTrophy&) = default;
    gjTrophy& operator=(const gjTrophy&) = default;
    ~gjTrophy() = default;

    // Awards the trophy to the logged-in user. GJ_DECLINED when achieved already; without a user
    // the trophy is marked "now" here only and GJ_NO_USER returned. Non-blocking: the output
    // receives this trophy once the service confirmed it (also when the service answers that
    // the user has it already). Trophy 0, which stands for unknown ids, gives GJ_NO_DATA and is
    // never marked.
    template <typename O>
    int Achieve(bool blocking, O* object, void (O::*member)(gjTrophy* const&, void*), void* data)
    {
        return Achieve(blocking, gjNetwork::MakeOutput<gjTrophy*>(object, member, data));
    }
    int Achieve(bool blocking, std::unique_ptr<gjNetwork::sOutput<gjTrophy*>> output = nullptr);

    // The processor data is the login serial of the award. An answer that arrives while another
    // login is on reaches the output but does not mark the trophy.
    int ProcessAchieve(const std::string& reply, void* processorData, gjTrophy** output);
    // Rebuilds the trophy from a single-trophy reply, keeping its sort index and secret flag.
    // Nothing calls it.
    int ProcessUpdate(const std::string& reply, void* processorData, gjTrophy** output);

    int GetId() const { return m_id; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetDescription() const { return m_description; }
    const std::string& GetDifficulty() const { return m_difficulty; }
    // "Bronze" 1, "Silver" 2, "Gold" 3, "Platinum" 4, anything else 0.
    int GetDifficultyValue() const { return m_difficultyValue; }
    const std::string& GetImageUrl() const { return m_imageUrl; }
    // The service's text, "now" after an award in this run, empty when not achieved.
    const std::string& GetAchieved() const { return m_achieved; }
    bool IsAchieved() const { return !m_achieved.empty(); }
    // 1-based position in the display order, 0 when not listed there.
    int GetSortIndex() const { return m_sortIndex; }
    bool IsSecret() const { return m_secret; }

    void SetSortIndex(int sortIndex) { m_sortIndex = sortIndex; }
    void SetSecret(bool secret) { m_secret = secret; }

private:
    int m_id;
    std::string m_title;
    std::string m_description;
    std::string m_difficulty;
    int m_difficultyValue;
    std::string m_imageUrl;
    std::string m_achieved;
    int m_sortIndex;
    bool m_secret;
    gjAPI* m_api;
};
