#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The small pieces the guest forms share.
namespace AuthLinks {

// A flat teal text button (the "Forgot password?", "Sign in" and "Back" links).
QPushButton *link(const QString &text = {});
// A muted line of text beside a link.
QLabel *line(const QString &text = {});
// A centred row: the line, then its link.
QWidget *centredRow(QLabel *line, QPushButton *link);

} // namespace AuthLinks
