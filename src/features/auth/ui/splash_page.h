#pragma once

#include <QWidget>

class AppLogo;
class Spinner;

// Shown while the language and the saved session are being restored; the router replaces it.
class SplashPage final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLogoHeight = 96;
    static constexpr int kSpinnerSize = 28;

    explicit SplashPage(QWidget *parent = nullptr);

    Spinner *spinner() const { return m_spinner; }

private:
    Spinner *m_spinner;
};
