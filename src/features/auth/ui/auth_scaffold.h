#pragma once

#include <QWidget>

class AppLogo;
class LanguageSwitcher;
class BrandPanel;
class QLabel;
class QScrollArea;

// The two-half frame of the sign-in, registration and password-reset screens: the brand panel
// on the start half, the screen's form in a centred column on the end half. Both halves stay
// whatever the width; a phone-sized window adds the logo over the title, as the brand panel
// is then too narrow to carry it well.
class AuthScaffold final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 440;

    // Takes `form` over.
    AuthScaffold(const QString &title, const QString &subtitle, QWidget *form, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

    BrandPanel *brandPanel() const { return m_brand; }
    QWidget *formColumn() const { return m_column; }
    QWidget *form() const { return m_form; }
    AppLogo *phoneLogo() const { return m_phoneLogo; }
    LanguageSwitcher *languageSwitcher() const { return m_switcher; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updatePhoneLayout();

    BrandPanel *m_brand;
    QScrollArea *m_scroll;
    QWidget *m_column;
    LanguageSwitcher *m_switcher;
    AppLogo *m_phoneLogo;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_form;
};
