// Data-store items and the processors of their requests.
#include "online/gjDataItem.h"

#include <cstdint>
#include <vector>

#include "online/gjBase64.h"
#include "online/gjErrorLog.h"
#include "online/gjReply.h"
#include "online/gjResult.h"

namespace
{
// Shared by the two read processors; set and remove pass the same message to ParseProcessorReply
// instead.
int LogItemFailure()
{
    LogClientError("API Error: could not parse data store item");
    return GJ_API_FAILED;
}
}

gjDataItem::gjDataItem(const gjRecord& item, int mode)
: m_key(item.Get("key"))
, m_mode(mode)
, m_binaryBuffer(nullptr)
{
}

int gjDataItem::ProcessSet(const std::string& reply, void* processorData, gjDataItem** out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse data store item") != GJ_OK) return GJ_API_FAILED;

    // The pending text becomes the item's data only after the reply has parsed, so a failed set
    // leaves both as they were. The string is emptied through the pointer and must therefore still
    // exist when the reply is processed.
    if (std::string* pending = static_cast<std::string*>(processorData))
    {
        m_data = *pending;
        pending->clear();
    }
    if (out) *out = this;
    return GJ_OK;
}

int gjDataItem::ProcessGetText(const std::string& reply, void*, std::string* out)
{
    std::string data;
    // Parsed into a local string, so that a failed read keeps the item's earlier data.
    if (ParseStatusDump(reply, &data) != GJ_OK) return LogItemFailure();

    m_data = data;
    if (out) *out = m_data;
    return GJ_OK;
}

int gjDataItem::ProcessGetBinary(const std::string& reply, void* processorData, void** out)
{
    std::string data;
    if (ParseStatusDump(reply, &data) != GJ_OK) return LogItemFailure();

    m_data = data;
    // The item's data stays the encoded text; only the buffer gets the bytes. The size in the
    // processor data is the sole limit on what is written, so it must not exceed the real buffer.
    if (m_binaryBuffer) Base64Decode(m_data, static_cast<std::uint8_t*>(m_binaryBuffer), reinterpret_cast<std::uintptr_t>(processorData));
    if (out) *out = m_binaryBuffer;
    return GJ_OK;
}

int gjDataItem::ProcessRemove(const std::string& reply, void*, gjDataItem** out)
{
    std::vector<gjRecord> items;
    if (ParseProcessorReply(reply, &items, "API Error: could not parse data store item") != GJ_OK) return GJ_API_FAILED;

    if (out) *out = this;
    return GJ_OK;
}
