#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class PdfBrand;

// One product sticker to print, as many times as `copies` says.
struct LabelItem
{
    QString name{};
    QString barcode{};
    double price = 0;
    std::optional<QString> sku{};
    int copies = 1;
};

// A staff badge the size of a payment card: store, name, job title and a QR code of `code`.
QByteArray buildBadgePdf(const PdfBrand &brand, const QString &code, const std::optional<QString> &jobTitle,
                         const QString &name);
