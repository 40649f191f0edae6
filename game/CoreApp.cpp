// The application object's hooks; the game fills them.
#include "engine/foundation/CoreApp.h"

void CoreApp::Setup()
{
}

void CoreApp::Init()
{
}

void CoreApp::Exit()
{
}

void CoreApp::Move()
{
}

void CoreApp::Render()
{
}
