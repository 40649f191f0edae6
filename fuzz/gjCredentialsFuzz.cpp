// Fuzzes the credentials file reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/gjFuzzSupport.h"
#include "online/gjFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    gjFuzzEnterScratchFolder();

    std::string name, token;
    ParseCredentials(std::string_view(reinterpret_cast<const char*>(data), size), &name, &token);
    for (const std::string* field : {&name, &token})
    {
        if (field->size() > GJ_CREDENTIAL_LENGTH || field->find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }

    // The file reader must agree with the parser on the same bytes.
    gjFuzzWriteFile("credentials.txt", data, size);
    std::string fileName, fileToken;
    ReadCredentialsFile(&fileName, &fileToken, "credentials.txt");
    if (fileName != name || fileToken != token) __builtin_trap();
    return 0;
}
