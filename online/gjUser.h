// One user record of the service, as the client's user cache holds it.
#pragma once

#include <string>

#include "online/gjRecord.h"

class gjAPI;

class gjUser final
{
public:
    // Fields from the reply keys; missing keys give empty texts and the id 0.
    gjUser(const gjRecord& item, gjAPI* api);
    gjUser(const gjUser&) = default;
    gjUser& operator=(const gjUser&) = default;

    // Rebuilds the record from a user reply and hands it to the output. Nothing calls it.
    int ProcessUpdate(const std::string& reply, void* processorData, gjUser** output);

    int GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetType() const { return m_type; }
    const std::string& GetAvatarUrl() const { return m_avatarUrl; }
    const std::string& GetSignedUp() const { return m_signedUp; }
    const std::string& GetLastLoggedIn() const { return m_lastLoggedIn; }
    const std::string& GetStatus() const { return m_status; }
    const std::string& GetDeveloperName() const { return m_developerName; }
    const std::string& GetDeveloperWebsite() const { return m_developerWebsite; }
    const std::string& GetDeveloperDescription() const { return m_developerDescription; }

private:
    int m_id;
    std::string m_name;
    std::string m_type;
    std::string m_avatarUrl;
    std::string m_signedUp;
    std::string m_lastLoggedIn;
    std::string m_status;
    std::string m_developerName;
    std::string m_developerWebsite;
    std::string m_developerDescription;
    gjAPI* m_api;
};
