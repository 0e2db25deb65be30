#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class AppLocalizations;
class PdfBrand;

// Label → value facts in the order they are to be printed.
using A4Facts = std::vector<std::pair<QString, QString>>;

// One line of the totals box.
struct A4Row
{
    QString label{};
    // Already formatted by the caller; may be empty.
    QString value{};
    // 0 for a main row; above 0 for a detail row indented under the row before it; below 0 a
    // detail row without the indent.
    int level = 0;
    // The grand total or net amount.
    bool strong = false;
};

// Any A4 document of the system (invoices, statements, salary slips, reports): facts, one
// table, a box of totals (or of extra facts) and notes under the store's page header.
struct A4Section
{
    std::vector<A4Row> totals{};
    A4Facts meta{};
    // No table when empty.
    QStringList headers{};
    std::vector<QStringList> rows{};
    // Shown in the box only when there are no totals.
    A4Facts extra{};
    std::optional<QString> notes{};
};

// The document's PDF bytes: A4 pages with the store header and `title` on each, the body
// flowing over as many pages as it needs and "page / pages" in every footer. `texts` fix the
// language and the direction; `printedAt` is the time the footers show. The document is
// called `name`, or `title` when no name is given.
QByteArray buildA4Pdf(const PdfBrand &brand, const AppLocalizations &texts, const A4Section &section,
                      const QString &title, const QDateTime &printedAt = QDateTime::currentDateTime(),
                      const QString &name = {});
