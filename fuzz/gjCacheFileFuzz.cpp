// Fuzzes the trophy cache file: its reader and the trophies it gives a new client.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/gjFuzzSupport.h"
#include "online/gjAPI.h"
#include "online/gjErrorLog.h"
#include "online/gjFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gjFuzzEnterScratchFolder();
    ClearClientErrorList();

    // Every kept line is taken whole: the reply is never longer than the file plus line feeds.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string reply = ExtractCachedReply(text);
    if (reply.size() > text.size() + 1u) __builtin_trap();

    gjFuzzWriteFile(GJ_CACHE_FILE, data, size);
    gjConnection connection;
    connection.m_serviceRoot = "http://127.0.0.1:1";
    gjAPI api(0, "", connection);
    gjTrophyList trophies;
    api.Trophies()->ReadCache(0, &trophies);
    const int order[] = {3, 1, 2};
    api.Trophies()->SetSortOrder(order, 3);
    api.Trophies()->SetSecretList(order, 1);
    api.Trophies()->GetTrophy(1);
    return 0;
}
