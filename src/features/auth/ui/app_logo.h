#pragma once

#include <QLabel>

// The application's logo at a fixed height. A logo that cannot be loaded leaves an empty box
// of the same height: the guest screens keep their layout and show no error.
class AppLogo final : public QLabel
{
    Q_OBJECT
public:
    // A copy of the logo made by the build at the largest size the window shows (the printed
    // documents keep the full-size one).
    static constexpr const char *kResource = ":/assets/images/logo_window.png";

    explicit AppLogo(int height, QWidget *parent = nullptr);

    // The logo at its own size; null when it cannot be read.
    static QPixmap picture();

    bool isLoaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};
