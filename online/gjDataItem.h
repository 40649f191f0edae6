// One item of a data store of the service, global or the logged-in user's.
#pragma once

#include <cstddef>
#include <string>

#include "online/gjRecord.h"

// Data-store modes.
constexpr int GJ_STORE_GLOBAL = 0;
constexpr int GJ_STORE_USER = 1;

class gjDataItem final
{
public:
    // The key from "key"; data and pending data start empty, with no binary buffer.
    gjDataItem(const gjRecord& item, int mode);

    // The processors of the item requests; no request of the game uses them yet.
    // Processor data: the pending text that the set request carried, or none.
    int ProcessSet(const std::string& reply, void* processorData, gjDataItem** out);
    int ProcessGetText(const std::string& reply, void* processorData, std::string* out);
    // Processor data: the binary buffer's size in bytes, as an integer in the pointer. The data
    // part is decoded into the buffer set with SetBinaryBuffer, when there is one.
    int ProcessGetBinary(const std::string& reply, void* processorData, void** out);
    int ProcessRemove(const std::string& reply, void* processorData, gjDataItem** out);

    const std::string& GetKey() const { return m_key; }
    const std::string& GetData() const { return m_data; }
    int GetMode() const { return m_mode; }
    const std::string& GetPendingData() const { return m_pendingData; }
    void* GetBinaryBuffer() const { return m_binaryBuffer; }

    void SetPendingData(const std::string& data) { m_pendingData = data; }
    // Borrowed: the caller keeps the buffer alive while a binary read can arrive.
    void SetBinaryBuffer(void* buffer) { m_binaryBuffer = buffer; }

private:
    std::string m_key;
    std::string m_data;
    int m_mode;
    std::string m_pendingData;
    void* m_binaryBuffer;
};
