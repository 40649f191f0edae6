// Tests of the data stores and the processors of their items.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "online/gjDataItem.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjItemsRecorder = gjRecorder<gjDataItemMap>;

std::vector<std::string> Keys(const gjDataItemMap& items)
{
    std::vector<std::string> keys;
    for (const auto& entry : items) keys.push_back(entry.first);
    return keys;
}
}

class gjDataStoreTest : public gjOnlineTest
{
protected:
    gjDataStoreTest()
    : m_api(MakeApi())
    {
    }

    std::unique_ptr<gjAPI> m_api;
    gjItemsRecorder m_items;
};

TEST_F(gjDataStoreTest, KeysRepliesFillTheStoreAndKeepHeldItems)
{
    gjAPI::gjInterDataStore* store = m_api->GlobalStore();
    EXPECT_EQ(store->CopyFromCache(nullptr), GJ_NO_DATA);
    gjDataItem* held = store->GetItem("b");
    EXPECT_EQ(held->GetKey(), "b");
    EXPECT_EQ(held->GetMode(), GJ_STORE_GLOBAL);
    EXPECT_EQ(store->GetItem("b"), held);

    gjDataItemMap out;
    ASSERT_EQ(store->ProcessKeys(gjReplyBody({{"success", "true"}, {"key", "a"}, {"key", "b"}, {"key", "c"}}), nullptr, &out), GJ_OK);
    EXPECT_EQ(Keys(out), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(out.at("b"), held);
    gjDataItemMap all;
    ASSERT_EQ(store->CopyFromCache(&all), GJ_OK);
    EXPECT_EQ(all.size(), 3u);

    EXPECT_EQ(store->ProcessKeys("", nullptr, &out), GJ_API_FAILED);
    EXPECT_EQ(LoggedMessages().back(), "API Error: could not parse data store items");
    store->ClearCache();
    EXPECT_EQ(store->CopyFromCache(nullptr), GJ_NO_DATA);
}

TEST_F(gjDataStoreTest, TheUserStoreNeedsAUserAndServesItsItems)
{
    gjAPI::gjInterDataStore* store = m_api->UserStore();
    EXPECT_EQ(store->GetMode(), GJ_STORE_USER);
    EXPECT_EQ(store->FetchKeys(&m_items, &gjItemsRecorder::Receive, nullptr), GJ_NO_USER);

    m_service.SetReply("/data-store/get-keys/", gjReplyBody({{"success", "true"}, {"key", "level"}}));
    LogIn(m_api.get(), "Rock Star", "t+k");
    EXPECT_EQ(store->FetchKeys(&m_items, &gjItemsRecorder::Receive, nullptr), GJ_OK);
    ASSERT_EQ(m_items.m_results.size(), 1u);   // at once, from the items
    EXPECT_EQ(Keys(m_items.m_results[0]), std::vector<std::string>{"level"});
    // The login's fetch only: one sent all the same would still be on its way.
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_EQ(m_service.Requests("/data-store/get-keys/").size(), 1u);

    // The global store always asks, without the user.
    m_service.ClearRequests();
    ASSERT_EQ(m_api->GlobalStore()->FetchKeys(&m_items, &gjItemsRecorder::Receive, nullptr), GJ_OK);
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_items.m_results.size() == 2u; }));
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/data-store/get-keys/?game_id=0"});
}

TEST_F(gjDataStoreTest, ItemProcessors)
{
    gjRecord record;
    record["key"] = "save";
    gjDataItem item(record, GJ_STORE_USER);
    EXPECT_EQ(item.GetData(), "");
    EXPECT_EQ(item.GetBinaryBuffer(), nullptr);

    std::string pending = "new value";
    gjDataItem* out = nullptr;
    EXPECT_EQ(item.ProcessSet(gjReplyBody({{"success", "true"}}), &pending, &out), GJ_OK);
    EXPECT_EQ(item.GetData(), "new value");
    EXPECT_EQ(pending, "");
    EXPECT_EQ(out, &item);

    std::string text;
    EXPECT_EQ(item.ProcessGetText("SUCCESS\r\nstored text", nullptr, &text), GJ_OK);
    EXPECT_EQ(text, "stored text");

    std::uint8_t buffer[8] = {};
    item.SetBinaryBuffer(buffer);
    void* binary = nullptr;
    EXPECT_EQ(item.ProcessGetBinary("SUCCESS\r\nZm9vYmFy", reinterpret_cast<void*>(sizeof(buffer)), &binary), GJ_OK);
    EXPECT_EQ(binary, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6u), "foobar");
    EXPECT_EQ(item.GetData(), "Zm9vYmFy");

    EXPECT_EQ(item.ProcessRemove(gjReplyBody({{"success", "true"}}), nullptr, &out), GJ_OK);
    const struct { const char* name; int result; } failures[] = {
        {"set", item.ProcessSet("", nullptr, &out)},
        {"text", item.ProcessGetText("FAILURE\r\nNo item", nullptr, &text)},
        {"binary", item.ProcessGetBinary("", nullptr, &binary)},
        {"remove", item.ProcessRemove(gjReplyBody({{"success", "false"}}), nullptr, &out)},
    };
    for (const auto& row : failures)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, GJ_API_FAILED);
    }
    EXPECT_EQ(LoggedMessages().back(), "API Error: could not parse data store item");
    EXPECT_EQ(item.GetData(), "Zm9vYmFy");
}
