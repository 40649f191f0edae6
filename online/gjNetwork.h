// The transport of the online client: signed requests to the service over libcurl, either run at
// once (blocking) or queued as pending calls that finish inside Update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "online/gjResult.h"
#include "online/gjSettings.h"

class gjAPI;
struct curl_mime;

// Time limits of one transfer, in milliseconds.
constexpr long GJ_CONNECT_TIMEOUT_MS = 3000;
constexpr long GJ_TRANSFER_TIMEOUT_MS = 10000;
// How long the transport's deletion lets pending requests finish, in whole seconds.
constexpr int GJ_DRAIN_SECONDS = 2;
// How long a waiting loop sleeps on the transfers' sockets between two updates.
constexpr int GJ_POLL_WAIT_MS = 10;

// Where the client sends its requests, the transfers' time limits, and the clock that times the
// session pings and the waiting loops. The game keeps the defaults; tests point the client at a
// stand-in service on the loopback, shorten the limits and drive the clock themselves.
struct gjConnection
{
    // Scheme and host; the web API lives below it at "/api/game/v1". Plain HTTP is accepted only
    // for the loopback, since the user token travels in the request URLs.
    std::string m_serviceRoot = GJ_SERVICE_ROOT;
    long m_connectTimeoutMs = GJ_CONNECT_TIMEOUT_MS;
    long m_transferTimeoutMs = GJ_TRANSFER_TIMEOUT_MS;
    // Whole seconds since the epoch; empty: the wall clock.
    std::function<std::int64_t()> m_clock;
};

// The request's path without its query, fit for any log line.
std::string RequestPath(const std::string& request);
// A processor result that means the reply could not be used (refused, garbage, cut short).
inline bool IsUnusableReply(int result)
{
    return result == GJ_API_FAILED || result == GJ_BAD_ARGUMENT;
}
// Logs a reply that arrived but could not be used, with the request's path and HTTP status.
void LogUnusableReply(const std::string& request, long httpStatus);

class gjNetwork final
{
public:
    // The output of a non-blocking request: called with the processor's result.
    template <typename T>
    class sOutput
    {
    public:
        virtual ~sOutput() = default;
        virtual void Execute(const T& result) = 0;
    };

    // An output bound to a member function of an object, with a data pointer handed back to it.
    template <typename O, typename T>
    class sOutputSpecific final : public sOutput<T>
    {
    public:
        using Member = void (O::*)(const T&, void*);

        sOutputSpecific(O* object, Member member, void* data)
        : m_object(object)
        , m_member(member)
        , m_data(data)
        {
        }
        void Execute(const T& result) override { (m_object->*m_member)(result, m_data); }

    private:
        O* m_object;
        Member m_member;
        void* m_data;
    };

    // None without an object or member: such a request is sent, and nobody is told the result.
    template <typename T, typename O>
    static std::unique_ptr<sOutput<T>> MakeOutput(O* object, void (O::*member)(const T&, void*), void* data)
    {
        if (!object || !member) return nullptr;
        return std::make_unique<sOutputSpecific<O, T>>(object, member, data);
    }

    // One pending non-blocking request. The key is the request text without its POST body.
    class gjCall
    {
    public:
        explicit gjCall(std::string key);
        virtual ~gjCall();

        gjCall(const gjCall&) = delete;
        gjCall& operator=(const gjCall&) = delete;

        // Runs the reply processor on what arrived (also after a failed or cancelled transfer)
        // and, only when it returns GJ_OK, every output in the order they were added.
        virtual void Finish(bool transferOk) = 0;
        virtual bool IsFor(const void* target) const = 0;

        const std::string& GetKey() const { return m_key; }

    protected:
        // The transfer appends to it; kept whole, NUL bytes included.
        std::string m_reply;
        // The answer's HTTP status; 0 when the transfer failed.
        long m_httpStatus;

    private:
        friend class gjNetwork;

        void* m_easyHandle;
        curl_mime* m_form;
        std::string m_key;
    };

    // A pending call for the interface P whose processor turns the reply into a result T.
    template <typename P, typename T>
    class gjCallTemplate : public gjCall
    {
    public:
        using Processor = int (P::*)(const std::string&, void*, T*);

        gjCallTemplate(std::string key, P* target, Processor processor, void* processorData)
        : gjCall(std::move(key))
        , m_target(target)
        , m_processor(processor)
        , m_processorData(processorData)
        {
            m_outputs.reserve(4u);
        }

        void AddOutput(std::unique_ptr<sOutput<T>> output)
        {
            if (output) m_outputs.push_back(std::move(output));
        }
        // A request that another caller may share: same target, processor and processor data.
        bool IsSameRequest(const P* target, Processor processor, const void* processorData) const
        {
            return m_target == target && m_processor == processor && m_processorData == processorData;
        }
        bool IsFor(const void* target) const override { return m_target == target; }

    protected:
        P* m_target;
        Processor m_processor;
        void* m_processorData;
        std::vector<std::unique_ptr<sOutput<T>>> m_outputs;
    };

    template <typename P, typename T>
    class gjCallRequest final : public gjCallTemplate<P, T>
    {
    public:
        using gjCallTemplate<P, T>::gjCallTemplate;

        void Finish(bool transferOk) override;
    };

    gjNetwork(gjAPI* api, gjConnection connection);
    ~gjNetwork();

    gjNetwork(const gjNetwork&) = delete;
    gjNetwork& operator=(const gjNetwork&) = delete;

    // Sends an API path with its query ("/users/?game_id=..."), optionally followed by "&POST"
    // and a body. With a reply text the request is blocking: the transfer runs now and the reply
    // receives what arrived; the caller runs its processor itself. Without, it is queued: the
    // processor runs on the target inside a later Update, and the output only when the
    // processor returns GJ_OK. A GET equal to a pending one (same text, target, processor and
    // processor data) shares its transfer; a POST replaces a pending one of the same key.
    // GJ_OK sent; GJ_BAD_ARGUMENT empty request; GJ_API_FAILED blocking transfer failed;
    // GJ_NO_NETWORK nothing could be sent (no transfer handle, no private key, no HTTPS).
    template <typename P, typename T, typename O>
    int SendApiRequest(const std::string& request, std::string* reply, P* target, int (P::*processor)(const std::string&, void*, T*), void* processorData,
                       O* object, void (O::*member)(const T&, void*), void* outputData)
    {
        return SendApiRequest<P, T>(request, reply, target, processor, processorData, MakeOutput<T>(object, member, outputData));
    }
    template <typename P, typename T>
    int SendApiRequest(const std::string& request, std::string* reply, P* target, int (P::*processor)(const std::string&, void*, T*), void* processorData,
                       std::unique_ptr<sOutput<T>> output);

    // The common form of the interfaces' requests: a failed send is GJ_API_FAILED; blocking,
    // the processor's result on the reply with the out; non-blocking, GJ_OK.
    template <typename P, typename T>
    int SendAndProcess(const std::string& request, bool blocking, P* target, int (P::*processor)(const std::string&, void*, T*), void* processorData, T* out,
                       std::unique_ptr<sOutput<T>> output)
    {
        std::string reply;
        if (SendApiRequest<P, T>(request, blocking ? &reply : nullptr, target, processor, processorData, std::move(output)) != GJ_OK) return GJ_API_FAILED;
        if (!blocking) return GJ_OK;
        const int result = (target->*processor)(reply, processorData, out);
        if (IsUnusableReply(result)) LogUnusableReply(request, m_lastHttpStatus);
        return result;
    }

    // Advances every transfer and finishes the ended ones; their outputs run inside. 0 when
    // nothing was pending on entry, else 1 (a busy flag, not a result code).
    int Update();
    // Updates until nothing is pending or the whole-second clock has passed start + seconds
    // (0: no limit), sleeping on the transfers' sockets in between.
    void WaitFor(int seconds);
    // Drains for GJ_DRAIN_SECONDS, then cancels what is left; later requests are refused. Called
    // by the client's deletion while every part of it still exists, since outputs run here.
    void Shutdown();

    // The first pending call with exactly this key, or none.
    gjCall* FindPending(const std::string& key) const;
    int PendingCount() const { return static_cast<int>(m_calls.size()); }
    // Finishes a pending call as failed and deletes it; a call that is not pending is ignored.
    void Cancel(gjCall* call);
    // Cancels every pending call whose target is this object, before the object goes away.
    void CancelTarget(const void* target);

    std::int64_t Now() const;
    // The HTTP status of the last blocking transfer; 0 when it failed.
    long LastHttpStatus() const { return m_lastHttpStatus; }
    const std::string& ServiceRoot() const { return m_connection.m_serviceRoot; }
    // Whether libcurl's transfer handle exists: it is made with the first request queued, so a
    // session that sends nothing never sets libcurl (and its TLS library) up.
    bool HasTransferHandle() const { return m_multiHandle != nullptr; }

private:
    // Creates and configures the transfer of a request; logs and returns GJ_NO_NETWORK when none
    // can be made. The reply receives the transfer's bytes.
    int PrepareTransfer(const std::string& request, const std::string& key, std::string* reply, void** easyHandle, curl_mime** form);
    int SendBlockingRequest(const std::string& request, const std::string& key, std::string* reply);
    int StartCall(const std::string& request, std::unique_ptr<gjCall> call);
    static std::string RequestKey(const std::string& request);
    // Reads the answer's status and logs one that is not a success, naming the path only.
    static long ReadHttpStatus(void* easy, const std::string& key);

    void* m_multiHandle;   // none until the first queued request
    int m_running;   // written by the multi handle's perform step
    std::vector<std::unique_ptr<gjCall>> m_calls;   // in order of sending
    gjAPI* m_api;
    gjConnection m_connection;
    bool m_closed;   // set by Shutdown once the drain is over
    long m_lastHttpStatus;
};

// The write callback of every transfer: appends all size x count bytes to the reply text.
std::size_t AppendResponse(char* data, std::size_t size, std::size_t count, void* reply);
// A write callback into an open std::FILE; returns the items written. Nothing installs it.
std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* file);

// The request text with the values of its "user_token" parameters removed, fit for a log line.
std::string RemoveUserToken(const std::string& request);

template <typename P, typename T>
void gjNetwork::gjCallRequest<P, T>::Finish(bool transferOk)
{
    // The transfer's success is not consulted: the processor sees what arrived, usually nothing
    // after a failure, and reports its own failure.
    // Locals rather than "this->m_target->*this->m_processor": GCC 12's UBSan misreads that
    // form as a member access through a null pointer.
    T result{};
    P* target = this->m_target;
    const auto processor = this->m_processor;
    const int processed = (target->*processor)(this->m_reply, this->m_processorData, &result);
    // A failed transfer has been logged already; a reply that arrived and is of no use is
    // named here, with its status, so a server error or garbage can be told apart.
    if (transferOk && IsUnusableReply(processed)) LogUnusableReply(this->GetKey(), this->m_httpStatus);
    if (processed != GJ_OK) return;

    // Outputs may send requests, but none joins this call: it left the pending list already.
    for (std::size_t i = 0u; i < this->m_outputs.size(); ++i) this->m_outputs[i]->Execute(result);
}

template <typename P, typename T>
int gjNetwork::SendApiRequest(const std::string& request, std::string* reply, P* target, int (P::*processor)(const std::string&, void*, T*), void* processorData,
                              std::unique_ptr<sOutput<T>> output)
{
    if (request.empty()) return GJ_BAD_ARGUMENT;

    const std::string key = RequestKey(request);
    if (reply) return SendBlockingRequest(request, key, reply);

    if (key.size() != request.size())
    {
        Cancel(FindPending(key));
    }
    else
    {
        for (const auto& pending : m_calls)
        {
            auto* same = dynamic_cast<gjCallTemplate<P, T>*>(pending.get());
            if (same && same->GetKey() == key && same->IsSameRequest(target, processor, processorData))
            {
                same->AddOutput(std::move(output));
                return GJ_OK;
            }
        }
    }

    auto call = std::make_unique<gjCallRequest<P, T>>(key, target, processor, processorData);
    call->AddOutput(std::move(output));
    return StartCall(request, std::move(call));
}
