#pragma once

class QWidget;

// A page that holds work the user is typing where the language can be switched (the sign-in
// forms, the account page, the set-up steps), or the window's frame itself: its navigator
// keeps it across a language switch and it puts its own words in the new language, through
// `retranslate`, called for it whenever its language changes. Every other page is made again
// for its location, so none can stay in the old language.
class Retranslatable
{
public:
    virtual ~Retranslatable() = default;
    virtual void retranslate() = 0;

protected:
    // `self` is the widget that is this object.
    explicit Retranslatable(QWidget *self);
    Retranslatable(const Retranslatable &) = delete;
    Retranslatable &operator=(const Retranslatable &) = delete;
};
