#pragma once

#include "core/widgets/retranslatable.h"

#include <QString>
#include <QWidget>

#include <functional>

class AppRouter;
class SectionStack;

// The window shell around the sections: what the router needs of it. The router makes it
// when a location inside the shell is first opened, hands it the section stack to place in
// its content area, and drops it (with every section) on a location outside the shell.
// A language switch never makes it again, which would drop the sections with their work.
class ShellView : public QWidget, public Retranslatable
{
    Q_OBJECT
public:
    explicit ShellView(QWidget *parent = nullptr) : QWidget(parent), Retranslatable(this) {}

    void retranslate() override {}

    // Told after every navigation inside the shell, with the matched path of the location.
    virtual void setLocation(const QString &matchedPath) = 0;
};

// Makes the shell; it must take `sections` into its layout.
using ShellFactory = std::function<ShellView *(AppRouter &router, SectionStack *sections)>;
