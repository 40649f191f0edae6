// Tests of the request transport against the stand-in service: URLs and signatures, blocking and
// queued requests, shared and replaced calls, failures, cancelling and the drain at deletion.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "online/gjMd5.h"
#include "tests/online/gjOnlineTestSupport.h"

namespace
{
// A reply processor that records what it saw and returns a chosen result.
class gjTestTarget
{
public:
    // The text copied to out is what the output receives later, so m_output ends up with the same
    // strings as m_replies; out may be null. The return value is m_result whatever the reply says,
    // so the test itself decides whether a reply counts as processed.
    int Process(const std::string& reply, void* data, std::string* out)
    {
        m_replies.push_back(reply);
        m_data.push_back(data);
        if (out) *out = reply;
        return m_result;
    }
    // With GJ_OK, outputs are called even for the empty reply of a cancelled call. Tests that
    // expect no output set GJ_API_FAILED.
    int m_result = GJ_OK;
    std::vector<std::string> m_replies;
    std::vector<void*> m_data;
};

using gjTextRecorder = gjRecorder<std::string>;

// Turns a small number into a recognisable pointer value. The tests only compare such pointers;
// nothing may dereference them.
void* Data(std::uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}

class gjNetworkTest : public gjOnlineTest
{
protected:
    // The base class has set up the service before MakeApi asks for its root, and m_api is
    // declared ahead of m_network, so the client exists when Network() is called on it.
    gjNetworkTest()
    : m_api(MakeApi())
    , m_network(m_api->Network())
    {
        // Replaces the base's longer user reply, because several tests compare this reply's exact
        // text.
        m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "1"}}));
    }

    // The null reply pointer makes this a queued request. The return value tells only whether it
    // was accepted; the outcome of the transfer reaches m_target and m_output during later
    // updates. processorData goes to Process and outputData to the recorder.
    int Send(const std::string& request, void* processorData = nullptr, void* outputData = nullptr)
    {
        return m_network->SendApiRequest(request, nullptr, &m_target, &gjTestTarget::Process, processorData, &m_output, &gjTextRecorder::Receive, outputData);
    }
    // A non-null reply pointer makes the request blocking: the text is in *reply when the call
    // returns, and the result covers the transfer itself.
    int SendBlocking(const std::string& request, std::string* reply)
    {
        return m_network->SendApiRequest(request, reply, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr);
    }
    // m_results grows through the whole test, so count is a total since its start, not a number of
    // new outputs.
    bool PumpUntilOutputs(std::size_t count)
    {
        return Pump(m_api.get(), [&] { return m_output.m_results.size() >= count; });
    }

    // Both recorders are declared before m_api and so destroyed after it. Deleting the client
    // drains its pending calls, and those still run Process and Receive on these objects.
    gjTestTarget m_target;
    gjTextRecorder m_output;
    std::unique_ptr<gjAPI> m_api;
    // Borrowed from m_api, so it must not be used after m_api.reset().
    gjNetwork* m_network;
};

TEST_F(gjNetworkTest, SendsTheSignedUrlAndHandsTheReplyToProcessorAndOutput)
{
    // The numbers differ, 5 for the processor and 9 for the output, so that the checks below would
    // show the two pointers swapped.
    ASSERT_EQ(Send("/users/?game_id=1&username=Rock%20Star", Data(5u), Data(9u)), GJ_OK);
    EXPECT_EQ(m_network->PendingCount(), 1);
    // Sending runs no callback itself; the output comes from a later update.
    EXPECT_TRUE(m_output.m_results.empty());
    ASSERT_TRUE(PumpUntilOutputs(1u));

    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_method, "GET");
    EXPECT_EQ(requests[0].m_path, "/users/");
    EXPECT_EQ(requests[0].m_query, "game_id=1&username=Rock%20Star");
    EXPECT_TRUE(requests[0].m_signatureValid);

    EXPECT_EQ(m_target.m_replies, std::vector<std::string>{"success:\"true\"\nid:\"1\"\n"});
    EXPECT_EQ(m_target.m_data, std::vector<void*>{Data(5u)});
    EXPECT_EQ(m_output.m_results, m_target.m_replies);
    EXPECT_EQ(m_output.m_data, std::vector<void*>{Data(9u)});
    EXPECT_EQ(m_network->PendingCount(), 0);
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(gjNetworkTest, SignatureIsTheMd5OfTheSentUrlAndTheKey)
{
    std::string reply;
    ASSERT_EQ(SendBlocking("/users/?game_id=1", &reply), GJ_OK);
    EXPECT_EQ(reply, "success:\"true\"\nid:\"1\"\n");
    EXPECT_TRUE(m_target.m_replies.empty());   // blocking callers run their processor themselves

    // A client with another key produces signatures that the stand-in rejects.
    auto other = MakeApi(0, std::string(), "fedcba9876543210fedcba9876543210");
    // The result is still GJ_OK because the transfer worked. The service's refusal shows only in
    // the text of the reply, which the next check searches.
    ASSERT_EQ(other->Network()->SendApiRequest("/users/?game_id=1", &reply, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr), GJ_OK);
    EXPECT_NE(reply.find("signature"), std::string::npos);

    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].m_signatureValid);
    EXPECT_FALSE(requests[1].m_signatureValid);
}

TEST_F(gjNetworkTest, AbsoluteRequestsKeepTheirRootButAreSigned)
{
    std::string reply;
    // The service records the path without /api/game/v1, so the absolute form and the short form
    // both appear as /users/ below.
    ASSERT_EQ(SendBlocking(m_service.Root() + "/api/game/v1/users/?game_id=2", &reply), GJ_OK);
    // "://" after the eighth character is part of an API path.
    ASSERT_EQ(SendBlocking("/users/?game_id=3&link=http://x", &reply), GJ_OK);

    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].m_path, "/users/");
    EXPECT_EQ(requests[0].m_query, "game_id=2");
    EXPECT_TRUE(requests[0].m_signatureValid);
    EXPECT_EQ(requests[1].m_path, "/users/");
    // In this request "://" starts at offset 27, whereas an absolute http address has it at offset
    // 4. The text is therefore taken as an API path and the link stays in the query.
    EXPECT_EQ(requests[1].m_query, "game_id=3&link=http://x");
    EXPECT_TRUE(requests[1].m_signatureValid);
}

TEST_F(gjNetworkTest, EqualPendingRequestsShareOneTransfer)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 200});
    // Only the output data differs between the two sends. It is not part of what makes requests
    // equal, so the second caller joins the first one's transfer.
    ASSERT_EQ(Send("/users/?game_id=1", nullptr, Data(1u)), GJ_OK);
    ASSERT_EQ(Send("/users/?game_id=1", nullptr, Data(2u)), GJ_OK);
    EXPECT_EQ(m_network->PendingCount(), 1);
    ASSERT_TRUE(PumpUntilOutputs(2u));

    EXPECT_EQ(m_service.Requests().size(), 1u);
    // A shared call runs its processor once and then serves its outputs in the order in which they
    // were sent.
    EXPECT_EQ(m_target.m_replies.size(), 1u);
    EXPECT_EQ(m_output.m_data, (std::vector<void*>{Data(1u), Data(2u)}));
}

// The same text with other processor data (a trophies fetch with another filter, a second
// submission) is another request: its caller must get the reply to its own.
TEST_F(gjNetworkTest, RequestsThatDifferInProcessorDataOrTargetAreNotShared)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 100});
    gjTestTarget otherTarget;
    // The second send differs from the first in its processor data and the third in its target, so
    // none may join another: two replies go to m_target and one to otherTarget.
    ASSERT_EQ(Send("/users/?game_id=1", Data(1u), Data(1u)), GJ_OK);
    ASSERT_EQ(Send("/users/?game_id=1", Data(2u), Data(2u)), GJ_OK);
    ASSERT_EQ(m_network->SendApiRequest("/users/?game_id=1", nullptr, &otherTarget, &gjTestTarget::Process, Data(1u), &m_output, &gjTextRecorder::Receive, Data(3u)), GJ_OK);
    EXPECT_EQ(m_network->PendingCount(), 3);
    ASSERT_TRUE(PumpUntilOutputs(3u));

    EXPECT_EQ(m_service.Requests().size(), 3u);
    EXPECT_EQ(m_target.m_data.size(), 2u);
    EXPECT_EQ(otherTarget.m_data, std::vector<void*>{Data(1u)});
}

TEST_F(gjNetworkTest, BlockingRequestsNeverJoinPendingOnes)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 100});
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    std::string reply;
    // The queued request with the same text is still pending here, as nothing has updated the
    // client since it was sent. The blocking one makes a transfer of its own, and the queued one
    // must still deliver its output afterwards.
    ASSERT_EQ(SendBlocking("/users/?game_id=1", &reply), GJ_OK);
    EXPECT_EQ(reply, "success:\"true\"\n");
    ASSERT_TRUE(PumpUntilOutputs(1u));
    EXPECT_EQ(m_service.Requests().size(), 2u);
}

TEST_F(gjNetworkTest, RepliesWithNulBytesAreKeptWhole)
{
    // The length is given because a plain C string would end at the first NUL, after 15
    // characters. The whole body is 15 + 2 + 4 + 1 = 22 bytes.
    const std::string body("success:\"true\"\n\0\0data\0", 22u);
    m_service.SetReply("/users/", body);
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    ASSERT_TRUE(PumpUntilOutputs(1u));
    EXPECT_EQ(m_output.m_results[0], body);

    std::string reply;
    ASSERT_EQ(SendBlocking("/users/?game_id=1", &reply), GJ_OK);
    EXPECT_EQ(reply, body);
}

TEST_F(gjNetworkTest, FailedTransfersReachTheProcessorButNoOutputUnlessItSucceeds)
{
    auto closed = MakeApi(0, ClosedRoot());
    m_target.m_result = GJ_API_FAILED;
    // A queued request is accepted even though its connection will fail, since the failure is only
    // known during the updates that Drain makes.
    ASSERT_EQ(closed->Network()->SendApiRequest("/users/?game_id=1&user_token=SECRET", nullptr, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr),
              GJ_OK);
    ASSERT_TRUE(Drain(closed.get()));

    // The processor runs with an empty reply, so that it can react to the failure. Its
    // GJ_API_FAILED result then keeps the output from being called.
    EXPECT_EQ(m_target.m_replies, std::vector<std::string>{""});
    EXPECT_TRUE(m_output.m_results.empty());
    EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"Network Error: sending non-blocking request failed </users/?game_id=1&user_token=>", "Network Error: Couldn't connect to server"}));

    // The error list keeps growing until it is cleared, and the check below compares it whole.
    ClearClientErrorList();
    // Old text in the string shows that a failed blocking request empties it rather than leaving
    // it as it was.
    std::string reply = "old";
    EXPECT_EQ(closed->Network()->SendApiRequest("/users/?game_id=1&user_token=SECRET&x=1", &reply, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr),
              GJ_API_FAILED);
    EXPECT_EQ(reply, "");
    // Only the token's value is cut from the logged request; the parameter after it, x=1, stays.
    EXPECT_EQ(LoggedMessages(), (std::vector<std::string>{"Network Error: sending direct request failed </users/?game_id=1&user_token=&x=1>", "Network Error: Couldn't connect to server"}));
}

TEST_F(gjNetworkTest, DroppedConnectionsAndTimeoutsFailTheTransfer)
{
    m_service.SetReply("/drop/", gjStandInService::Script{"", 0, gjStandInService::Action::Drop});
    m_service.SetReply("/hang/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    m_target.m_result = GJ_API_FAILED;
    ASSERT_EQ(Send("/drop/?game_id=1"), GJ_OK);
    // The dropped connection fails at once and the hanging one only at the transfer's time limit,
    // which fixes the order of the messages below.
    ASSERT_EQ(Send("/hang/?game_id=1"), GJ_OK);
    ASSERT_TRUE(Drain(m_api.get()));

    EXPECT_EQ(m_target.m_replies, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(m_output.m_results.empty());
    const auto messages = LoggedMessages();
    // Each failed transfer logs two lines, first the request and then libcurl's reason, so two
    // failures make four.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0], "Network Error: sending non-blocking request failed </drop/?game_id=1>");
    EXPECT_EQ(messages[1], "Network Error: Server returned nothing (no headers, no data)");
    EXPECT_EQ(messages[2], "Network Error: sending non-blocking request failed </hang/?game_id=1>");
    EXPECT_EQ(messages[3], "Network Error: Timeout was reached");
}

TEST_F(gjNetworkTest, PostSendsTheBodyAsTheDataFieldAndSignsOnlyTheUrl)
{
    m_service.SetReply("/data-store/set/", gjReplyBody({{"success", "true"}}));
    std::string reply;
    // The text is split at &POST: what precedes it is the URL, and what follows it is the body.
    ASSERT_EQ(SendBlocking("/data-store/set/?game_id=1&key=k&POSTsome body text", &reply), GJ_OK);

    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].m_method, "POST");
    EXPECT_EQ(requests[0].m_query, "game_id=1&key=k");
    EXPECT_TRUE(requests[0].m_signatureValid);
    EXPECT_NE(requests[0].m_body.find("name=\"data\""), std::string::npos);
    // In a multipart form a blank line ends a field's headers and a line break follows its value,
    // so this matches the body text exactly, with nothing added on either side.
    EXPECT_NE(requests[0].m_body.find("\r\n\r\nsome body text\r\n"), std::string::npos);
}

TEST_F(gjNetworkTest, PostReplacesAPendingRequestOfTheSameKey)
{
    // The queued reply serves the first request only; later ones get the reply set on the next
    // line.
    m_service.QueueReply("/data-store/set/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    m_service.SetReply("/data-store/set/", gjReplyBody({{"success", "true"}}));
    ASSERT_EQ(Send("/data-store/set/?game_id=1&key=k&POSTold", Data(1u), Data(1u)), GJ_OK);
    // The old request has to reach the service before it is replaced. Otherwise the hanging reply
    // would still be waiting there and the new request would receive it.
    ASSERT_TRUE(PumpUntilRequests(m_api.get(), 1u));
    ASSERT_EQ(Send("/data-store/set/?game_id=1&key=k&POSTnew", Data(2u), Data(2u)), GJ_OK);

    // The old call finished as cancelled, with nothing received, before the new one was sent.
    ASSERT_EQ(m_target.m_replies, std::vector<std::string>{""});
    EXPECT_EQ(m_network->PendingCount(), 1);
    ASSERT_TRUE(PumpUntilOutputs(2u));
    // The old caller gets its output too, because m_target returns GJ_OK even for the empty reply
    // of a cancelled call.
    EXPECT_EQ(m_output.m_data, (std::vector<void*>{Data(1u), Data(2u)}));
    EXPECT_EQ(m_target.m_replies.back(), "success:\"true\"\n");
}

// A stalled service must not hold a blocking POST for ever.
TEST_F(gjNetworkTest, BlockingPostHasATotalTimeLimit)
{
    m_service.SetReply("/data-store/set/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    const auto start = std::chrono::steady_clock::now();
    std::string reply;
    EXPECT_EQ(SendBlocking("/data-store/set/?game_id=1&key=k&POSTbody", &reply), GJ_API_FAILED);
    // Measured with the real clock, as the fixture's own clock stands still here. The extra 1000
    // ms allow for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(GJ_TEST_TRANSFER_MS + 1000));
    EXPECT_EQ(LoggedMessages().back(), "Network Error: Timeout was reached");
}

TEST_F(gjNetworkTest, CancelStopsTheTransferBeforeTheCallGoes)
{
    // The 300 ms delay leaves time to cancel after the request has arrived but before its reply is
    // sent.
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 300});
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    ASSERT_TRUE(PumpUntilRequests(m_api.get(), 1u));
    m_network->Cancel(m_network->FindPending("/users/?game_id=1"));
    EXPECT_EQ(m_network->PendingCount(), 0);
    // Cancelling finishes the call on the spot: processor and output each run once, with an empty
    // text, before Cancel returns.
    EXPECT_EQ(m_target.m_replies, std::vector<std::string>{""});
    EXPECT_EQ(m_output.m_results, std::vector<std::string>{""});

    // The reply still arrives at the socket; nothing may receive it any more.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) m_api->Update();
    EXPECT_EQ(m_target.m_replies.size(), 1u);
    // FindPending returns null when nothing matches, so its result can be passed to Cancel without
    // a check.
    m_network->Cancel(nullptr);
}

TEST_F(gjNetworkTest, FindPendingMatchesTheWholeKey)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 100});
    ASSERT_EQ(Send("/users/?game_id=1&POSTbody"), GJ_OK);
    // The key is the request text up to &POST, so the first lookup matches. A mere prefix of the
    // key does not, and neither does the full text with its body.
    EXPECT_NE(m_network->FindPending("/users/?game_id=1"), nullptr);
    EXPECT_EQ(m_network->FindPending("/users/?game_id="), nullptr);
    EXPECT_EQ(m_network->FindPending("/users/?game_id=1&POSTbody"), nullptr);
    // An empty request is refused at once and leaves the pending one alone.
    EXPECT_EQ(Send(""), GJ_BAD_ARGUMENT);
    EXPECT_EQ(m_network->PendingCount(), 1);
    ASSERT_TRUE(Drain(m_api.get()));
    EXPECT_TRUE(LoggedMessages().empty());
}

TEST_F(gjNetworkTest, UpdateReportsWhetherAnythingWasPending)
{
    EXPECT_EQ(m_network->Update(), 0);
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    // Keeps the result of the last update made in the loop, which is the one that finished the
    // call.
    int busy = 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(GJ_TEST_WAIT_LIMIT_MS);
    while (m_network->PendingCount() && std::chrono::steady_clock::now() < until) busy = m_network->Update();
    ASSERT_EQ(m_network->PendingCount(), 0);
    EXPECT_EQ(busy, 1);   // the update that finished the last call still reports work
    EXPECT_EQ(m_network->Update(), 0);
}

// libcurl's set-up waits for the first queued request, so a client that sends nothing never
// starts the TLS library; a blocking request and updates with nothing pending make no handle.
TEST_F(gjNetworkTest, TransferHandleIsMadeWithTheFirstQueuedRequest)
{
    EXPECT_FALSE(m_network->HasTransferHandle());
    std::string reply;
    ASSERT_EQ(SendBlocking("/users/?game_id=1", &reply), GJ_OK);
    EXPECT_EQ(m_network->Update(), 0);
    // With nothing pending there is nothing to wait for, and the wait must not create the handle
    // either.
    m_network->WaitFor(1);
    EXPECT_FALSE(m_network->HasTransferHandle());

    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    EXPECT_TRUE(m_network->HasTransferHandle());
    EXPECT_TRUE(PumpUntilOutputs(1u));
    EXPECT_EQ(m_output.m_results.size(), 1u);
}

namespace
{
// An output that sends further requests from inside the update that finished its own.
class gjResender
{
public:
    // Only the first call sends, so the second one, made for the request sent here, ends the chain
    // instead of looping for ever.
    void Receive(const std::string&, void* data)
    {
        ++m_calls;
        const std::string request = data ? "/users/?game_id=1" : "/users/?game_id=2";
        // Target and processor data are the same as in the test's own send, so with equal text
        // only the state of the finishing call can keep the two apart.
        if (m_calls == 1) m_sent = m_network->SendApiRequest(request, nullptr, m_target, &gjTestTarget::Process, nullptr, this, &gjResender::Receive, nullptr);
        // Overwritten on each call, so the test sees the value from the last one. It is 0 there
        // because the call being finished no longer counts as pending.
        m_pendingSeen = m_network->PendingCount();
    }
    gjNetwork* m_network = nullptr;
    gjTestTarget* m_target = nullptr;
    int m_calls = 0;
    int m_sent = -1;
    int m_pendingSeen = -1;
};
}

TEST_F(gjNetworkTest, OutputsMaySendNewRequestsFromInsideUpdate)
{
    const struct { const char* name; void* data; } cases[] = {
        {"another request", nullptr},
        {"the same request again", Data(1u)},   // must not join the call that is finishing
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Both rows use the same service, so its record is emptied to let each row count exactly
        // two requests.
        m_service.ClearRequests();
        // Lives for one row only, so both of its calls must have ended before the row does; the
        // pump below waits for them.
        gjResender resender;
        resender.m_network = m_network;
        resender.m_target = &m_target;
        ASSERT_EQ(m_network->SendApiRequest("/users/?game_id=1", nullptr, &m_target, &gjTestTarget::Process, nullptr, &resender, &gjResender::Receive, row.data), GJ_OK);
        ASSERT_TRUE(Pump(m_api.get(), [&] { return resender.m_calls == 2; }));
        EXPECT_EQ(resender.m_sent, GJ_OK);
        EXPECT_EQ(resender.m_pendingSeen, 0);
        EXPECT_EQ(m_service.Requests().size(), 2u);
        EXPECT_EQ(m_network->PendingCount(), 0);
    }
}

TEST_F(gjNetworkTest, DeletionDrainsThenKillsWhatIsLeft)
{
    m_service.SetReply("/quick/", gjReplyBody({{"success", "true"}}));
    m_service.SetReply("/hang/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    ASSERT_EQ(Send("/quick/?game_id=1", nullptr, Data(1u)), GJ_OK);
    ASSERT_EQ(Send("/hang/?game_id=1&user_token=SECRET", nullptr, Data(2u)), GJ_OK);
    // Once the quick call has delivered its output, the hanging one is all that deletion has left
    // to deal with.
    ASSERT_TRUE(PumpUntilOutputs(1u));

    // Each reading of the clock moves it on a second, so the drain's two seconds pass at once.
    m_step = 1;
    const auto start = std::chrono::steady_clock::now();
    m_api.reset();
    // Ending sooner than the transfer's own time limit shows that the drain's limit stopped the
    // hanging call.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(GJ_TEST_TRANSFER_MS));

    ASSERT_EQ(m_target.m_replies.size(), 2u);
    // The killed call still reaches its processor, with an empty reply.
    EXPECT_EQ(m_target.m_replies[1], "");
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Network Error: session had to be killed </hang/?game_id=1&user_token=>"});
}

TEST_F(gjNetworkTest, DeletionLetsPendingRequestsFinish)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 200});
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    // The fixture's clock does not move here, so the drain's limit cannot pass before the reply
    // arrives, 200 ms after the request. The output runs inside this reset.
    m_api.reset();
    EXPECT_EQ(m_output.m_results, std::vector<std::string>{"success:\"true\"\n"});
    EXPECT_TRUE(LoggedMessages().empty());
}

// The waits sleep on the transfers' sockets: a wait of half a second costs little processor time.
TEST_F(gjNetworkTest, WaitingYieldsTheProcessor)
{
    m_service.SetReply("/users/", gjStandInService::Script{gjReplyBody({{"success", "true"}}), 500});
    ASSERT_EQ(Send("/users/?game_id=1"), GJ_OK);
    const std::clock_t processorStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    // Despite the zero, this lasts until the transfer has ended, as the checks below show; the
    // fixture's clock stands still meanwhile.
    m_network->WaitFor(0);
    const double processorSeconds = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    EXPECT_EQ(m_network->PendingCount(), 0);
    EXPECT_GE(wallSeconds, 0.4);
    // A loop that polled without sleeping would use about as much processor time as wall time, so
    // staying under half of it shows that the wait sleeps.
    EXPECT_LT(processorSeconds, wallSeconds * 0.5);
}

TEST_F(gjNetworkTest, WaitForStopsWhenItsWholeSecondsHavePassed)
{
    m_service.SetReply("/hang/", gjStandInService::Script{"", 0, gjStandInService::Action::Hang});
    ASSERT_EQ(Send("/hang/?game_id=1"), GJ_OK);
    // Set only after sending, so that the readings counted below are those of WaitFor alone.
    m_step = 1;
    const std::int64_t before = m_now;
    m_network->WaitFor(2);
    // Running out of time ends the wait but not the call, which stays pending.
    EXPECT_EQ(m_network->PendingCount(), 1);
    // Read once at the start and once per round; the round that reads start + 3 ends it.
    EXPECT_EQ(m_now - before, 4);
}

TEST_F(gjNetworkTest, NothingIsSentWithoutAPrivateKey)
{
    auto keyless = MakeApi(0, std::string(), "");
    std::string reply;
    // Blocking and queued requests are both refused at the call itself, so the queued one never
    // becomes pending and runs no callback.
    EXPECT_EQ(keyless->Network()->SendApiRequest("/users/?game_id=1&user_token=SECRET", &reply, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr),
              GJ_NO_NETWORK);
    EXPECT_EQ(keyless->Network()->SendApiRequest("/users/?game_id=1", nullptr, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr), GJ_NO_NETWORK);
    EXPECT_EQ(keyless->Network()->PendingCount(), 0);
    EXPECT_EQ(keyless->SendLogin(true, "Rock Star", "token-1", false, nullptr), GJ_API_FAILED);
    EXPECT_FALSE(keyless->IsConnected());
    // Deleted before the checks, so that they also cover whatever deletion might send or log.
    keyless.reset();

    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_EQ(LoggedMessages().front(), "Network Error: no private key in this build, request not sent </users/?game_id=1&user_token=>");
    // One message for each refused request: the blocking one, the queued one and the login's.
    EXPECT_EQ(LoggedMessages().size(), 3u);
}

// Each transport's deletion must leave libcurl's process-wide set-up to the others.
TEST_F(gjNetworkTest, ClientsComeAndGoWithoutBreakingEachOther)
{
    // Each client is gone before the next is made, while the fixture's m_api lives on throughout
    // and has to work afterwards.
    for (int i = 0; i < 3; ++i) MakeApi().reset();
    auto second = MakeApi();
    second.reset();
    std::string reply;
    EXPECT_EQ(SendBlocking("/users/?game_id=1", &reply), GJ_OK);
    EXPECT_EQ(reply, "success:\"true\"\nid:\"1\"\n");
}

TEST_F(gjNetworkTest, PlainHttpIsOnlyForTheLoopback)
{
    // The root is parsed: a user part hides the real host behind a loopback-looking prefix.
    const char* roots[] = {"http://example.invalid",       "http://127.0.0.1.example.invalid", "ftp://127.0.0.1",          "http://127.0.0.1:1@example.invalid",
                           "http://localhost@example.invalid", "http://[::1]@example.invalid", "http://127.0.0.1:80x",      "https://user@example.invalid",
                           "http://[::1].example.invalid"};
    for (const char* root : roots)
    {
        SCOPED_TRACE(root);
        ClearClientErrorList();
        auto remote = MakeApi(0, root);
        std::string reply;
        EXPECT_EQ(remote->Network()->SendApiRequest("/users/?game_id=1", &reply, &m_target, &gjTestTarget::Process, nullptr, &m_output, &gjTextRecorder::Receive, nullptr), GJ_NO_NETWORK);
        EXPECT_EQ(LoggedMessages(), std::vector<std::string>{"Network Error: request refused without HTTPS </users/?game_id=1>"});
    }
}
