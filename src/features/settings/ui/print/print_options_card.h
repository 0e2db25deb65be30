#pragma once

#include "core/printing/print_settings.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class SwitchRow;

// Printing after a sale, copies and the cash drawer. Shows the settings it is given and
// reports each change; the page stores it.
class PrintOptionsCard final : public QWidget
{
    Q_OBJECT
public:
    struct Change
    {
        std::optional<bool> autoPrint = std::nullopt;
        std::optional<int> copies = std::nullopt;
        std::optional<bool> drawer = std::nullopt;
        std::optional<int> pin = std::nullopt;
    };

    PrintOptionsCard(const PrintSettings &settings, const AppLocalizations &l10n, std::function<void(Change)> onChange,
                     std::function<void()> onOpenDrawer, QWidget *parent = nullptr);
};
