#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class PdfBrand;
struct LabelSettings;

// One product sticker to print, as many times as `copies` says.
struct LabelItem
{
    QString name{};
    QString barcode{};
    double price = 0;
    std::optional<QString> sku{};
    int copies = 1;
};

// One page per sticker copy, at the sticker size and with the lines the settings show.
// `leftMm` is blank room added at the left edge; the lines narrow to keep the sticker size.
QByteArray buildLabelsPdf(const PdfBrand &brand, const std::vector<LabelItem> &items, const QString &currency,
                          const LabelSettings &settings, double leftMm = 0);

// A staff badge the size of a payment card: store, name, job title and a QR code of `code`.
QByteArray buildBadgePdf(const PdfBrand &brand, const QString &code, const std::optional<QString> &jobTitle,
                         const QString &name);
