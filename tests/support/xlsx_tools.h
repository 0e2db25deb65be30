#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

// Reads a workbook back with an independent reader (openpyxl, Debian's python3-openpyxl), so
// what the export writes is checked against what a spreadsheet program finds in it.
namespace XlsxTools {

// The first sheet as the reader sees it:
//   "sheet": name, "rightToLeft": the view's flag, "rtlMarks": times "rightToLeft" occurs in
//   the sheet's XML, "maxColumn", "merges": ["A1:C1", ...], "heights": {"1": 34, ...},
//   "widths": {"A": 12, ...}, "freeze": the first unfrozen cell ("A6") or null, "autoFilter":
//   its range or null, "fitToPage", "fitToWidth", "fitToHeight" (the print scaling),
//   "cells": {"A1": {"value", "type", "font", "size", "bold", "italic", "color", "fill", "top",
//   "topColor", "bottom", "bottomColor", "format", "horizontal", "wrap", "shrink"}, ...}.
// An empty object (and a test failure) when the reader fails.
QJsonObject read(const QByteArray &xlsx);

// The sheet as LibreOffice converts it to CSV (rows of cells), or none when LibreOffice is
// not installed.
std::optional<QList<QStringList>> libreOfficeCsv(const QByteArray &xlsx);

// A workbook made by openpyxl (never by our own writer): `script` is Python that builds it
// with `openpyxl` and `datetime` imported and ends with `save(book)`. After saving it may
// rewrite members of the package with `patch(name, lambda text: ...)` and
// `rename(old, new)`; `path` is the file. An empty array (and a test failure) when the
// script fails.
QByteArray make(const QString &script);

} // namespace XlsxTools
