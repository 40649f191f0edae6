// The application object: the engine's only hooks into the game, defined by the game.
#pragma once

class CoreApp final
{
public:
    CoreApp() = default;
    ~CoreApp() = default;

    CoreApp(const CoreApp&) = delete;
    CoreApp& operator=(const CoreApp&) = delete;

    // Window-bound set-up; runs again after the engine's reset.
    void Setup();
    void Init();
    void Exit();
    // All game logic, then all drawing, once per frame.
    void Move();
    void Render();
};
