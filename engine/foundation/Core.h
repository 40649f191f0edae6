// The engine's static root: one owning pointer per engine singleton.
#pragma once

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

    Core() = delete;
};
