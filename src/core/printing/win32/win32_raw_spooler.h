#pragma once

#include "core/printing/raw_spooler.h"

// The Windows spooler behind the print queue seam. Windows only.
class Win32RawSpooler final : public RawSpooler
{
public:
    std::unique_ptr<RawPrinterHandle> open(const QString &printerName) override;
};
