#pragma once

#include "core/sync/sync_cubit.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class AppLocalizations;
class QLabel;

// What the strip under the title bar says, if anything.
struct SyncBannerLook
{
    enum class Kind { none, offline, upload };
    Kind kind = Kind::none;
    QColor background;
    QColor foreground;
    char16_t icon = 0;
    QString text;
    std::optional<QString> action;
    // The offline strip only informs; the upload strip leads to the sync centre.
    bool opensSyncCenter = false;
};

// A strip across the window that shows only while something needs attention: working
// offline, or operations waiting or rejected. Takes no space otherwise.
class SyncBanner final : public QWidget
{
    Q_OBJECT
public:
    static constexpr char16_t kCloudOff = 0xE2C1;
    static constexpr char16_t kCloudUpload = 0xE2C3;
    static constexpr char16_t kSyncIcon = 0xE627;

    explicit SyncBanner(SyncCubit *sync, QWidget *parent = nullptr);

    static SyncBannerLook lookFor(const SyncStatus &status, const AppLocalizations &l10n);

    void setStatus(const SyncStatus &status);
    const SyncStatus &status() const { return m_status; }
    SyncBannerLook look() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();

    SyncStatus m_status;
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_action;
};
