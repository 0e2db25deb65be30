#pragma once

#include "core/errors/platform_errors.h"

#include <QString>

class DocumentsModule;
class PrintersModule;
class SpreadsheetsModule;

// A module of the program could not be loaded: its file is missing or damaged, a library it
// needs is missing, or it comes from another build. Nothing that needed it was done.
class ModuleMissingError : public PlatformError
{
public:
    ModuleMissingError(QString module, const QString &reason)
        : PlatformError(QStringLiteral("module %1 cannot be loaded: %2").arg(module, reason)), m_module(std::move(module))
    {
    }

    // The module's name, as the user may report it.
    const QString &module() const { return m_module; }

private:
    QString m_module;
};

// The program's modules, each loaded the first time it is asked for and kept for the life of
// the process. Safe from any thread. Each throws ModuleMissingError when its module cannot be
// loaded, and tries again on the next call.
namespace Modules {

// The module names, as their files are named.
inline constexpr const char *kDocuments = "tavlino_documents";
inline constexpr const char *kSpreadsheets = "tavlino_spreadsheets";
inline constexpr const char *kPrinters = "tavlino_printers";

// Finishing, reading and rasterising PDFs; barcode patterns.
DocumentsModule &documents();
// Writing and reading workbooks.
SpreadsheetsModule &spreadsheets();
// The system's print queues and printers, and Bluetooth printers.
PrintersModule &printers();

// Where the modules are looked for: the folder of the application code by default. A program
// that holds the application's code itself (tests, benchmarks) names the folder the build put
// them in.
void setFolder(const QString &folder);

} // namespace Modules
