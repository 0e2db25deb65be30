#pragma once

#include "core/printing/printer_service.h"

#include <QString>

#include <memory>
#include <optional>

class ApiClient;
class CatalogStore;
class Clock;
class FileDrop;
class FileSelector;
class InvoiceSubmitter;
class LocalDb;
class SecureStorage;
class SecureStore;
class SyncService;
class UrlLauncher;

// The services every screen shares, made once at start-up and kept for the whole process.
// Nothing closes them: the client and the database file stay open until the process ends.
// Declared here, below the features, so that screens reach them without knowing the
// application; `create` is the application's own assembly (app/app_services.cpp).
class AppServices
{
public:
    // First, so it outlives every service and holder that reads it: the one source of wall
    // time, monotonic time and timers.
    std::shared_ptr<Clock> clock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<LocalDb> db;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<PrinterService> printer;
    // The system's dialogs for choosing a file to open or a place to save one.
    std::shared_ptr<FileSelector> files;
    // What a drag dropped on the window carries.
    std::shared_ptr<FileDrop> fileDrop;
    std::unique_ptr<CatalogStore> catalog;
    // Last: it holds the client, sync, database and catalogue, and goes before them.
    std::unique_ptr<InvoiceSubmitter> submitter;
    // Opens saved files (a PDF no printer took) with the system's application for them.
    std::shared_ptr<UrlLauncher> urlLauncher;

    // What differs between the installed program and a test; the defaults are the program's.
    struct Options
    {
        // The API origin; none takes TAVLINO_API_URL, else the build's default.
        std::optional<QString> apiOrigin = std::nullopt;
        // The folder of "tavlino.db"; empty is the per-user application-support folder.
        QString dataFolder = {};
        // The credential store; none is the platform's.
        std::shared_ptr<SecureStorage> secureStorage = nullptr;
        std::optional<PrinterService::Transports> printerTransports = std::nullopt;
        // None is the system's file dialogs.
        std::shared_ptr<FileSelector> fileSelector = nullptr;
        // None is the desktop's drag and drop.
        std::shared_ptr<FileDrop> fileDrop = nullptr;
        // None is the system's time and the event loop's timers.
        std::shared_ptr<Clock> clock = nullptr;
        // None is the desktop's own.
        std::shared_ptr<UrlLauncher> urlLauncher = nullptr;
    };

    // The client first, then the database, then the services that need them. Throws when the
    // database cannot be opened or the API address is refused: start-up stops there.
    static std::unique_ptr<AppServices> create();
    static std::unique_ptr<AppServices> create(Options options);

    AppServices();
    ~AppServices();
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;
};
