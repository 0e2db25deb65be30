#pragma once

#include <QPointer>
#include <QWidget>

// A screen part made from what only the window it stands in knows (the signed-in user, the
// language): built when it is first shown, or at once with `buildNow`. A language switch makes
// its whole page again. Its layout is a bare column for the content.
class BuiltWhenShown : public QWidget
{
    Q_OBJECT
protected:
    explicit BuiltWhenShown(QWidget *parent = nullptr);

    // Makes the content anew, as a rule ending with `setContent`.
    virtual void build() = 0;
    // For a part whose content does not wait for its window.
    void buildNow();
    // Puts `content` in the place of the one shown before.
    void setContent(QWidget *content);
    // None before the first build.
    QWidget *content() const { return m_content; }

    void showEvent(QShowEvent *event) override;

private:
    QPointer<QWidget> m_content;
    bool m_built = false;
};
