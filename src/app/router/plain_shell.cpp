/*
 * Places the sections in a WindowFrame that fills the shell without margins; the factory makes
 * this shell and leaves the router unused.
 */
#include "app/router/plain_shell.h"

#include "app/router/section_stack.h"
#include "core/window/window_frame.h"

#include <QVBoxLayout>

PlainShell::PlainShell(SectionStack *sections, QWidget *parent) : ShellView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new WindowFrame(sections, this));
}

ShellFactory PlainShell::factory()
{
    return [](AppRouter &, SectionStack *sections) { return new PlainShell(sections); };
}
