// Parsers of the service's replies. Replies come from outside: any byte sequence, NUL bytes and
// lines that end early included, must come out as records or a failure code, never a crash.
#include "online/gjReply.h"

#include <string_view>

#include "online/gjErrorLog.h"
#include "online/gjResult.h"
#include "online/gjText.h"

namespace
{
// A line is a key, a colon and a quoted value: the value starts two characters behind the colon
// and drops the line's last character. Lines too short for that give the empty value.
void SplitLine(const std::string& line, std::string* key, std::string* value)
{
    const std::size_t colon = line.find(':');
    // A line without a colon counts its colon at -1: the whole line is the key.
    const std::size_t valueStart = (colon == std::string::npos) ? 1u : colon + 2u;
    *key = line.substr(0u, colon);
    value->clear();
    if (valueStart >= line.size()) return;

    // The service escapes a quote and a backslash inside a value with a backslash.
    const std::string_view quoted = std::string_view(line).substr(valueStart, line.size() - 1u - valueStart);
    for (std::size_t i = 0u; i < quoted.size(); ++i)
    {
        if (quoted[i] == '\\' && i + 1u < quoted.size() && (quoted[i + 1u] == '"' || quoted[i + 1u] == '\\')) ++i;
        *value += quoted[i];
    }
}
}

int ParseKeyValueLines(const std::string& reply, std::vector<gjRecord>* output)
{
    if (!output) return GJ_BAD_ARGUMENT;
    const std::size_t firstItem = output->size();

    gjRecord current;
    std::string line, key, value;
    std::size_t start = 0u;
    while (start < reply.size())
    {
        std::size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        line.assign(reply, start, end - start);
        start = end + 1u;

        TrimText(&line);
        if (line.empty()) continue;

        SplitLine(line, &key, &value);
        if (current.Has(key))
        {
            output->push_back(current);
            current.Clear();
        }
        current.Add(key, value);
    }
    if (!current.IsEmpty()) output->push_back(std::move(current));

    if (output->size() == firstItem)
    {
        output->emplace_back();
        LogClientError("API Error: string parsing failed");
        return GJ_BAD_ARGUMENT;
    }

    gjRecord& first = (*output)[firstItem];
    if (first["success"] != "true")
    {
        LogClientError("API Error: request was unsuccessful");
        LogClientError("API Error: " + first["message"]);
        // A refused signature is the build's fault (its private key), never the player's.
        if (IsSignatureRefusal(first)) LogClientError("API Error: the service refused the request signature; the build's private key does not match the game");
        return GJ_API_FAILED;
    }
    return GJ_OK;
}

bool IsSignatureRefusal(const gjRecord& first)
{
    return first.Get("success") == "false" && first.Get("message").find("signature") != std::string::npos;
}

int ParseKeyValueReply(const std::string& reply, std::vector<gjRecord>* output)
{
    if (!output) return GJ_BAD_ARGUMENT;
    return ParseKeyValueLines(reply, output);
}

int ParseProcessorReply(const std::string& reply, std::vector<gjRecord>* output, const char* failure)
{
    if (ParseKeyValueReply(reply, output) == GJ_OK) return GJ_OK;
    LogClientError(failure);
    return GJ_API_FAILED;
}

int ParseStatusDump(const std::string& reply, std::string* output)
{
    if (!output) return GJ_BAD_ARGUMENT;

    // The status line ends in a carriage return and a line feed, or in a line feed alone.
    const std::size_t statusLength = reply.find_first_of("\r\n");
    const std::string_view status = std::string_view(reply).substr(0u, statusLength);
    // A carriage return is followed by one more character (the line feed); a line feed alone
    // ends the status by itself.
    std::size_t dataStart = reply.size();
    if (statusLength != std::string::npos) dataStart = statusLength + ((reply[statusLength] == '\r') ? 2u : 1u);
    *output = (dataStart < reply.size()) ? reply.substr(dataStart) : std::string();

    if (status != "SUCCESS")
    {
        LogClientError("API Error: request was unsuccessful");
        LogClientError("API Error: " + *output);
        return GJ_API_FAILED;
    }
    return GJ_OK;
}
