// The two reply formats of the service: key-value lines and the status dump.
#pragma once

#include <string>
#include <vector>

#include "online/gjRecord.h"

// Appends the items of a key-value reply to the list. GJ_OK; GJ_BAD_ARGUMENT when nothing could
// be parsed (the list then holds one empty item); GJ_API_FAILED when the first item's "success"
// is not "true". The list is filled in every case, so callers may read its first item.
int ParseKeyValueLines(const std::string& reply, std::vector<gjRecord>* output);

// The first item of a refusal because of the request signature (the build's private key).
bool IsSignatureRefusal(const gjRecord& first);

// As ParseKeyValueLines, with GJ_BAD_ARGUMENT for a missing list.
int ParseKeyValueReply(const std::string& reply, std::vector<gjRecord>* output);

// The first step of a reply processor: GJ_OK with the items, or GJ_API_FAILED after logging the
// processor's own failure line as well.
int ParseProcessorReply(const std::string& reply, std::vector<gjRecord>* output, const char* failure);

// A status line ended by "\r" and one more character, or by a lone "\n", then the data, which the output receives as it
// is. GJ_OK for the status "SUCCESS", GJ_API_FAILED for any other, GJ_BAD_ARGUMENT without output.
int ParseStatusDump(const std::string& reply, std::string* output);
