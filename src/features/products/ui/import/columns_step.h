#pragma once

#include "features/products/import/import_cubit.h"

#include <QFrame>
#include <QWidget>

class AppLocalizations;
class ImportCubit;
class QComboBox;
class QLabel;

// One required field: its caption with a green check once a column gives it, else a red
// warning.
class NeedChip final : public QFrame
{
    Q_OBJECT
public:
    NeedChip(const QString &caption, bool met, QWidget *parent = nullptr);
    bool isMet() const { return m_met; }
    QString caption() const { return m_caption; }

private:
    QString m_caption;
    bool m_met;
};

// One sheet column: its title and first samples, and the field it fills ("Ignore" for none).
class ColumnLine final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kChoiceWidth = 170;

    ColumnLine(const AppLocalizations &l10n, const ImportSpec &spec, int column, const QString &title, const QStringList &samples,
               std::optional<QString> field, std::function<void(int, std::optional<QString>)> choose,
               QWidget *parent = nullptr);

    int column() const { return m_column; }
    const std::optional<QString> &field() const { return m_field; }
    QComboBox *choice() const { return m_choice; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_column;
    std::optional<QString> m_field;
    QComboBox *m_choice = nullptr;
};

// The second step: the title row, the required fields still to find and one line per column.
class ColumnsStep final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    ColumnsStep(const ImportColumns &state, ImportCubit *cubit, QWidget *parent = nullptr);

    QComboBox *titleRowChoice() const { return m_titleRow; }
    QList<NeedChip *> needs() const { return m_needs; }
    QList<ColumnLine *> lines() const { return m_lines; }

    // "<n>  ·  <cells>": the title row drop-down's entry for a row.
    static QString rowEntry(int position, const QStringList &row);
    // A cell's text cut to a short glimpse, with an ellipsis when it was cut.
    static QString preview(const QString &text);
    static constexpr int kPreviewChars = 60;

private:
    QComboBox *m_titleRow = nullptr;
    QList<NeedChip *> m_needs;
    QList<ColumnLine *> m_lines;
};
