// The stateful test service: each answer is computed from the request's parameters and the
// model's state under one lock, so the game's concurrent requests see one order of events.
#include "tests/online/gjTestServiceModel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// The game's trophies, in the order the service lists them.
constexpr int TROPHY_IDS[] = {4635, 4636, 4637, 4638, 4665, 4666, 4667, 4671, 8325, 8326, 8327, 8328, 8329, 8330, 8331};

// A wrong name and a wrong token get the same message, since IsUser compares the pair as a whole.
constexpr const char* NO_USER = "No such user with the credentials passed in could be found.";

std::string Ok()
{
    return gjReplyBody({{"success", "true"}});
}

// A refusal is still an answer: Answer counts it under its path and returns true, and the reply
// text alone tells the client that it failed.
std::string Refused(const std::string& message)
{
    return gjReplyBody({{"success", "false"}, {"message", message}});
}

// A missing parameter and an empty one both give an empty text, so callers treat them alike.
std::string Parameter(const std::map<std::string, std::string>& parameters, const std::string& name)
{
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

// A whole decimal number, or the fallback.
int Number(const std::string& text, int fallback)
{
    // Needed before strtol: on an empty text the end check below would pass and give 0 instead of
    // the fallback.
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "12abc" stops at the 'a' and gives the fallback. strtol itself takes a sign and leading
    // blanks, so " 5" gives 5; AddScoreReply has its own stricter check.
    return (*end == '\0') ? static_cast<int>(value) : fallback;
}

// Through a temporary file, so a reader never sees half of it.
bool WriteTextFile(const std::string& path, const std::string& text)
{
    // The name is the same for each write to a path, so two writers must not overlap; the model's
    // callers hold m_lock for that.
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Also catches a failed open, as the stream then stays in its failed state. The previous
        // state file is left as it was.
        if (!file.flush()) return false;
    }
    // The block above has closed the file by now, so the rename puts a complete text in place of
    // the old one.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The state file's fields hold no tabs or line ends.
std::string Field(std::string text)
{
    // One blank for each replaced character: "a\tb" becomes "a b", and the line keeps its number
    // of columns.
    std::replace_if(
        text.begin(), text.end(), [](char character)
        { return character == '\t' || character == '\n' || character == '\r'; },
        ' ');
    return text;
}
}

// Splits at '&' and at the first '=' before decoding, so escaped separators stay inside their
// value: "guest=Guest%20%26%20Co" gives "Guest & Co". Of a repeated name the last value stays.
std::map<std::string, std::string> gjDecodeQuery(const std::string& query)
{
    const auto decode = [](const std::string& text)
    {
        std::string decoded;
        for (std::size_t i = 0u; i < text.size(); ++i)
        {
            // Both digits must lie inside the text, so "%4" at the end or "%zz" is copied as it
            // stands. The casts are needed because isxdigit is undefined for negative values.
            if (text[i] == '%' && i + 2u < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1u])) && std::isxdigit(static_cast<unsigned char>(text[i + 2u])))
            {
                decoded += static_cast<char>(std::strtol(text.substr(i + 1u, 2u).c_str(), nullptr, 16));
                // The loop's own step passes the percent sign, this one the two digits. Decoded
                // text is not decoded again: "%2541" gives "%41".
                i += 2u;
            }
            else
            {
                decoded += (text[i] == '+') ? ' ' : text[i];
            }
        }
        return decoded;
    };

    std::map<std::string, std::string> parameters;
    std::size_t start = 0u;
    // A start equal to the size is still allowed: after "a=1&" it finds one empty pair, which is
    // skipped, and the next start of size + 1 ends the loop.
    while (start <= query.size())
    {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty())
        {
            const std::size_t equals = pair.find('=');
            // Without '=' the whole pair is the name and the value is empty. Further '=' belong to
            // the value: "a=b=c" gives "b=c".
            parameters[decode(pair.substr(0u, equals))] = (equals == std::string::npos) ? std::string() : decode(pair.substr(equals + 1u));
        }
        start = end + 1u;
    }
    return parameters;
}

gjTestServiceModel::gjTestServiceModel(std::string userName, std::string userToken, std::string statePath)
    : m_userName(std::move(userName))
    , m_userToken(std::move(userToken))
    , m_statePath(std::move(statePath))
{
}

// Works on decoded values, so "t%2Bk%201" in the query matches the token "t+k 1". It needs no lock
// for itself, as the name and the token do not change after construction.
bool gjTestServiceModel::IsUser(const Parameters& parameters) const
{
    return Parameter(parameters, "username") == m_userName && Parameter(parameters, "user_token") == m_userToken;
}

// Runs one request from lookup to state file. The reply is built first, then the path is counted,
// then the file is written, so the file already shows a request when its client gets the answer.
bool gjTestServiceModel::Answer(const gjStandInService::Request& request, gjStandInService::Script* script)
{
    const Parameters parameters = gjDecodeQuery(request.m_query);
    const std::string& path = request.m_path;

    // The mutex is not recursive: code reached from here must use ScoresLocked and
    // StateTextLocked, as Scores, StateText and WriteState would lock it a second time.
    std::lock_guard<std::mutex> guard(m_lock);
    std::string body;
    // Checked before the path, so a request without a game ID is refused and counted even at a
    // path the model does not know.
    if (Parameter(parameters, "game_id").empty())
    {
        body = Refused("You must enter a game ID.");
    }
    else if (path == "/users/auth/")
    {
        body = IsUser(parameters) ? Ok() : Refused(NO_USER);
    }
    else if (path == "/sessions/open/" || path == "/sessions/ping/" || path == "/sessions/close/")
    {
        // Sessions keep no state here: a ping or a close is accepted without an earlier open.
        body = IsUser(parameters) ? Ok() : Refused(NO_USER);
    }
    else if (path == "/users/")
    {
        // The name or the number is enough, with no token. The fallback 0 differs from USER_ID, so
        // a missing number matches nobody.
        const bool known = Parameter(parameters, "username") == m_userName || Number(Parameter(parameters, "user_id"), 0) == USER_ID;
        body = known ? gjReplyBody({{"success", "true"}, {"id", std::to_string(USER_ID)}, {"type", "User"}, {"username", m_userName}, {"status", "Active"}})
                     : Refused("No such user could be found.");
    }
    else if (path == "/data-store/get-keys/")
    {
        body = Ok();
    }
    else if (path == "/trophies/")
    {
        body = TrophiesReply(parameters);
    }
    else if (path == "/trophies/add-achieved/")
    {
        body = AwardReply(parameters);
    }
    else if (path == "/scores/tables/")
    {
        // The success line is written by hand because the two tables are separate records joined
        // into one body.
        body = "success:\"true\"\n" + gjReplyBody({{"id", std::to_string(TABLE_POINTS)}, {"name", "Points"}, {"description", "The most points"}, {"primary", "true"}}) +
               gjReplyBody({{"id", std::to_string(TABLE_TIME)}, {"name", "Time"}, {"description", "The longest dance"}, {"primary", "false"}});
    }
    else if (path == "/scores/")
    {
        body = ScoresReply(parameters);
    }
    else if (path == "/scores/add/")
    {
        body = AddScoreReply(parameters);
    }
    else
    {
        // Leaves the script, the counts and the state file untouched.
        return false;
    }
    ++m_answered[path];

    // Written after every answer, so a script can follow the requests as they come.
    if (!m_statePath.empty())
    {
        // Under the lock: answers on other connections write the same temporary file.
        WriteTextFile(m_statePath, StateTextLocked({"final\tno"}));
    }
    *script = gjStandInService::Script{body};
    return true;
}

// Walks TROPHY_IDS rather than m_achieved, so the listing keeps its fixed order whatever was won
// first. Runs under the lock that Answer holds.
std::string gjTestServiceModel::TrophiesReply(const Parameters& parameters) const
{
    if (!IsUser(parameters)) return Refused(NO_USER);
    const std::string wanted = Parameter(parameters, "achieved");
    std::string body = "success:\"true\"\n";
    for (const int id : TROPHY_IDS)
    {
        const bool achieved = m_achieved.count(id) != 0u;
        // "true" keeps the won trophies, "false" the others; a missing or different value filters
        // nothing.
        if ((wanted == "true" && !achieved) || (wanted == "false" && achieved)) continue;
        const std::string text = std::to_string(id);
        body += gjReplyBody({{"id", text}, {"title", "Trophy " + text}, {"description", "The test service's trophy number " + text}, {"difficulty", "Bronze"}, {"image_url", "http://127.0.0.1/img/trophy-bronze-1.jpg"}, {"achieved", achieved ? "just now" : "false"}});
    }
    return body;
}

std::string gjTestServiceModel::AwardReply(const Parameters& parameters)
{
    if (!IsUser(parameters)) return Refused(NO_USER);
    // The fallback 0 is not in TROPHY_IDS, so a missing or malformed number ends in the refusal
    // below.
    const int id = Number(Parameter(parameters, "trophy_id"), 0);
    if (std::find(std::begin(TROPHY_IDS), std::end(TROPHY_IDS), id) == std::end(TROPHY_IDS)) return Refused("Incorrect trophy ID.");
    // The insert both tests and marks: its second value is false when the trophy was already
    // there, and the set is then unchanged.
    if (!m_achieved.insert(id).second) return Refused("The user already has this trophy.");
    return Ok();
}

std::string gjTestServiceModel::ScoresReply(const Parameters& parameters) const
{
    const int table = Number(Parameter(parameters, "table_id"), TABLE_POINTS);
    if (table != TABLE_POINTS && table != TABLE_TIME) return Refused("Incorrect table ID.");
    // Without a limit ten scores are listed; "0" is raised to 1 and "500" lowered to 100.
    const int limit = std::clamp(Number(Parameter(parameters, "limit"), 10), 1, 100);
    // One credential is enough to ask for the user's own scores, so half a pair is refused below
    // instead of getting the public list.
    const bool own = !Parameter(parameters, "username").empty() || !Parameter(parameters, "user_token").empty();
    if (own && !IsUser(parameters)) return Refused(NO_USER);

    std::string body = "success:\"true\"\n";
    int listed = 0;
    for (const Entry& entry : ScoresLocked(table))
    {
        // Counts listed rows, not visited ones, so entries skipped in an own listing do not use up
        // the limit.
        if (listed == limit) break;
        if (own && entry.m_user != m_userName) continue;
        body += gjReplyBody({{"score", entry.m_score}, {"sort", std::to_string(entry.m_sort)}, {"extra_data", entry.m_extraData}, {"user", entry.m_user}, {"user_id", entry.m_user.empty() ? "" : std::to_string(USER_ID)}, {"guest", entry.m_guest}, {"stored", "just now"}});
        ++listed;
    }
    return body;
}

// Checks everything before the entry is stored, so a refused submission leaves m_scores as it was.
std::string gjTestServiceModel::AddScoreReply(const Parameters& parameters)
{
    Entry entry;
    entry.m_table = Number(Parameter(parameters, "table_id"), TABLE_POINTS);
    entry.m_score = Parameter(parameters, "score");
    entry.m_extraData = Parameter(parameters, "extra_data");
    entry.m_guest = Parameter(parameters, "guest");
    const std::string sort = Parameter(parameters, "sort");
    entry.m_sort = Number(sort, 0);

    if (entry.m_table != TABLE_POINTS && entry.m_table != TABLE_TIME) return Refused("Incorrect table ID.");
    // Turning the number back into text must give the same text. "12x" became 0 and "0120" became
    // 120, so both are refused, as is a value that does not fit an int.
    if (entry.m_score.empty() || sort.empty() || std::to_string(entry.m_sort) != sort) return Refused("You must enter a score and a numeric sort value.");
    // A guest name wins over credentials: they are then not checked, and m_user stays empty, which
    // marks the entry as a guest's.
    if (entry.m_guest.empty())
    {
        if (!IsUser(parameters)) return Refused(NO_USER);
        entry.m_user = m_userName;
    }
    m_scores.push_back(std::move(entry));
    return Ok();
}

std::vector<gjTestServiceModel::Entry> gjTestServiceModel::Scores(int table) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ScoresLocked(table);
}

// The caller must hold m_lock. It returns copies, so Scores can hand the result on after its lock
// is released.
std::vector<gjTestServiceModel::Entry> gjTestServiceModel::ScoresLocked(int table) const
{
    std::vector<Entry> listed;
    for (const Entry& entry : m_scores)
    {
        if (entry.m_table == table) listed.push_back(entry);
    }
    // Both tables rank the higher value first; equal values keep the earlier submission first.
    std::stable_sort(listed.begin(), listed.end(), [](const Entry& first, const Entry& second)
                     { return first.m_sort > second.m_sort; });
    return listed;
}

// The caller must hold m_lock. Trophies and paths come out in the order of their containers, by
// number and by text, not in the order of events.
std::string gjTestServiceModel::StateTextLocked(const std::vector<std::string>& extraLines) const
{
    std::string text;
    for (const int table : {TABLE_POINTS, TABLE_TIME})
    {
        for (const Entry& entry : ScoresLocked(table))
        {
            // The prefix keeps a guest who took the user's name apart from the user.
            text += "score\t" + std::to_string(entry.m_table) + "\t" + std::to_string(entry.m_sort) + "\t" + Field(entry.m_score) + "\t" +
                    (entry.m_user.empty() ? "guest:" + Field(entry.m_guest) : "user:" + Field(entry.m_user)) + "\t" + Field(entry.m_extraData) + "\n";
        }
    }
    for (const int id : m_achieved) text += "trophy\t" + std::to_string(id) + "\n";
    for (const auto& [path, count] : m_answered) text += "answered\t" + path + "\t" + std::to_string(count) + "\n";
    // Extra lines go in as given, without Field, so a caller can put its own tabs in them, as in
    // "final\tno".
    for (const std::string& line : extraLines) text += line + "\n";
    return text;
}

std::string gjTestServiceModel::StateText(const std::vector<std::string>& extraLines) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return StateTextLocked(extraLines);
}

// The lock covers the text and the write, so an answer on another connection cannot use the same
// temporary file meanwhile. False means no path or a failed write.
bool gjTestServiceModel::WriteState(const std::vector<std::string>& extraLines) const
{
    if (m_statePath.empty()) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    return WriteTextFile(m_statePath, StateTextLocked(extraLines));
}
