// gj_test_service: the stateful test service as a program of its own, for end-to-end runs of the
// game. It listens on 127.0.0.1 at a free port, checks every request's signature with the given
// key, writes its service root to a file once it listens, and rewrites its state file after
// every answer and at its end (on INT or TERM), then with the request counts.
// Usage: gj_test_service --key KEY --user NAME --token TOKEN --root-file FILE --state FILE
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <pthread.h>

#include "tests/online/gjStandInService.h"
#include "tests/online/gjTestServiceModel.h"

namespace
{
bool IsPrivateKey(const std::string& key)
{
    if (key.size() != 32u) return false;
    for (const char character : key)
    {
        if (!((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'))) return false;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    std::string key, user, token, rootFile, stateFile;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--key")
            key = value;
        else if (option == "--user")
            user = value;
        else if (option == "--token")
            token = value;
        else if (option == "--root-file")
            rootFile = value;
        else if (option == "--state")
            stateFile = value;
        else
        {
            std::fprintf(stderr, "gj_test_service: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (!IsPrivateKey(key) || user.empty() || token.empty() || rootFile.empty() || stateFile.empty())
    {
        std::fprintf(stderr, "usage: gj_test_service --key KEY(32 lowercase hex digits) --user NAME --token TOKEN --root-file FILE --state FILE\n");
        return 2;
    }

    // The signals are taken by sigwait below; every thread the service starts inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    gjTestServiceModel model(user, token, stateFile);
    gjStandInService service(key);
    service.SetResponder([&model](const gjStandInService::Request& request, gjStandInService::Script* script)
                         { return model.Answer(request, script); });
    if (service.Root().ends_with(":0"))
    {
        std::fprintf(stderr, "gj_test_service: no loopback port to listen on\n");
        return 1;
    }
    model.WriteState({"final\tno"});
    {
        const std::string temporary = rootFile + ".part";
        std::ofstream(temporary) << service.Root() << "\n";
        std::rename(temporary.c_str(), rootFile.c_str());
    }
    std::printf("gj_test_service listening at %s\n", service.Root().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);

    int requests = 0;
    int refused = 0;
    for (const gjStandInService::Request& request : service.Requests())
    {
        ++requests;
        if (!request.m_signatureValid) ++refused;
    }
    const bool written = model.WriteState({"requests\t" + std::to_string(requests), "bad_signatures\t" + std::to_string(refused), "final\tyes"});
    std::printf("gj_test_service stopped after %d requests (%d with a bad signature)\n", requests, refused);
    return written ? 0 : 1;
}
