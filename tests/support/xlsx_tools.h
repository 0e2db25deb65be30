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
//   "widths": {"A": 12, ...}, "cells": {"A1": {"value", "type", "font", "size", "bold",
//   "italic", "color", "fill", "top", "topColor", "bottom", "bottomColor", "format",
//   "horizontal", "wrap"}, ...}.
// An empty object (and a test failure) when the reader fails.
QJsonObject read(const QByteArray &xlsx);

// The sheet as LibreOffice converts it to CSV (rows of cells), or none when LibreOffice is
// not installed.
std::optional<QList<QStringList>> libreOfficeCsv(const QByteArray &xlsx);

} // namespace XlsxTools
