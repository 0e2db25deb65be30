#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AppField;
class AppLocalizations;
class QLabel;
class SegmentedChoice;

// The scale barcode card: the prefix field its owner holds and whether the label holds the
// weight or the price. A newly chosen mode goes to the owner's callback.
class ScaleSettings final : public QWidget
{
    Q_OBJECT
public:
    ScaleSettings(AppField *prefix, const QString &mode, std::function<void(const QString &)> onMode,
                  const AppLocalizations &l10n, QWidget *parent = nullptr);

    SegmentedChoice *modeChoice() const { return m_mode; }

private:
    QLabel *m_help;
    SegmentedChoice *m_mode;
};
