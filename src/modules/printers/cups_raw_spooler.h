#pragma once

#include "core/printing/raw_spooler.h"

#include <QString>

#include <memory>

class FileSinkSpooler;

// Raw jobs through CUPS, the print queue of Linux and other Unix systems: a receipt or label
// printer is a queue of its own (a raw queue, no driver), and each job goes to it unfiltered.
// The queue's state is read into the same status words the Windows queue reports, so the one
// status check gives the same failures on both systems: a stopped queue is a paused printer,
// a queue that refuses jobs is a printer set to work offline.
//
// Where no CUPS server answers, the job is written to the file sink (when it has a folder for
// that printer) and then fails with printServiceMissing: the user is told nothing was printed.
class CupsRawSpooler final : public RawSpooler
{
public:
    // `server`: the CUPS server to ask (a host or a local socket path); the system's own
    // (CUPS_SERVER, client.conf, the default socket) when empty. `sink`: where jobs go when no
    // server answers; the default file sink when none.
    explicit CupsRawSpooler(QString server = {}, std::shared_ptr<FileSinkSpooler> sink = {});
    ~CupsRawSpooler() override;

    std::unique_ptr<RawPrinterHandle> open(const QString &printerName) override;

private:
    QString m_server;
    std::shared_ptr<FileSinkSpooler> m_sink;
};
