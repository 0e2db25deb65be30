#pragma once

#include "core/l10n/app_language.h"

#include <QAbstractButton>

#include <functional>

class QLabel;
class Tween;

// One language of the first-run choice: a radio mark, the native name and the hint line. The
// tile reads in its own language's direction, not the interface's, so each row looks right
// to the reader it is meant for.
class LanguageTile final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kRadius = 14;
    static constexpr int kMotionMs = 200;
    static constexpr QColor kSelectedFill = QColor(0xEC, 0xF7, 0xF6);

    LanguageTile(AppLanguage language, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);

    const AppLanguage &language() const { return m_language; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshMark();

    AppLanguage m_language;
    bool m_selected;
    QLabel *m_mark;
    QLabel *m_name;
    QLabel *m_hint;
    Tween *m_tween;
};
