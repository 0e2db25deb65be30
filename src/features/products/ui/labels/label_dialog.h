#pragma once

#include "core/printing/label_settings.h"
#include "core/printing/print_settings.h"
#include "core/printing/sticker_fit.h"
#include "features/products/data/label_job.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

class AppServices;
class ChoiceChip;
class OverlayRoute;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// Opens the sticker dialog for `jobs` over `screen` with the device's label settings, and
// completes when it closes. Nothing happens when the screen closed while the settings were read.
QCoro::Task<> showLabelDialog(QWidget *screen, QList<LabelJob> jobs);
// Prints `jobs` at once with the stored label settings; failures become error toasts.
QCoro::Task<> printStickersNow(QWidget *screen, QList<LabelJob> jobs);

// The dialog: copies and size / colour per line, what the sticker shows, the template, and
// Print. The settings edited here are stored only when Print is pressed. Lines whose codes
// will not scan on the sticker size are named above Print, which waits until their copies are
// taken off or the size changes.
class LabelDialog final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kListMaxHeight = 320;

    struct Params
    {
        AppServices *services = nullptr;
        // Where the outcome of printing is told; it outlives the dialog.
        QPointer<QWidget> screen{};
        bool includeCost = false;
        QList<LabelJob> jobs{};
        LabelSettings settings{};
        // The receipt printer's settings: stickers sent through a driver keep its left margin,
        // which narrows the room for the bars.
        PrintSettings receipt{};
    };

    LabelDialog(Params params, OverlayRoute *route, QWidget *parent = nullptr);

    const QList<LabelJob> &jobs() const { return m_jobs; }
    const LabelSettings &settings() const { return m_settings; }
    int total() const;
    bool isBusy() const { return m_busy; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *sizeButton() const { return m_size; }
    // Which lines' codes will not scan on the sticker size, hidden while all of them will.
    QLabel *fitWarning() const { return m_fit; }
    // The lines with copies whose codes are known (a product's own, or one given while
    // printing), checked against the sticker size.
    StickerFit::Report fitReport() const;
    // The row widgets of the job lines, in order.
    QList<QWidget *> rows() const { return m_rows; }

    // As the buttons of line `index` do.
    void changeCopies(int index, int delta);
    void addAnother(int index);
    void chooseVariant(int index, std::optional<qint64> variantId);
    void setShown(const char *flag, bool on);

    // Print: codes for products without one, the settings stored, then the stickers.
    QCoro::Task<> print();

private:
    void rebuildRows();
    QWidget *buildRow(int index);
    void refresh();
    // Names the lines of `fit` whose codes will not scan, and holds Print back while there are any.
    void showFit(const StickerFit::Report &fit);
    bool stillShown() const;

    AppServices *m_services;
    QPointer<QWidget> m_screen;
    bool m_includeCost;
    QList<LabelJob> m_jobs;
    LabelSettings m_settings;
    PrintSettings m_receipt;
    // Codes given while printing to products that had none, by product id: the dialog's
    // products are the caller's copies and do not learn them otherwise.
    QHash<qint64, QString> m_givenCodes;
    QPointer<OverlayRoute> m_route;
    bool m_busy = false;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
    QList<QPair<const char *, ChoiceChip *>> m_chips;
    QPushButton *m_size = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_print = nullptr;
    QLabel *m_fit = nullptr;
    QWidget *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
};
