#pragma once

#include "features/products/import/import_cubit.h"

#include <QByteArray>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class AppLocalizations;
class FileDrop;
class FileSelector;
class QLabel;
class QVariantAnimation;

// The first step: a drop area that takes an .xlsx file dropped on it or chosen by a click,
// and the red line of the last file's error.
class UploadStep final : public QWidget
{
    Q_OBJECT
public:
    using Load = std::function<void(QByteArray bytes)>;
    // A picked or dropped file larger than the most it reads, with that figure in bytes.
    using TooLarge = std::function<void(qint64 maxBytes)>;

    UploadStep(const ImportUpload &state, const ImportSpec &spec, FileSelector *files, FileDrop *drops, Load load,
               TooLarge tooLarge, QWidget *parent = nullptr);

    // The red line for an upload state's error, a file without rows told in the words of the
    // import's kind.
    static QString errorText(const AppLocalizations &l10n, const ImportUpload &state, const ImportSpec &spec);

    bool isDragging() const { return m_dragging; }
    QLabel *errorLabel() const { return m_error; }
    // Opens the file picker, as a click on the area does.
    QCoro::Task<> pick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDragging(bool dragging);
    QCoro::Task<> readDropped(QString location, QString name);

    FileSelector *m_files;
    FileDrop *m_drops;
    Load m_load;
    TooLarge m_tooLarge;
    bool m_dragging = false;
    qreal m_emphasis = 0;
    QVariantAnimation *m_animation = nullptr;
    QLabel *m_error = nullptr;
};
