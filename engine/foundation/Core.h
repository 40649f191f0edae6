// The engine's static root: one owning pointer per engine singleton.
#pragma once

#include <cstdint>
#include <optional>

class coreLog;
class coreConfig;
class coreLanguage;
class coreRand;
class CoreSystem;
class CoreGraphics;
class CoreAudio;
class CoreInput;
class coreMemoryManager;
class coreResourceManager;
class coreObjectManager;
class CoreApp;

class Core final
{
public:
    // Owned by Core: created in Init, deleted in Exit (Reset recreates system, graphics and input).
    // They stay plain pointers because the foundation layer cannot see the types of the upper
    // layers; only Core.cpp creates and deletes them.
    static coreLog* Log;
    static coreConfig* Config;
    static coreLanguage* Language;
    static coreRand* Rand;
    static CoreSystem* System;
    static CoreGraphics* Graphics;
    static CoreAudio* Audio;
    static CoreInput* Input;
    static coreMemoryManager* MemoryManager;
    static coreResourceManager* ResourceManager;
    static coreObjectManager* ObjectManager;
    static CoreApp* Application;

    // Start-up, main loop and shut-down; 0 after an orderly end.
    static int Run();
    // Recreates the window-bound interfaces (system, graphics, input) while the program runs.
    static void Reset();

    // Test seam: seeds the random table with this value instead of the clock.
    static void SetRandomSeed(std::optional<std::uint32_t> seed) { s_randomSeed = seed; }

private:
    Core() = delete;

    static void Init();
    static void Exit();

    static std::optional<std::uint32_t> s_randomSeed;
};
