#pragma once

#include <QList>
#include <QWidget>

class LanguageTile;
class LocaleCubit;
class QLabel;
class QPushButton;

// The first-run language choice. A tap previews a language across the whole interface;
// only "Continue" stores it, so leaving without it asks again on the next start.
class LanguagePage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 560;
    static constexpr int kButtonHeight = 52;
    // The same two-language text in every language: the reader may not know either yet.
    static constexpr const char *kHeading = "اختار لغتك  •  Choose your language";

    explicit LanguagePage(LocaleCubit &locale, QWidget *parent = nullptr);

    QList<LanguageTile *> tiles() const { return m_tiles; }
    QPushButton *continueButton() const { return m_continue; }
    QLabel *heading() const { return m_heading; }
    QLabel *blurb() const { return m_blurb; }
    QLabel *note() const { return m_note; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void preview(const QString &code);
    void confirm();

    LocaleCubit &m_locale;
    QList<LanguageTile *> m_tiles;
    QLabel *m_heading;
    QLabel *m_blurb;
    QLabel *m_note;
    QPushButton *m_continue;
    bool m_focused = false;
};
