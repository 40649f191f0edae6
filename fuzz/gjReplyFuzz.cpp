// Fuzzes the reply parsers and every reply processor of the online client with one reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/gjFuzzSupport.h"
#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gjFuzzEnterScratchFolder();
    ClearClientErrorList();
    const std::string reply(reinterpret_cast<const char*>(data), size);

    std::vector<gjRecord> items;
    ParseKeyValueLines(reply, &items);
    if (items.empty()) __builtin_trap();   // callers read the first item on every result
    std::string dump;
    ParseStatusDump(reply, &dump);

    // Without a private key nothing is sent, so processors that request more stay offline.
    gjConnection connection;
    connection.m_serviceRoot = "http://127.0.0.1:1";
    gjAPI api(0, "", connection);

    gjUser* user = nullptr;
    api.Users()->ProcessUser(reply, nullptr, &user);
    gjTrophyList trophies;
    // Every filter, for this login and for one that has ended.
    const unsigned serial = api.LoginSerial() + static_cast<unsigned>((size / 3u) % 2u);
    api.Trophies()->ProcessTrophies(reply, gjAPI::gjInterTrophy::MakeFetchData(static_cast<int>(size % 3u) - 1, serial), &trophies);
    for (gjTrophy* trophy : trophies) trophy->ProcessAchieve(reply, nullptr, nullptr);

    gjScoreTableMap tables;
    api.Scores()->ProcessScoreTables(reply, nullptr, &tables);
    for (const auto& table : tables)
    {
        gjScoreList scores;
        table.second->ProcessScores(reply, nullptr, &scores);
        table.second->FindOwnScores(true, 3, &scores);
    }

    gjDataItemMap keys;
    api.GlobalStore()->ProcessKeys(reply, nullptr, &keys);
    std::uint8_t binary[64];
    for (const auto& entry : keys)
    {
        entry.second->SetBinaryBuffer(binary);
        void* out = nullptr;
        entry.second->ProcessGetBinary(reply, reinterpret_cast<void*>(sizeof(binary)), &out);
        std::string text;
        entry.second->ProcessGetText(reply, nullptr, &text);
    }

    int login = 0;
    api.SendLogin(false, "name", "token", false, nullptr);
    api.ProcessLogin(reply, nullptr, &login);
    return 0;
}
