#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class LocaleCubit;
class QAbstractButton;

// The interface language as a segmented control: Egyptian Arabic, standard Arabic, English,
// each named in its own language and script. Choosing one switches the whole interface at
// once (and remembers the choice). `wide` gives full names; otherwise short names in a
// compact control.
class LanguageSwitcher final : public QWidget
{
    Q_OBJECT
public:
    explicit LanguageSwitcher(bool wide, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    // The code of the language shown as chosen ("ar", "ar_SA", "en").
    QString current() const;
    QList<QAbstractButton *> segments() const { return m_segments; }

Q_SIGNALS:
    // A language was chosen by the user.
    void chosen(const QString &code);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void choose(const QString &code);

    bool m_wide;
    QList<QAbstractButton *> m_segments;
    QPointer<LocaleCubit> m_locale;
};
