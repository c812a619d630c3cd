#pragma once
// The process entry: start-up, main loop and shut-down, and the languages chosen at start.

#include <functional>
#include <string>

struct HINSTANCE__;

// Arguments are not read; 0 after a normal shut-down, else the status the run was ended with.
int WinMain(HINSTANCE__* instance, HINSTANCE__* previous, char* commandLine, int showCommand);

// Called between two frames in place of the main loop's millisecond of sleep, on the main thread
// (scripted play steps its clock there); empty gives the sleep back.
void SetBetweenFrames(std::function<void()> step);

// Code of the language table for the store's game language (store started) or the user's locale;
// -1 when no table knows it.
int GetSystemLanguageCode(bool storeStarted);
// Japanese 0, English 1, Korean 9, Traditional 10 and Simplified Chinese 11 stay; anything else is English.
int KeepSupportedLanguage(int code);

// Language codes chosen at start; text and voice are changed later by the options (Update thread).
// Any thread.
int GetSystemLanguage();
int GetTextLanguage();
int GetVoiceLanguage();
void SetTextLanguageCode(int code);
void SetVoiceLanguageCode(int code);
// Tests only: the system language the start-up would have found.
void SetSystemLanguageForTesting(int code);

// The current directory followed by "\GameData\Config.ini", as kept by the start-up.
std::string GetSettingsPath();
// The current directory followed by "\GameData\Config.ini", as it is now.
std::string CurrentSettingsPath();

// Declares the eleven keys of section "System" with their defaults and allowed values.
void DeclareSystemSettings();
