#pragma once

#include <string>
#include <vector>

// Opens a console of the program's own and points standard output and error at it.
void OpenDebugConsole();

// The first step of start-up: the parent's console when there is one, else a console of our
// own while a debugger watches, else none.
void AttachOrOpenConsole();

// The process's arguments after the program name, as UTF-8 texts.
std::vector<std::string> CommandLineArgumentsUtf8();

// The arguments of `command_line` after the program name, as UTF-8 texts.
std::vector<std::string> ArgumentsUtf8(const wchar_t *command_line);

// `text` in UTF-8; empty for no text and for text that is not valid UTF-16.
std::string WideToUtf8(const wchar_t *text);

// The folder that holds the running program, without a trailing separator.
std::wstring ProgramFolder();
