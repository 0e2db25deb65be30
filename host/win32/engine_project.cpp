/*
 * Derives the engine's three start paths from the data folder, leaving entry point and arguments
 * empty for the caller to fill.
 */
#include "engine_project.h"

#include "engine_api.h"

namespace {

std::wstring widen(const char *ascii)
{
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

} // namespace

EngineProject EngineProject::FromDataFolder(const std::wstring &data)
{
    EngineProject project;
    project.assetsPath = data + L"\\" + widen(TAVLINO_ENGINE_ASSETS_FOLDER);
    project.icuDataPath = data + L"\\icudtl.dat";
    project.codePath = data + L"\\app.so";
    return project;
}
