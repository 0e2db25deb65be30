/*
 * Takes in the workbook, by a click that opens the file dialog or by a drop, and passes its bytes
 * to the load callback. Both ways run as detached coroutines, pick() and readDropped(), which
 * first turn down a file over FileDrop::kMaxBytes through the tooLarge callback. A failed read is
 * passed on as empty bytes, so the error comes back as a state, and the constructor shows it.
 * After each wait the step may be gone, so the coroutines check that before they touch its
 * members.
 */
#include "features/products/ui/import/upload_step.h"

#include "core/errors/uncaught.h"
#include "core/files/file_output.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/bidi.h"
#include "core/platform/file_drop.h"
#include "core/platform/file_selector.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_text.h"
#include "core/widgets/context.h"
#include "core/widgets/layers.h"
#include "features/products/import/texts.h"
#include "features/products/ui/import/wizard_parts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QUrl>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <limits>

namespace {

constexpr int kUploadMotionMs = 150;

QLabel *uploadLabel(const QString &text, qreal px, int weight, const QColor &color)
{
    auto *label = new QLabel(text);
    label->setFont(AppText::font(px, weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Lets the mouse through to the step, so a click on the words counts as a click on the area.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The file kind reads as typed in an Arabic line: on its own its dot is taken for the line's
// punctuation and drawn after the letters ("xlsx.").
QString uploadKindIsolated(const AppLocalizations &l10n, QString text)
{
    static const QString extension = QStringLiteral(".xlsx");
    if (l10n.language() == AppLocalizations::Language::English)
        return text;
    return text.replace(extension, Bidi::isolatedLtr(extension));
}

} // namespace

QString UploadStep::errorText(const AppLocalizations &l10n, const ImportUpload &state, const ImportSpec &spec)
{
    const ProductsImportTexts words(l10n);
    const QString error = state.error.value_or(QString());
    // The limit is 64 bits wide but the wordings take an int, so it is capped rather than cut.
    // Megabytes are rounded down: 20971520 bytes give 20, and one byte less gives 19.
    const int figure = int(std::min<qint64>(state.limit, std::numeric_limits<int>::max()));
    const int megabytes = int(state.limit / (1024 * 1024));
    if (error == ImportCubit::kEmpty)
        return ImportWording::noRows(l10n, spec);
    if (error == ImportCubit::kTooLarge)
        // The file itself, or (past the most a file may be) its sheet once unpacked.
        return state.limit > FileDrop::kMaxBytes ? words.sheetTooLarge(megabytes) : words.tooLarge(megabytes);
    if (error == ImportCubit::kTooManyRows)
        return words.tooManyRows(figure);
    if (error == ImportCubit::kTooManyCells)
        return words.tooManyCells(figure);
    if (error == ImportCubit::kTooMuchText)
        return words.tooMuchText(figure);
    if (error == ImportCubit::kCellTooLong)
        return words.cellTooLong(figure);
    return words.unreadable();
}

UploadStep::UploadStep(const ImportUpload &state, const ImportSpec &spec, FileSelector *files, FileDrop *drops,
                       Load load, TooLarge tooLarge, QWidget *parent)
    : QWidget(parent), m_files(files), m_drops(drops), m_load(std::move(load)), m_tooLarge(std::move(tooLarge))
{
    setObjectName(QStringLiteral("uploadStep"));
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(320);
    const ProductsImportTexts words(l10nOf(this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(6);
    layout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(AppIcons::pixmap(AppIcons::uploadFile, 64, AppColors::brand, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(uploadLabel(words.dropHere(), 18, 700, AppColors::text));
    layout->addWidget(uploadLabel(words.orClick(), 14, 600, AppColors::brand));
    layout->addWidget(uploadLabel(uploadKindIsolated(l10nOf(this), words.xlsxOnly()), 12, 500, AppColors::muted));
    // The error is read only here, so showing another one takes a new step built from the new
    // state.
    if (state.error) {
        m_error = uploadLabel(uploadKindIsolated(l10nOf(this), errorText(l10nOf(this), state, spec)), 14, 600, AppColors::red);
        m_error->setObjectName(QStringLiteral("uploadError"));
        layout->addSpacing(8);
        layout->addWidget(m_error);
    }
    layout->addStretch(1);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kUploadMotionMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_emphasis = value.toReal();
        update();
    });
}

void UploadStep::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    m_animation->stop();
    m_animation->setStartValue(m_emphasis);
    m_animation->setEndValue(dragging ? 1.0 : 0.0);
    m_animation->start();
}

void UploadStep::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border grows from 1.5 to 3 with the emphasis. The outline is inset by its full width, so
    // the half of the stroke that falls outside the path still lies within the widget.
    const qreal border = 1.5 + 1.5 * m_emphasis;
    const QRectF area = QRectF(rect()).adjusted(border, border, -border, -border);
    QPainterPath path;
    path.addRoundedRect(area, 16, 16);
    p.fillPath(path, AppColors::mix(AppColors::white, AppColors::tealTrack, m_emphasis));
    QPen pen(AppColors::mix(AppColors::borderHover, AppColors::brand, m_emphasis), border);
    if (m_emphasis < 0.5)
        pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.drawPath(path);
}

void UploadStep::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts only inside the area, so the user can press, move off and let go without
    // opening the dialog.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Uncaught::detach(pick());
    QWidget::mouseReleaseEvent(event);
}

QCoro::Task<> UploadStep::pick()
{
    if (!m_files)
        co_return;
    QPointer<UploadStep> self(this);
    FileSelector::Request request{ProductsImportTexts(l10nOf(this)).dropHere(),
                                  {FileKind{QStringLiteral("Excel"), {QStringLiteral("*.xlsx")}}}};
    // The call first, then the wait: GCC 12 frees temporaries of an awaited call twice.
    QCoro::Task<std::optional<QString>> asked = m_files->openFile(std::move(request));
    const std::optional<QString> path = co_await std::move(asked);
    // No path means nothing was chosen. The step is checked in the same breath, since the page may
    // have closed while the dialog was open.
    if (!path || Layers::isClosed(self))
        co_return;
    // A file past the bound is said to be so, not that it is no workbook.
    if (QFileInfo(*path).size() > FileDrop::kMaxBytes) {
        if (m_tooLarge)
            m_tooLarge(FileDrop::kMaxBytes);
        co_return;
    }
    QByteArray bytes;
    try {
        bytes = readWholeFile(*path, FileDrop::kMaxBytes);
    } catch (...) {
        // What cannot be read reaches the import as nothing, which it calls unreadable.
    }
    if (self && m_load)
        m_load(std::move(bytes));
}

// Whatever is dragged in is accepted here, as Qt sends the drop only to a widget that accepted the
// drag; dropEvent() then looks at the file names.
void UploadStep::dragEnterEvent(QDragEnterEvent *event)
{
    setDragging(true);
    event->acceptProposedAction();
}

void UploadStep::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void UploadStep::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDragging(false);
    QWidget::dragLeaveEvent(event);
}

void UploadStep::dropEvent(QDropEvent *event)
{
    setDragging(false);
    if (!m_drops || !event->mimeData())
        return;
    // The first .xlsx file wins and the rest are left out, whatever the case of the ending: of
    // "notes.txt", "Stock.XLSX" and "b.xlsx" the second is read. Without a match nothing is
    // loaded.
    for (const DroppedFile &file : m_drops->files(*event->mimeData())) {
        if (file.name.toLower().endsWith(QLatin1String(".xlsx"))) {
            event->acceptProposedAction();
            Uncaught::detach(readDropped(file.location, file.name));
            return;
        }
    }
}

// The strings are taken by value because the coroutine can outlive both the drop event and the
// list of files it came from.
QCoro::Task<> UploadStep::readDropped(QString location, QString name)
{
    QPointer<UploadStep> self(this);
    FileDrop *drops = m_drops;
    // Kept in the coroutine's frame, so it lasts through the wait below. Its location may be a
    // file URL or a plain path, and the size check handles both; a location that is no local file
    // skips the check and goes straight to the read.
    const DroppedFile file{std::move(name), std::move(location)};
    // A local file past the bound is said to be so; other failures read as nothing.
    if (const QFileInfo local(QUrl(file.location).isLocalFile() ? QUrl(file.location).toLocalFile() : file.location);
        local.isFile() && local.size() > FileDrop::kMaxBytes) {
        if (m_tooLarge)
            m_tooLarge(FileDrop::kMaxBytes);
        co_return;
    }
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> reading = drops->read(file);
        bytes = co_await std::move(reading);
    } catch (...) {
    }
    // Empty bytes after a failure are still passed on, so that a failed drop gets an answer as a
    // failed pick does.
    if (!Layers::isClosed(self) && m_load)
        m_load(std::move(bytes));
}
