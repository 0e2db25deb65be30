#pragma once

#include <string>
#include <vector>

// The start values the engine is made from.
struct EngineProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring codePath;
    // Empty: the application code's default entry.
    std::string entryPoint;
    std::vector<std::string> entryArguments;

    // The project of the data folder `data` (assets, ICU data and application code inside it).
    static EngineProject FromDataFolder(const std::wstring &data);
};
