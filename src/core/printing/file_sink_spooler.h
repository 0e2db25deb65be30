#pragma once

#include "core/printing/raw_spooler.h"

#include <QString>

// The stand-in for the Windows spooler on systems without one. It does not print: a "printer"
// is a folder inside the sink folder, and each raw job becomes a file in that folder, so the
// bytes a till would send can be inspected or fed to a decoder. A printer name without such a
// folder cannot be opened (printerNotFound), as an unknown Windows printer cannot. Nothing
// reports a status, so jobs are never held back for paper or queue state.
class FileSinkSpooler final : public RawSpooler
{
public:
    static constexpr const char *kDefaultFolderName = "raw-printers";

    // The sink folder; the per-user application data folder's "raw-printers" when empty.
    // Nothing is read or created until a job is sent.
    explicit FileSinkSpooler(QString folder = {});

    const QString &folder() const { return m_folder; }

    std::unique_ptr<RawPrinterHandle> open(const QString &printerName) override;

private:
    QString m_folder;
};
