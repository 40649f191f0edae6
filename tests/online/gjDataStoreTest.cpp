// Tests of the data stores and the processors of their items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "online/gjDataItem.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
using gjItemsRecorder = gjRecorder<gjDataItemMap>;

// Returns the keys in the map's own iteration order, which the comparisons with literal lists rely
// on.
std::vector<std::string> Keys(const gjDataItemMap& items)
{
    std::vector<std::string> keys;
    for (const auto& entry : items) keys.push_back(entry.first);
    return keys;
}
}

// Gives each test its own client and a recorder. The recorder's Receive is passed to FetchKeys as
// the callback, with the recorder as its target, and each delivered item map is appended to
// m_results, so a test can count the callbacks as well as read the items.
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
    // An empty store answers GJ_NO_DATA, and a null output is accepted when only the status
    // matters.
    EXPECT_EQ(store->CopyFromCache(nullptr), GJ_NO_DATA);
    // Asking for a key the store does not hold yet creates the item with the store's mode. Asking
    // again must give the same pointer.
    gjDataItem* held = store->GetItem("b");
    EXPECT_EQ(held->GetKey(), "b");
    EXPECT_EQ(held->GetMode(), GJ_STORE_GLOBAL);
    EXPECT_EQ(store->GetItem("b"), held);

    gjDataItemMap out;
    // "b" exists before the reply names it. The reply has to reuse that item, not replace it, so
    // that a pointer taken earlier stays the one in the store, while "a" and "c" are added beside
    // it.
    ASSERT_EQ(store->ProcessKeys(gjReplyBody({{"success", "true"}, {"key", "a"}, {"key", "b"}, {"key", "c"}}), nullptr, &out), GJ_OK);
    EXPECT_EQ(Keys(out), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(out.at("b"), held);
    gjDataItemMap all;
    ASSERT_EQ(store->CopyFromCache(&all), GJ_OK);
    EXPECT_EQ(all.size(), 3u);

    // An empty body has no success entry, so it is a failed reply and leaves a message in the log.
    EXPECT_EQ(store->ProcessKeys("", nullptr, &out), GJ_API_FAILED);
    EXPECT_EQ(LoggedMessages().back(), "API Error: could not parse data store items");
    store->ClearCache();
    EXPECT_EQ(store->CopyFromCache(nullptr), GJ_NO_DATA);
}

TEST_F(gjDataStoreTest, TheUserStoreNeedsAUserAndServesItsItems)
{
    gjAPI::gjInterDataStore* store = m_api->UserStore();
    EXPECT_EQ(store->GetMode(), GJ_STORE_USER);
    // Without a login the call fails by its return code, before any keys reply has been set up.
    EXPECT_EQ(store->FetchKeys(&m_items, &gjItemsRecorder::Receive, nullptr), GJ_NO_USER);

    // This must be in place before the login, because the login itself fetches the keys.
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
    // The recorder already holds the user store's result, so the second entry is the global
    // store's answer.
    ASSERT_TRUE(Pump(m_api.get(), [&] { return m_items.m_results.size() == 2u; }));
    EXPECT_EQ(m_service.RequestSet(), std::vector<std::string>{"/data-store/get-keys/?game_id=0"});
}

TEST_F(gjDataStoreTest, ItemProcessors)
{
    // The record has a key but no data, which gives an empty text and no binary buffer.
    gjRecord record;
    record["key"] = "save";
    gjDataItem item(record, GJ_STORE_USER);
    EXPECT_EQ(item.GetData(), "");
    EXPECT_EQ(item.GetBinaryBuffer(), nullptr);

    // A reply to a set carries the outcome but not the value. The value travels as the caller's
    // string in the second argument, and on success the item takes it over and leaves that string
    // empty.
    std::string pending = "new value";
    gjDataItem* out = nullptr;
    EXPECT_EQ(item.ProcessSet(gjReplyBody({{"success", "true"}}), &pending, &out), GJ_OK);
    EXPECT_EQ(item.GetData(), "new value");
    EXPECT_EQ(pending, "");
    EXPECT_EQ(out, &item);

    std::string text;
    // The first line is the status and everything after its line break is the stored text, without
    // any key and value syntax.
    EXPECT_EQ(item.ProcessGetText("SUCCESS\r\nstored text", nullptr, &text), GJ_OK);
    EXPECT_EQ(text, "stored text");

    std::uint8_t buffer[8] = {};
    // The destination has to be set on the item before the reply is processed, since the reply's
    // handler receives just a size.
    item.SetBinaryBuffer(buffer);
    void* binary = nullptr;
    // The second argument is the buffer's size cast to a pointer, not an address to read. Eight
    // Base64 characters decode to six bytes, which fit into the eight available. The item's own
    // data keeps the Base64 text.
    EXPECT_EQ(item.ProcessGetBinary("SUCCESS\r\nZm9vYmFy", reinterpret_cast<void*>(sizeof(buffer)), &binary), GJ_OK);
    EXPECT_EQ(binary, buffer);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6u), "foobar");
    EXPECT_EQ(item.GetData(), "Zm9vYmFy");

    EXPECT_EQ(item.ProcessRemove(gjReplyBody({{"success", "true"}}), nullptr, &out), GJ_OK);
    // A braced list is evaluated from left to right, so all four calls have run, in this order,
    // before the loop looks at the results.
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
    // The data is still what the binary reply stored: neither the successful remove nor the four
    // failed replies changed it.
    EXPECT_EQ(item.GetData(), "Zm9vYmFy");
}

// A keys reply of the user store counts only for the login that sent its request. User A's
// reply, held back until A logged out, arrives before user B logs in or after B's own reply:
// B's store lists B's keys only, and B's keys are asked for.
TEST_F(gjDataStoreTest, AKeysReplyOfAnEndedLoginGivesTheNextUserNoKeys)
{
    // The held answers may take longer than the usual transfer limit on a busy machine.
    m_transferTimeoutMs = GJ_TEST_WAIT_LIMIT_MS;
    // In the first case A's reply is handled while nobody is logged in. In the second it comes
    // when B's store is already filled.
    const struct
    {
        const char* name;
        bool beforeNextLogin;
    } cases[] = {{"before B's login", true}, {"after B's own reply", false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The log, the requests and the recorder outlive a case, and the checks below count from
        // empty ones.
        ClearClientErrorList();
        m_service.ClearRequests();
        m_items.m_results.clear();
        auto api = MakeApi();
        gjAPI::gjInterDataStore* store = api->UserStore();
        // Declared after the client, so that a failing case lets the answer go before the
        // client's deletion waits for it.
        gjAnswerGate gate;
        // Only keys requests are answered here. The first user's request waits in hold() until the
        // gate is released, while the second user's is answered at once. Each reply names a
        // different key, so a key in the store shows whose reply it came from.
        m_service.SetResponder([hold = gate.Holder()](const gjStandInService::Request& request, gjStandInService::Script* script)
                               {
            if (request.m_path != "/data-store/get-keys/") return false;
            // The query is still percent-encoded, so the space in the name has to be looked for as
            // "%20".
            const bool second = request.m_query.find("username=Second%20Player") != std::string::npos;
            if (!second) hold();
            script->m_body = gjReplyBody({{"success", "true"}, {"key", second ? "b-key" : "a-key"}});
            return true; });

        ASSERT_EQ(api->SendLogin(false, "Rock Star", "token-1", false, nullptr), GJ_OK);
        // Waiting for the gate makes sure A's keys request has reached the service before the
        // logout. Otherwise there might be no late reply to test.
        ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && gate.IsHolding(); }));
        api->Logout();
        if (row.beforeNextLogin)
        {
            gate.Release();
            ASSERT_TRUE(Drain(api.get()));
        }
        ASSERT_EQ(api->SendLogin(false, "Second Player", "token-2", false, nullptr), GJ_OK);
        // The status turns to GJ_OK once the store holds items, which shows that B's own reply has
        // been processed. In the second case A's reply is still held at this point.
        ASSERT_TRUE(Pump(api.get(), [&] { return api->IsConnected() && store->CopyFromCache(nullptr) == GJ_OK; }));
        // In the first case the gate is already open and this second release changes nothing.
        gate.Release();
        // Draining lets A's late reply be handled before the store is examined.
        ASSERT_TRUE(Drain(api.get()));
        // Both replies came whole: no transfer failed.
        EXPECT_TRUE(LoggedMessages().empty()) << ::testing::PrintToString(LoggedMessages());
        std::vector<std::string> queries;
        for (const auto& request : m_service.Requests("/data-store/get-keys/")) queries.push_back(request.m_query);
        // Sorting keeps the comparison independent of the order in which the requests were
        // recorded. The list also proves that each user's keys were asked for exactly once.
        std::sort(queries.begin(), queries.end());
        EXPECT_EQ(queries, (std::vector<std::string>{"game_id=0&username=Rock%20Star&user_token=token-1", "game_id=0&username=Second%20Player&user_token=token-2"}));

        ASSERT_EQ(store->FetchKeys(&m_items, &gjItemsRecorder::Receive, nullptr), GJ_OK);
        ASSERT_TRUE(Pump(api.get(), [&] { return !m_items.m_results.empty(); }));
        EXPECT_EQ(Keys(m_items.m_results[0]), std::vector<std::string>{"b-key"});
    }
}
